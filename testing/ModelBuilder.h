/*
 * Fills compiled models with generated but consistent data: counts, start indices and parent links
 * fit together, while fields of unknown meaning get random bytes. Full builds the bones, helpers
 * and materials and then calls AddSubMesh for each vertex format; AddSubMesh encodes random
 * vertices, makes the index groups and derives the totals from them. All random values come from
 * one generator in the order of the calls, so adding, removing or moving a draw changes everything
 * generated after it. A second call on the same builder continues the sequence and gives a
 * different model.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "myrel/models/CompiledModel.h"
#include "myrel/models/PackedXYZ.h"
#include "myrel/models/VertexFormat.h"
#include "myrel/models/s11e4.h"

namespace Myrel::Testing {

// Builds compiled models in code for tests, seeds and benchmarks: every vertex format, plain
// and skinned groups with palettes, several geometry copies, cloth records, helpers and bones.
// Values come from a seeded generator, so a given seed always gives the same model.
class ModelBuilder {
 public:
  using CompiledModel = ContentManagement::CompiledModel;
  using SUBM = ContentManagement::SUBM;
  using VertexFormat = ContentManagement::VertexFormat;

  // The same seed repeats a model only with the same calls in the same order.
  explicit ModelBuilder(uint32_t seed = 1) : m_Random(seed) {}

  // One vertex as it should decode: position (before scale and offset), normal, uv, bone data.
  struct VertexSpec {
    float position[3] = {};
    float normal[3] = {};
    float texCoord[2] = {};
    uint8_t boneRefs[4] = {};
    uint8_t weights[4] = {};
  };

  // Stores one vertex in `format` at `out` (stride bytes). Bytes the format leaves uninterpreted
  // get `filler`, so that tests can see they are carried.
  static void EncodeVertex(const VertexFormat& format, const VertexSpec& v, uint8_t* out, uint8_t filler = 0xA5) {
    // The filler goes in first, over the whole stride, and the fields then overwrite their own
    // bytes. Filling later would destroy them.
    std::memset(out, filler, format.stride);
    if (format.floatPosition) {
      std::memcpy(out + format.positionOffset, v.position, 12);
    } else {
      StorePacked(out + format.positionOffset, v.position);
    }
    // Bone data takes 8 bytes: four references, then four weights. Formats without it ignore both
    // arrays of the spec.
    if (format.hasBones) {
      std::memcpy(out + format.bonesOffset, v.boneRefs, 4);
      std::memcpy(out + format.bonesOffset + 4, v.weights, 4);
    }
    if (format.floatNormal) {
      std::memcpy(out + format.normalOffset, v.normal, 12);
    } else {
      StorePacked(out + format.normalOffset, v.normal);
    }
    if (format.floatTexCoord) {
      std::memcpy(out + format.texCoordOffset, v.texCoord, 8);
    } else {
      // The packed form takes 2 bytes for each coordinate instead of 4.
      for (int i = 0; i < 2; ++i) {
        const uint16_t bits = ContentManagement::s11e4(v.texCoord[i]).Bits();
        std::memcpy(out + format.texCoordOffset + 2 * i, &bits, 2);
      }
    }
  }

  // A sub-mesh of `vertexCount` vertices in `format`: a plain list group, a plain strip group
  // and, for formats with bone data, two skinned groups with palettes over `boneCount` bones.
  // `copies` > 1 stores that many copies of the geometry (DestroyableMeshLevel).
  SUBM& AddSubMesh(CompiledModel& model, const VertexFormat& format, uint32_t materialId, uint32_t vertexCount,
                   uint32_t boneCount, uint32_t copies = 0) {
    SUBM& s = model.AddSubMesh();
    s.MaterialID = materialId;
    // Stored as given, so the default leaves 0 here; the number of copies actually written is
    // asked of the sub-mesh further down.
    s.DestroyableMeshLevel = copies;
    for (auto& b : s.opaqueFloats) b = Byte();
    s.vertexCount = vertexCount;
    s.vertexStride = format.stride;
    s.vertexFormat = format.code;
    s.opaqueC = Word();
    s.opaqueD = Word();
    for (int i = 0; i < 3; ++i) {
      // Packed positions get a scale of 4 and float positions a scale of 1, and each axis has its
      // own offset. A packed z of 0.5 therefore stands for 0.5 * 4 + 2 = 4, and a reader that
      // mixes up axes or skips the scale gets a different result.
      s.positionScale[i] = format.floatPosition ? 1.0f : 4.0f;
      s.positionOffset[i] = static_cast<float>(i);
    }
    s.positionScale[3] = 1.0f;
    s.positionOffset[3] = 0.5f;
    for (auto& b : s.opaqueG) b = Byte();

    std::vector<uint8_t> copy(uint64_t{format.stride} * vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) EncodeVertex(format, RandomVertex(boneCount), &copy[v * format.stride]);

    // Indices: a list over the first vertices, then a strip, then (skinned) two more lists.
    std::vector<uint16_t> indices;
    // Appends the indices of one group and returns its description. Type 1 is a strip, which needs
    // two indices more than it has triangles; type 0 is a list with three for each. The start
    // index is taken before anything is appended.
    const auto addGroup = [&](uint16_t type, uint32_t triangles) {
      ContentManagement::SUBM_SUB_CHUNK_1 g;
      g.primitiveType = type;
      g.startIndex = static_cast<uint32_t>(indices.size());
      g.primitiveCount = triangles;
      for (auto& b : g.opaqueE) b = Byte();
      const uint32_t count = type == 1 ? triangles + 2 : 3 * triangles;
      // Indices are 16-bit, so vertexCount has to be from 1 to 65536. Vertices are drawn at
      // random, so a triangle may name the same one twice.
      for (uint32_t i = 0; i < count; ++i) indices.push_back(static_cast<uint16_t>(Below(vertexCount)));
      return g;
    };
    // With 12 vertices each group has 5 triangles: the list takes indices 0 to 14 and the strip 15
    // to 21. The skinned list and strip, if present, start at 22 and 37, which makes 44 in all.
    const uint32_t triangles = vertexCount / 3 + 1;
    s.plainGroups.push_back(addGroup(0, triangles));
    s.plainGroups.push_back(addGroup(1, triangles));
    if (format.hasBones && boneCount > 0) {
      for (int k = 0; k < 2; ++k) {
        ContentManagement::SUBM_SUB_CHUNK_2 g;
        // Assigns just the part that skinned groups share with plain ones; the bone fields are
        // filled in below.
        static_cast<ContentManagement::SUBM_SUB_CHUNK_1&>(g) = addGroup(k == 0 ? 0 : 1, triangles);
        g.maxInfluences = 4;
        g.opaqueF = Byte();
        // The palette names bones of the model in a byte each, so boneCount may not exceed 256. A
        // bone can appear twice.
        for (uint32_t p = 0; p < kPaletteSize; ++p) g.palette.push_back(static_cast<uint8_t>(Below(boneCount)));
        s.skinnedGroups.push_back(g);
      }
    }
    // Both totals describe one copy of the geometry, so they are taken before the copies are
    // stored. The face count also needs the groups to be complete.
    s.indexCount = static_cast<uint32_t>(indices.size());
    s.faceCount = CountFaces(s, indices);

    // Every copy has the same bytes, and its indices are not shifted: they count from the start of
    // their own copy.
    const uint32_t n = s.Copies();
    for (uint32_t c = 0; c < n; ++c) {
      s.vertexData.insert(s.vertexData.end(), copy.begin(), copy.end());
      s.indices.insert(s.indices.end(), indices.begin(), indices.end());
    }
    return s;
  }

  // A cloth record with a few elements in each list. The two triangles share the edge between
  // vertices 1 and 2, and the texture coordinates are fixed; most of the rest is random. Of the
  // vertex groups only the first gets content.
  ContentManagement::CLTH Cloth() {
    ContentManagement::CLTH c;
    c.opaqueH = Word();
    c.opaqueI = Word();
    c.unknown0 = Word();
    for (int i = 0; i < 5; ++i) c.bytes1.push_back(Byte());
    for (auto& v : c.unknown1) v = Word();
    for (int i = 0; i < 3; ++i) {
      c.elements2a.push_back(Bytes<12>());
      c.elements2b.push_back(Bytes<4>());
    }
    c.unknown2 = Bytes<19>();
    c.triangles = {{{0, 1, 2}}, {{2, 1, 3}}};
    c.unknown3 = Word();
    c.elements4 = {Bytes<4>()};
    c.elements5 = {Bytes<12>(), Bytes<12>()};
    c.texCoords = {{0.25f, 0.5f}, {1.0f, 0.0f}};
    c.elements7 = {Bytes<4>()};
    c.elements8 = {Bytes<4>(), Bytes<4>(), Bytes<4>()};
    c.unknown9a = Word();
    c.unknown9b = Word();
    c.unknown9c = Byte();
    ContentManagement::VGRPSub group;
    group.unknown = Word();
    group.vertices = {{Bytes<8>()}, {Bytes<8>()}};
    c.vertexGroups[0].groups = {group};
    return c;
  }

  // A model with helpers, `boneCount` bones, three materials and one sub-mesh per vertex format
  // (the skinned formats with palettes, one sub-mesh with two copies, one with a cloth record).
  CompiledModel Full(uint32_t boneCount = 5, uint32_t verticesPerSubMesh = 12) {
    CompiledModel model;
    model.modelName = "generated model";
    model.isSkinned = boneCount > 0 ? 1 : 0;
    for (auto& b : model.opaque0) b = Byte();
    for (int i = 0; i < 3; ++i) {
      model.boundsMin[i] = -1.0f - static_cast<float>(i);
      model.boundsMax[i] = 1.0f + static_cast<float>(i);
    }
    for (auto& b : model.opaque1) b = Byte();
    for (auto& b : model.opaque2) b = Byte();
    for (auto& b : model.opaque3) b = Byte();

    for (uint32_t b = 0; b < boneCount; ++b) {
      const int32_t index = model.AddBone("bone_" + std::to_string(b));
      auto& first = model.boneSubChunk1[static_cast<size_t>(index)];
      // The bones form a binary tree: with five of them the parents are -1, 0, 0, 1 and 1.
      first.parentIndex = b == 0 ? -1 : static_cast<int32_t>((b - 1) / 2);
      for (float& f : first.offsetMatrix) f = Float();
      auto& second = model.boneSubChunk2[static_cast<size_t>(index)];
      for (float& f : second.rotation) f = Float();
      for (float& f : second.translation) f = Float();
      // Stays between 0.75 and 1.25, so no bone is scaled to zero or mirrored.
      for (float& f : second.scale) f = 1.0f + Float() / 4;
      for (auto& o : second.opaqueA) o = Byte();
      for (auto& o : second.opaqueB) o = Byte();
      for (float& f : model.boneSubChunk3[static_cast<size_t>(index)].offsetMatrixT) f = Float();
    }
    // Counts children by the same parent rule, so bones 0 and 1 of five get two each. The rule has
    // to change in both places, and bone b has to stand at index b.
    for (uint32_t b = 1; b < boneCount; ++b) ++model.boneSubChunk1[(b - 1) / 2].childCount;

    // The third name has bytes outside ASCII. Its last letter is written as \x65 because a plain e
    // would be read as part of the hex escape before it.
    for (const char* name : {"hp_hand", "hp_head", "\xE9p\xE9\x65"}) {
      auto& point = model.AddHPNT(name);
      point.position[0] = Float();
      point.parentBone = boneCount > 0 ? 0 : -1;
    }
    for (const char* name : {"dummy_b", "dummy_a"}) {
      auto& dummy = model.AddHDMY(name);
      for (float& f : dummy.matrix) f = Float();
      dummy.parentBone = -1;
    }

    // The texture IDs follow from the material ID, with 0 in some slots. Material 100 gets 101 and
    // 102, 200 gets only 201, and 300 gets 301, 302 and 303.
    for (uint32_t id : {100u, 200u, 300u}) {
      auto* material = model.AddMaterial(id);
      material->name = "material " + std::to_string(id);
      material->Padding = Word();
      material->BASE_Texture_ID = id + 1;
      material->BUMPMAP_Texture_ID = id == 200 ? 0 : id + 2;
      material->REFLECT_Texture_ID = id == 300 ? id + 3 : 0;
      material->Unknown1 = Word();
      material->Max_Texture_Layers = 2;
      material->Glow_Strength = Word();
      material->Cloth_Enable = id == 300;
      material->Alpha_Enabled = 1;
      material->Unknown3 = Byte();
      material->Unknown4 = static_cast<uint16_t>(Word());
    }

    const auto formats = VertexFormat::All();
    for (size_t f = 0; f < formats.size(); ++f) {
      const uint32_t copies = f == 1 ? 2 : 0;
      SUBM& s =
          AddSubMesh(model, formats[f], 100 * static_cast<uint32_t>(f % 3 + 1), verticesPerSubMesh, boneCount, copies);
      if (f == 3) s.cloth.push_back(Cloth());
    }
    return model;
  }

  // The triangles GetFaces makes from `indices` under the groups of `s`.
  static uint32_t CountFaces(const SUBM& s, const std::vector<uint16_t>& indices) {
    uint32_t faces = 0;
    const auto count = [&](const ContentManagement::SUBM_SUB_CHUNK_1& g) {
      if (!g.IsStrip()) {
        faces += g.primitiveCount;
        return;
      }
      // A strip triangle starts at each index and reads two more, and it counts only if all three
      // differ. The indices 4, 4, 7, 9 with two primitives give one face, as (4, 4, 7) is dropped.
      // Lists above count in full, even with repeated vertices.
      for (uint32_t i = g.startIndex; i < g.startIndex + g.primitiveCount; ++i) {
        const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a != b && b != c && a != c) ++faces;
      }
    };
    for (const auto& g : s.plainGroups) count(g);
    for (const auto& g : s.skinnedGroups) count(g);
    return faces;
  }

  // Shared by the palettes and the bone references of the vertices, which must stay within them.
  static constexpr uint32_t kPaletteSize = 4;

 private:
  // Packs three components into one 32-bit value. It is copied bytewise, since the place in the
  // vertex need not be aligned.
  static void StorePacked(uint8_t* out, const float (&xyz)[3]) {
    ContentManagement::PackedXYZ packed;
    packed.SetX(xyz[0]);
    packed.SetY(xyz[1]);
    packed.SetZ(xyz[2]);
    const uint32_t bits = packed.Bits();
    std::memcpy(out, &bits, 4);
  }

  VertexSpec RandomVertex(uint32_t boneCount) {
    VertexSpec v;
    for (float& f : v.position) f = Float();
    for (float& f : v.normal) f = Float();
    // Moves the range from [-1, 1] to [0, 1].
    for (float& f : v.texCoord) f = (Float() + 1.0f) / 2.0f;
    for (int k = 0; k < 4; ++k) {
      // References are palette slots times 3, so 0, 3, 6 or 9.
      v.boneRefs[k] = static_cast<uint8_t>(3 * Below(kPaletteSize));
      // Two influences with different weights, 100 and 101, so that a swapped pair shows. Without
      // bones all weights are 0.
      v.weights[k] = boneCount > 0 && k < 2 ? static_cast<uint8_t>(100 + k) : 0;
    }
    return v;
  }

  // Zero gives 0 without a draw, which avoids a division by zero and leaves the sequence where it
  // was.
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(m_Random() % n); }
  uint8_t Byte() { return static_cast<uint8_t>(m_Random()); }
  uint32_t Word() { return static_cast<uint32_t>(m_Random()); }
  // In [-1, 1], on a grid of 1/64 so that values survive every encoding being tested.
  float Float() { return static_cast<float>(static_cast<int>(Below(129)) - 64) / 64.0f; }
  template <size_t N>
  std::array<uint8_t, N> Bytes() {
    std::array<uint8_t, N> out;
    for (auto& b : out) b = Byte();
    return out;
  }

  std::mt19937 m_Random;
};

}  // namespace Myrel::Testing
