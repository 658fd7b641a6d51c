// Exports every LOD of every model of a sample's graphics archive as a .X file and imports it back
// into a copy of the same LOD, checking what the import gives back:
//   XFileRoundTrip GRAPHICS.big FOLDER
// - bones: when bone 1 of a skinned model of several bones has a root bone name, bone 0 is
//   "Scene Root", bone 1 the root bone and the rest its descendants depth first (children in
//   index order) with their parents and matrices; otherwise no bones;
// - helpers: each exported helper with its name, place and the import's number of its bone;
// - sub-meshes: vertex and face counts, triangles, positions within 1e-5 (relative), normals and
//   texture coordinates within their packed precision.
// Prints each difference and exits 1 when there is one.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "myrel/common/NameCRC.h"
#include "myrel/models/Model.h"
#include "tools/myrel/tests/ModelRoundTrip.h"

using namespace Myrel::ContentManagement;

namespace {

using Myrel::Testing::RoundTrip::Fail;
using Myrel::Testing::RoundTrip::g_where;

bool Near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance * std::max(1.0f, std::fabs(a)); }

void ExpectMatrix(const gfx::Matrix& got, const gfx::Matrix& want, const std::string& what) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (!Near(got.m[r][c], want.m[r][c], 1e-4f)) {
        Fail(what + ": m[" + std::to_string(r) + "][" + std::to_string(c) + "] " + std::to_string(got.m[r][c]) +
             ", expected " + std::to_string(want.m[r][c]));
        return;
      }
    }
  }
}

bool IsRootBoneName(const std::string& name) {
  for (const char* root : {"Movement_dummy", "Movement", "Bow_bone_main", "root_bone", "Main_Root_Bone"}) {
    if (name == root) return true;
  }
  return false;
}

// The bones in the order the import numbers them: bone 1, then its subtree depth first.
void DepthFirst(const CompiledModel& m, int32_t bone, std::vector<int32_t>& order, std::vector<bool>& placed) {
  if (placed[static_cast<size_t>(bone)]) return;
  placed[static_cast<size_t>(bone)] = true;
  order.push_back(bone);
  for (uint32_t i = 0; i < m.BoneCount(); ++i) {
    if (m.boneSubChunk1[i].parentIndex == bone) DepthFirst(m, static_cast<int32_t>(i), order, placed);
  }
}

void CheckBones(const CompiledModel& before, const CompiledModel& after, std::map<int32_t, int32_t>& renumbered) {
  renumbered[-1] = -1;
  const bool exported = before.isSkinned != 0 && before.BoneCount() > 1;
  if (!exported || !IsRootBoneName(before.boneNames[1])) {
    if (after.BoneCount() != 0) Fail("bones imported from a file without a root bone");
    return;
  }
  std::vector<int32_t> order;
  std::vector<bool> placed(before.BoneCount(), false);
  DepthFirst(before, 1, order, placed);
  if (after.BoneCount() != order.size() + 1) {
    Fail("bone count " + std::to_string(after.BoneCount()) + ", expected " + std::to_string(order.size() + 1));
    return;
  }
  if (after.boneNames[0] != "Scene Root" || after.boneSubChunk1[0].parentIndex != -1) Fail("bone 0 is not Scene Root");
  renumbered[0] = 0;
  for (size_t i = 0; i < order.size(); ++i) renumbered[order[i]] = static_cast<int32_t>(i + 1);
  for (size_t i = 0; i < order.size(); ++i) {
    const auto b = static_cast<size_t>(order[i]);
    const size_t a = i + 1;
    const std::string label = "bone " + std::to_string(a);
    if (after.boneNames[a] != before.boneNames[b]) Fail(label + " named " + after.boneNames[a]);
    const int32_t parent = a == 1 ? 0 : renumbered[before.boneSubChunk1[b].parentIndex];
    if (after.boneSubChunk1[a].parentIndex != parent)
      Fail(label + ": parent " + std::to_string(after.boneSubChunk1[a].parentIndex));
    ExpectMatrix(after.boneSubChunk2[a].GetMatrix(), before.boneSubChunk2[b].GetMatrix(), label + " matrix");
  }
}

template <typename Record>
void CheckHelpers(const CompiledModel& before, const CompiledModel& after, const std::vector<Record>& was,
                  const std::vector<Record>& now, const std::vector<std::string>& wasNames,
                  const std::vector<std::string>& nowNames, std::map<int32_t, int32_t>& renumbered, const char* kind) {
  const bool bonesExported = before.isSkinned != 0 && before.BoneCount() > 1;
  size_t expected = 0;
  for (const Record& h : was) {
    // Helpers of bones without frames are not exported.
    const bool hasFrame = h.parentBone == -1 || h.parentBone == 0 || (bonesExported && renumbered.count(h.parentBone));
    if (!hasFrame) continue;
    ++expected;
    int32_t found = -1;
    for (size_t i = 0; i < now.size(); ++i) {
      if (now[i].nameCrc == h.nameCrc) found = static_cast<int32_t>(i);
    }
    std::string name;
    for (const std::string& n : wasNames) {
      if (Myrel::NameCRC(n) == h.nameCrc) name = n;
    }
    const std::string label = std::string(kind) + " " + name;
    if (found < 0) {
      Fail(label + " is missing");
      continue;
    }
    const Record& back = now[static_cast<size_t>(found)];
    const int32_t parent = after.BoneCount() == 0 || !renumbered.count(h.parentBone) ? -1 : renumbered[h.parentBone];
    if (back.parentBone != parent)
      Fail(label + ": bone " + std::to_string(back.parentBone) + ", expected " + std::to_string(parent));
    ExpectMatrix(back.GetMatrix(), h.GetMatrix(), label + " place");
  }
  if (now.size() != expected || nowNames.size() != now.size())
    Fail(std::string(kind) + " count " + std::to_string(now.size()));
}

void CheckSubMeshes(const CompiledModel& before, const CompiledModel& after) {
  if (after.SubMeshCount() != before.SubMeshCount()) {
    Fail("sub-mesh count " + std::to_string(after.SubMeshCount()));
    return;
  }
  for (uint32_t i = 0; i < before.SubMeshCount(); ++i) {
    const SUBM& was = before.SubMesh(i);
    const SUBM& now = after.SubMesh(i);
    const std::string label = "sub-mesh " + std::to_string(i);
    if (now.vertexCount != was.vertexCount || now.faceCount != was.faceCount) {
      Fail(label + ": " + std::to_string(now.vertexCount) + " vertices, " + std::to_string(now.faceCount) + " faces");
      continue;
    }
    if (now.MaterialID != i || after.Materials()[i].ID != i)
      Fail(label + ": material " + std::to_string(now.MaterialID));
    const std::vector<Vertex> a = was.GetVertices(), b = now.GetVertices();
    for (size_t v = 0; v < a.size(); ++v) {
      bool same = true;
      for (int c = 0; c < 3; ++c) {
        same = same && Near(b[v].position[c], a[v].position[c], 1e-5f);
        same = same && std::fabs(b[v].normal[c] - a[v].normal[c]) <= (c == 2 ? 2.0f / 511 : 2.0f / 1023);
      }
      for (int c = 0; c < 2; ++c) same = same && std::fabs(b[v].texCoord[c] - a[v].texCoord[c]) <= 2.0f / 2048;
      if (!same) {
        Fail(label + ": vertex " + std::to_string(v) + " differs");
        break;
      }
    }
    if (now.GetFaces() != was.GetFaces()) Fail(label + ": triangles differ");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return Myrel::Testing::RoundTrip::ForEveryModelLOD(
      argc, argv, "XFileRoundTrip", [](ModelLOD& lod, const std::string& stem) {
        const std::string file = stem + ".x";
        lod.ExportToXFile(file);
        ModelLOD copy(lod.Save());
        copy.ImportXFile(file);
        const CompiledModel& before = lod.GetCompiledModel();
        const CompiledModel& after = copy.GetCompiledModel();
        std::map<int32_t, int32_t> renumbered;
        CheckBones(before, after, renumbered);
        CheckHelpers(before, after, before.helperPoints, after.helperPoints, before.helperPointNames,
                     after.helperPointNames, renumbered, "helper point");
        CheckHelpers(before, after, before.helperDummies, after.helperDummies, before.helperDummyNames,
                     after.helperDummyNames, renumbered, "helper dummy");
        CheckSubMeshes(before, after);
        std::printf("%s: %u bones, %u helpers, %u sub-meshes\n", g_where.c_str(), after.BoneCount(),
                    after.HelperPointCount() + after.HelperDummyCount(), after.SubMeshCount());
      });
}
