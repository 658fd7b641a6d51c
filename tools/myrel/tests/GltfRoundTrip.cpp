// Exports every LOD of every model of a sample's graphics archive as .X, .gltf and .glb and
// imports each back into a copy of the same LOD; the glTF imports must give what the .X import
// gives (which XFileRoundTrip checks against the model itself):
//   GltfRoundTrip GRAPHICS.big FOLDER
// - bones: names, parents, child counts and matrices (within 1e-5, relative);
// - helpers: names, bones and places (within 1e-5);
// - sub-meshes and materials: counts, vertex formats, vertex and face counts, triangles,
//   positions within 1e-5, normals within a packed step, texture coordinates and bone data as
//   the .X import packed them.
// Prints each difference and exits 1 when there is one.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "myrel/models/Model.h"
#include "tools/myrel/tests/ModelRoundTrip.h"

using namespace Myrel::ContentManagement;

namespace {

using Myrel::Testing::RoundTrip::Fail;
using Myrel::Testing::RoundTrip::g_where;

bool Near(float a, float b) { return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::fabs(a)); }

bool NearAll(const float* a, const float* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!Near(a[i], b[i])) return false;
  }
  return true;
}

bool NearMatrix(const gfx::Matrix& a, const gfx::Matrix& b) { return NearAll(&a.m[0][0], &b.m[0][0], 16); }

void CompareBones(const CompiledModel& x, const CompiledModel& g) {
  if (g.BoneCount() != x.BoneCount()) {
    Fail("bone count " + std::to_string(g.BoneCount()) + ", the .X import gives " + std::to_string(x.BoneCount()));
    return;
  }
  for (uint32_t b = 0; b < x.BoneCount(); ++b) {
    const std::string label = "bone " + std::to_string(b);
    if (g.boneNames[b] != x.boneNames[b]) Fail(label + " named " + g.boneNames[b] + ", not " + x.boneNames[b]);
    if (g.boneSubChunk1[b].parentIndex != x.boneSubChunk1[b].parentIndex ||
        g.boneSubChunk1[b].childCount != x.boneSubChunk1[b].childCount) {
      Fail(label + ": parent or child count differs");
    }
    if (!NearMatrix(g.boneSubChunk2[b].GetMatrix(), x.boneSubChunk2[b].GetMatrix())) Fail(label + ": matrix differs");
    if (!NearMatrix(g.boneSubChunk3[b].GetMatrix(), x.boneSubChunk3[b].GetMatrix())) Fail(label + ": offset differs");
  }
}

template <typename Record>
void CompareHelpers(const std::vector<Record>& x, const std::vector<Record>& g, const std::vector<std::string>& xNames,
                    const std::vector<std::string>& gNames, const char* kind) {
  if (g.size() != x.size() || gNames != xNames) {
    Fail(std::string(kind) + "s differ: " + std::to_string(g.size()) + ", the .X import gives " +
         std::to_string(x.size()));
    return;
  }
  for (size_t i = 0; i < x.size(); ++i) {
    if (g[i].nameCrc != x[i].nameCrc || g[i].parentBone != x[i].parentBone ||
        !NearMatrix(g[i].GetMatrix(), x[i].GetMatrix())) {
      Fail(std::string(kind) + " " + xNames[i] + " differs");
    }
  }
}

void CompareSubMeshes(const CompiledModel& x, const CompiledModel& g) {
  if (g.SubMeshCount() != x.SubMeshCount() || g.MaterialCount() != x.MaterialCount()) {
    Fail("sub-mesh or material count differs");
    return;
  }
  for (uint32_t i = 0; i < x.MaterialCount(); ++i) {
    if (g.Materials()[i].name != x.Materials()[i].name) Fail("material " + std::to_string(i) + " named differently");
  }
  for (uint32_t i = 0; i < x.SubMeshCount(); ++i) {
    const SUBM& a = x.SubMesh(i);
    const SUBM& b = g.SubMesh(i);
    const std::string label = "sub-mesh " + std::to_string(i);
    if (b.vertexCount != a.vertexCount || b.faceCount != a.faceCount || b.vertexStride != a.vertexStride ||
        b.vertexFormat != a.vertexFormat) {
      Fail(label + ": " + std::to_string(b.vertexCount) + " vertices, " + std::to_string(b.faceCount) +
           " faces, stride " + std::to_string(b.vertexStride));
      continue;
    }
    const std::vector<Vertex> va = a.GetVertices(), vb = b.GetVertices();
    for (size_t v = 0; v < va.size(); ++v) {
      if (!NearAll(va[v].position, vb[v].position, 3)) {
        Fail(label + ": vertex " + std::to_string(v) + " lies elsewhere");
        break;
      }
    }
    if (b.GetFaces() != a.GetFaces()) Fail(label + ": triangles differ");
    // Normals are written at unit length, so they may land one packed step away; texture
    // coordinates and bone data come back as the .X import packed them.
    for (size_t v = 0; v < va.size(); ++v) {
      bool same = va[v].texCoord[0] == vb[v].texCoord[0] && va[v].texCoord[1] == vb[v].texCoord[1];
      for (int c = 0; c < 3; ++c) {
        same = same && std::fabs(vb[v].normal[c] - va[v].normal[c]) <= (c == 2 ? 2.0f / 511 : 2.0f / 1023);
      }
      if (!same) {
        Fail(label + ": vertex " + std::to_string(v) + " has another normal or texture coordinates");
        break;
      }
    }
    if (!a.skinnedGroups.empty()) {
      const std::vector<VertexBones> ba = a.GetVertexBones(), bb = b.GetVertexBones();
      for (size_t v = 0; v < ba.size(); ++v) {
        if (std::memcmp(ba[v].boneRefs, bb[v].boneRefs, 4) != 0 || std::memcmp(ba[v].weights, bb[v].weights, 4) != 0) {
          Fail(label + ": vertex " + std::to_string(v) + " has other bones or weights");
          break;
        }
      }
    }
    if (b.skinnedGroups.size() != a.skinnedGroups.size() ||
        (!a.skinnedGroups.empty() && (b.skinnedGroups[0].palette != a.skinnedGroups[0].palette ||
                                      b.skinnedGroups[0].maxInfluences != a.skinnedGroups[0].maxInfluences))) {
      Fail(label + ": skinned groups differ");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return Myrel::Testing::RoundTrip::ForEveryModelLOD(
      argc, argv, "GltfRoundTrip", [](ModelLOD& lod, const std::string& stem) {
        lod.ExportToXFile(stem + ".x");
        ModelLOD viaX(lod.Save());
        viaX.ImportXFile(stem + ".x");
        const std::string where = g_where;
        for (const char* extension : {".gltf", ".glb"}) {
          g_where = where + " " + extension;
          lod.ExportToGltf(stem + extension);
          ModelLOD viaGltf(lod.Save());
          viaGltf.ImportGltf(stem + extension);
          const CompiledModel& x = viaX.GetCompiledModel();
          const CompiledModel& g = viaGltf.GetCompiledModel();
          CompareBones(x, g);
          CompareHelpers(x.helperPoints, g.helperPoints, x.helperPointNames, g.helperPointNames, "helper point");
          CompareHelpers(x.helperDummies, g.helperDummies, x.helperDummyNames, g.helperDummyNames, "helper dummy");
          CompareSubMeshes(x, g);
          const bool same = viaGltf.Save() == viaX.Save();
          std::printf("%s: %u bones, %u helpers, %u sub-meshes%s\n", g_where.c_str(), g.BoneCount(),
                      g.HelperPointCount() + g.HelperDummyCount(), g.SubMeshCount(),
                      same ? ", the very bytes of the .X import" : "");
        }
      });
}
