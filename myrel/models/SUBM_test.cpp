/*
 * Checks how a sub-mesh turns stored vertex bytes and index groups into vertices, bone data and
 * triangles. The vertex tests encode known values for a VertexFormat, then compare what
 * GetVertices and GetVertexBones decode with those values after the same packing loss. The face
 * tests fill indices and groups by hand and call GetFaces, which also rewrites bone references
 * through the palettes when it is given bones. Sentinel values in the output buffers show what a
 * failing or short call leaves untouched.
 */
#include "myrel/models/SUBM.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "myrel/common/Error.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/models/PackedXYZ.h"
#include "myrel/models/s11e4.h"
#include "testing/ModelBuilder.h"

namespace Myrel::ContentManagement {
namespace {

using testing::ElementsAre;
using Testing::ModelBuilder;

constexpr const char* kUnknownFormat = "Sorry, just had an aneurysm: Unknown vertex format.";

// A sub-mesh of `format` holding `vertices`, with unit scale and no offset.
SUBM MeshOf(const VertexFormat& format, const std::vector<ModelBuilder::VertexSpec>& vertices) {
  SUBM s;
  s.vertexStride = format.stride;
  s.vertexFormat = format.code;
  s.vertexCount = static_cast<uint32_t>(vertices.size());
  s.vertexData.resize(vertices.size() * format.stride);
  for (size_t v = 0; v < vertices.size(); ++v) {
    ModelBuilder::EncodeVertex(format, vertices[v], &s.vertexData[v * format.stride]);
  }
  // Decoded positions are multiplied by this scale, so 1 makes them comparable with the encoded
  // values directly.
  for (int i = 0; i < 3; ++i) s.positionScale[i] = 1.0f;
  return s;
}

// The inputs stay within -1 to 1 for the packed layouts. References 3 and 6 are multiples of 3,
// naming palette entries 1 and 2, and the weights 200 and 55 add up to 255.
ModelBuilder::VertexSpec SampleVertex() {
  ModelBuilder::VertexSpec v;
  const float position[3] = {0.5f, -0.25f, 0.75f};
  const float normal[3] = {0.0f, 1.0f, -1.0f};
  std::copy(position, position + 3, v.position);
  std::copy(normal, normal + 3, v.normal);
  v.texCoord[0] = 0.25f;
  v.texCoord[1] = 0.75f;
  const uint8_t refs[4] = {3, 6, 0, 9};
  const uint8_t weights[4] = {200, 55, 0, 0};
  std::copy(refs, refs + 4, v.boneRefs);
  std::copy(weights, weights + 4, v.weights);
  return v;
}

// Gives the value that survives a round trip through one PackedXYZ field, since packing loses
// precision. Field 2 goes through Z; fields 0 and 1 both go through X, so the expected y relies on
// Y rounding as X does.
float Packed(float f, int field) {
  PackedXYZ p;
  if (field == 2) {
    p.SetZ(f);
    return p.GetZ();
  }
  p.SetX(f);
  return p.GetX();
}

TEST(SUBMVertices, EveryFormatDecodesItsLayout) {
  const ModelBuilder::VertexSpec v = SampleVertex();
  for (const VertexFormat& format : VertexFormat::All()) {
    SCOPED_TRACE(format.name);
    // Two equal vertices let the checks read out[1], which comes out right only if decoding
    // advances by the stride.
    SUBM s = MeshOf(format, {v, v});
    const std::vector<Vertex> out = s.GetVertices();
    ASSERT_EQ(out.size(), 2u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(out[1].position[i], format.floatPosition ? v.position[i] : Packed(v.position[i], i));
      EXPECT_EQ(out[1].normal[i], format.floatNormal ? v.normal[i] : Packed(v.normal[i], i));
    }
    for (int i = 0; i < 2; ++i) {
      // Packed coordinates come back one step low: 0.25 decodes to 511/2048, so the expected value
      // takes the same trip through s11e4.
      EXPECT_EQ(out[1].texCoord[i], format.floatTexCoord ? v.texCoord[i] : float(s11e4(v.texCoord[i])));
    }

    if (format.hasBones) {
      const std::vector<VertexBones> bones = s.GetVertexBones();
      ASSERT_EQ(bones.size(), 2u);
      EXPECT_THAT(bones[1].boneRefs, ElementsAre(3, 6, 0, 9));
      EXPECT_THAT(bones[1].weights, ElementsAre(200, 55, 0, 0));
      // Decoding leaves the references as stored; only GetFaces maps them and sets this flag.
      EXPECT_EQ(bones[1].remapped, 0);
    } else {
      // A known layout without bones raises the same message as an unknown one.
      try {
        s.GetVertexBones();
        ADD_FAILURE() << "no bone data";
      } catch (const Error& e) {
        EXPECT_STREQ(e.what(), kUnknownFormat);
      }
    }
  }
}

// The scale applies before the offset: z is 3 * 2 + 10 = 16, where the other order would give 26.
// The 20/20 layout stores float positions, which therefore get no exemption.
TEST(SUBMVertices, PositionsAreScaledAndOffsetFloatsToo) {
  ModelBuilder::VertexSpec v;
  v.position[0] = 1, v.position[1] = 2, v.position[2] = 3;
  SUBM s = MeshOf(*VertexFormat::Find(20, 20), {v});
  const float scale[4] = {2, 2, 2, 1}, offset[4] = {0, 0, 10, 0};
  std::copy(scale, scale + 4, s.positionScale);
  std::copy(offset, offset + 4, s.positionOffset);
  EXPECT_THAT(s.GetVertices()[0].position, ElementsAre(2.0f, 4.0f, 16.0f));
}

TEST(SUBMVertices, UnknownPairsFailBeforeWriting) {
  // Most of these strides and codes occur in the format table, but not in these combinations, so a
  // lookup by stride or code alone would wrongly accept them.
  const std::pair<uint32_t, uint32_t> pairs[] = {{12, 20}, {20, 5}, {0, 4}, {36, 6}, {28, 4}};
  for (const auto& [stride, code] : pairs) {
    SCOPED_TRACE(stride);
    SUBM s;
    s.vertexStride = stride;
    s.vertexFormat = code;
    s.vertexCount = 1;
    // 64 bytes cover one vertex of the largest stride here, 36, so a shortage of data cannot be
    // what raises the error.
    s.vertexData.resize(64);
    Vertex vertex;
    vertex.position[0] = 42;
    VertexBones bones;
    bones.weights[0] = 42;
    try {
      s.GetVertices(&vertex);
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), kUnknownFormat);
    }
    // The 42 set beforehand must survive, which shows that the format is checked before output is
    // written.
    EXPECT_EQ(vertex.position[0], 42.0f);
    try {
      s.GetVertexBones(&bones);
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), kUnknownFormat);
    }
    EXPECT_EQ(bones.weights[0], 42);
  }
}

// The first mesh holds 12 bytes but claims 1000000 vertices of 12 bytes each; the second holds
// none and claims 5 vertices of 20. Both decoders must compare the count with the data size before
// reading.
TEST(SUBMVertices, TooFewVertexBytesAreAnError) {
  SUBM s = MeshOf(*VertexFormat::Find(12, 4), {SampleVertex()});
  s.vertexCount = 1000000;
  EXPECT_THROW(s.GetVertices(), Error);
  SUBM bones = MeshOf(*VertexFormat::Find(20, 4), {});
  bones.vertexCount = 5;
  EXPECT_THROW(bones.GetVertexBones(), Error);
}

// The buffer holds two vertices, yet vertexCount alone sets how many are decoded, whatever
// DestroyableMeshLevel says. The x of 9 in the second would show if the wrong one were read, and
// 0.5 is exact because 36/4 stores floats.
TEST(SUBMVertices, DecodesTheFirstCopyOnly) {
  const VertexFormat& format = *VertexFormat::Find(36, 4);
  ModelBuilder::VertexSpec second = SampleVertex();
  second.position[0] = 9;
  SUBM s = MeshOf(format, {SampleVertex(), second});
  s.vertexCount = 1;
  s.DestroyableMeshLevel = 2;
  EXPECT_EQ(s.GetVertices()[0].position[0], 0.5f);
  EXPECT_EQ(s.GetVertices().size(), 1u);
}

// ---- triangles ----

SUBM_SUB_CHUNK_1 Group(uint16_t type, uint32_t start, uint32_t count) {
  SUBM_SUB_CHUNK_1 g;
  g.primitiveType = type;
  g.startIndex = start;
  g.primitiveCount = count;
  return g;
}

SUBM_SUB_CHUNK_2 Skinned(uint16_t type, uint32_t start, uint32_t count, std::vector<uint8_t> palette) {
  SUBM_SUB_CHUNK_2 g;
  // Assigns only the base part of the group, so the palette has to be set separately.
  static_cast<SUBM_SUB_CHUNK_1&>(g) = Group(type, start, count);
  g.palette = std::move(palette);
  return g;
}

SUBM Indexed(std::vector<uint16_t> indices, uint32_t vertexCount, uint32_t faceCount) {
  SUBM s;
  s.indices = std::move(indices);
  // The parameter has been moved from by now, so the count must come from the member.
  s.indexCount = static_cast<uint32_t>(s.indices.size());
  s.vertexCount = vertexCount;
  s.faceCount = faceCount;
  return s;
}

// Type 1 is a strip and the other types tried, 0 and 7, are lists. The first strip triangle over
// 0, 1, 2 is reversed and the next over 1, 2, 3 keeps its order. Starting at an odd index only
// rotates the corners: 0, 2, 1 winds the same way as 2, 1, 0. In the repeat case the windows 0, 1,
// 1 and 1, 1, 2 are dropped, which leaves 3, 2, 1.
TEST(SUBMFaces, StripsAndListsReverseTheWinding) {
  struct Case {
    const char* name;
    std::vector<uint16_t> indices;
    SUBM_SUB_CHUNK_1 group;
    std::vector<uint16_t> faces;
  };
  const std::vector<Case> cases = {
      {"strip from an even start", {0, 1, 2, 3}, Group(1, 0, 2), {2, 1, 0, 2, 3, 1}},
      {"strip from an odd start", {9, 0, 1, 2, 3}, Group(1, 1, 2), {0, 2, 1, 1, 2, 3}},
      {"strip with a repeat", {0, 1, 1, 2, 3}, Group(1, 0, 3), {3, 2, 1}},
      {"list", {0, 1, 2, 2, 1, 3}, Group(0, 0, 2), {2, 1, 0, 3, 1, 2}},
      {"list of another type", {0, 1, 2}, Group(7, 0, 1), {2, 1, 0}},
      {"empty strip", {0, 1, 2}, Group(1, 0, 0), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // faceCount is set to exactly the triangles expected, since GetFaces treats more than that as
    // an error.
    SUBM s = Indexed(c.indices, 10, static_cast<uint32_t>(c.faces.size() / 3));
    s.plainGroups.push_back(c.group);
    EXPECT_EQ(s.GetFaces(), c.faces);
  }
}

TEST(SUBMFaces, PlainGroupsComeFirstAndUnfilledSlotsAreLeftAlone) {
  SUBM s = Indexed({0, 1, 2, 3, 4, 5}, 6, 3);
  // The skinned group is added first to show that the output order does not depend on it. Its
  // empty palette does no harm because no bones are passed.
  s.skinnedGroups.push_back(Skinned(0, 3, 1, {}));
  s.plainGroups.push_back(Group(0, 0, 1));
  // Room for the 3 triangles of faceCount, while the groups make only 2. The pointer overload
  // leaves the last three slots at 77, and the vector overload returns just the 6 indices made.
  std::vector<uint16_t> faces(9, 77);
  s.GetFaces(faces.data(), nullptr);
  EXPECT_THAT(faces, ElementsAre(2, 1, 0, 5, 4, 3, 77, 77, 77));
  EXPECT_THAT(s.GetFaces(), ElementsAre(2, 1, 0, 5, 4, 3));
}

TEST(SUBMFaces, BonesAreRemappedByTheFirstSkinnedGroupThatUsesThem) {
  // Vertices 0-2 in group 0 (palette 10, 11), vertices 2-4 in group 1 (palette 20, 21).
  SUBM s = Indexed({0, 1, 2, 2, 3, 4, 5, 5, 6}, 7, 2);
  s.plainGroups.push_back(Group(1, 6, 1));  // a degenerate strip over vertices 5 and 6
  s.skinnedGroups.push_back(Skinned(0, 0, 1, {10, 11}));
  s.skinnedGroups.push_back(Skinned(0, 3, 1, {20, 21}));
  std::vector<VertexBones> bones(7);
  for (auto& b : bones) {
    // A reference r picks palette entry r / 3, so 0, 3 and 5 pick entries 0, 1 and 1, and the
    // unset fourth slot picks entry 0. Group 0 thus turns them into 10, 11, 11, 10.
    b.boneRefs[0] = 0;
    b.boneRefs[1] = 3;
    b.boneRefs[2] = 5;
    b.weights[0] = b.weights[1] = 1;
  }
  s.GetFaces(&bones);
  // Vertex 2 belongs to both skinned groups and keeps the result of the first; mapping it again
  // would treat 10 and 11 as stored references.
  for (int v : {0, 1, 2}) {
    SCOPED_TRACE(v);
    EXPECT_THAT(bones[v].boneRefs, ElementsAre(10, 11, 11, 10));
    EXPECT_EQ(bones[v].remapped, 1);
  }
  for (int v : {3, 4}) EXPECT_THAT(bones[v].boneRefs, ElementsAre(20, 21, 21, 20));
  // Vertices 5 and 6 are used only by the plain group, which has no palette, so their references
  // stay as stored.
  for (int v : {5, 6}) {
    EXPECT_THAT(bones[v].boneRefs, ElementsAre(0, 3, 5, 0));
    EXPECT_EQ(bones[v].remapped, 0);
  }
}

// The only triangle, 0, 0, 1, is degenerate and dropped, and its vertices must not be remapped
// either; otherwise reference 0 would have become 9.
TEST(SUBMFaces, RepeatedStripPositionsRemapNothing) {
  SUBM s = Indexed({0, 0, 1}, 2, 0);
  s.skinnedGroups.push_back(Skinned(1, 0, 1, {9}));
  std::vector<VertexBones> bones(2);
  EXPECT_TRUE(s.GetFaces(&bones).empty());
  EXPECT_EQ(bones[0].remapped, 0);
  EXPECT_EQ(bones[0].boneRefs[0], 0);
}

TEST(SUBMFaces, DamagedGroupsRaiseErrorsNamingTheSubMesh) {
  struct Case {
    const char* name;
    SUBM mesh;
  };
  std::vector<Case> cases;
  {
    SUBM s = Indexed({0, 1, 2}, 3, 1);
    s.plainGroups.push_back(Group(0, 1, 1));
    cases.push_back({"list past the indices", s});
  }
  {
    SUBM s = Indexed({0, 1, 2, 3}, 4, 2);
    // A strip of 3 triangles needs 3 + 2 = 5 indices and there are 4.
    s.plainGroups.push_back(Group(1, 0, 3));
    cases.push_back({"strip past the indices", s});
  }
  {
    SUBM s = Indexed({0, 1, 2}, 3, 1);
    // In 32 bits, start + count + 2 wraps round to 0 here and would seem to fit, so the range
    // check must not overflow.
    s.plainGroups.push_back(Group(1, 0xFFFFFFFF, 0xFFFFFFFF));
    cases.push_back({"range that overflows", s});
  }
  {
    SUBM s = Indexed({0, 1, 2, 2, 1, 0}, 3, 1);
    s.plainGroups.push_back(Group(0, 0, 2));
    cases.push_back({"more triangles than faceCount", s});
  }
  {
    SUBM s = Indexed({0, 1, 3}, 3, 1);
    s.plainGroups.push_back(Group(0, 0, 1));
    cases.push_back({"index at vertexCount", s});
  }
  {
    SUBM s = Indexed({0, 1, 2}, 3, 1);
    s.skinnedGroups.push_back(Skinned(0, 0, 1, {4}));
    cases.push_back({"weighted reference past the palette", s});
  }
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.mesh.MaterialID = 31;
    std::vector<VertexBones> bones(c.mesh.vertexCount);
    // Reference 3 names palette entry 1, which the one-entry palette of the last case lacks; the
    // weight of 9 makes that an error. Each case has at least 3 vertices, so index 2 exists.
    bones[2].boneRefs[1] = 3;
    bones[2].weights[1] = 9;
    // Three guard slots follow the room for faceCount triangles, to catch a write past it before
    // the error is raised.
    std::vector<uint16_t> faces(3 * c.mesh.faceCount + 3, 0xEEEE);
    try {
      c.mesh.GetFaces(faces.data(), bones.data());
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr("sub-mesh of material 31"));
    }
    EXPECT_EQ(faces[3 * c.mesh.faceCount], 0xEEEE) << "nothing past faceCount";
  }
}

// Reference 250 would name entry 83 of a one-entry palette. With weight 0 it is neither an error
// nor changed, while the slots that are in range are mapped even at weight 0.
TEST(SUBMFaces, EmptySlotsPastThePaletteAreKept) {
  SUBM s = Indexed({0, 1, 2}, 3, 1);
  s.skinnedGroups.push_back(Skinned(0, 0, 1, {4}));
  std::vector<VertexBones> bones(3);
  bones[0].boneRefs[3] = 250;  // weight 0: an empty slot
  s.GetFaces(&bones);
  EXPECT_THAT(bones[0].boneRefs, ElementsAre(4, 4, 4, 250));
}

TEST(SUBMFaces, GeneratedSubMeshesMakeTheirFaceCount) {
  ModelBuilder builder;
  CompiledModel model = builder.Full(4, 30);
  for (uint32_t i = 0; i < model.SubMeshCount(); ++i) {
    const SUBM& s = model.SubMesh(i);
    SCOPED_TRACE(i);
    std::vector<VertexBones> bones;
    // GetVertexBones throws for layouts without bones, so those sub-meshes pass a null pointer to
    // GetFaces instead.
    if (VertexFormat::Find(s.vertexStride, s.vertexFormat)->hasBones) bones = s.GetVertexBones();
    const auto faces = s.GetFaces(bones.empty() ? nullptr : &bones);
    EXPECT_EQ(faces.size(), 3u * s.faceCount);
    for (const auto& b : bones) {
      for (int k = 0; k < 4; ++k) {
        // Only weighted slots of remapped vertices are sure to hold model bone indices; the others
        // may still carry stored references.
        if (b.remapped && b.weights[k] != 0) {
          EXPECT_LT(b.boneRefs[k], 4);
        }
      }
    }
  }
}

}  // namespace
}  // namespace Myrel::ContentManagement
