/*
 * Checks that a model survives being written and read, that the stored bytes have the expected
 * layout, and that damaged input or inconsistent arrays end in an error. Most tests build a model
 * by hand or with ModelBuilder, pass it through Save and Load, and compare the result by value or
 * by byte offset. The section tests call CompressSection and DecompressSection directly, and the
 * last tests check the matrix conversions of the single records. Byte offsets are summed from the
 * fixed block sizes and the length of the model name, so they hold only while the optional parts
 * between them are absent.
 */
#include "myrel/models/CompiledModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "myrel/common/NameCRC.h"
#include "testing/ModelBuilder.h"

namespace Myrel::ContentManagement {
namespace {

using Bytes = std::vector<uint8_t>;
using Testing::ModelBuilder;

// Takes the model by non-const reference because SaveToBuffer rewrites the model's own
// helperNameBlockSize, boneNameBlockSize and boneNameOffsets. Several tests call it only for that
// effect and read those fields afterwards.
Bytes Save(CompiledModel& model) { return model.SaveToBuffer(); }

// Leaves `source` and `baseOffset` at their defaults, so errors raised through here carry the
// source "compiled model", which HugeCountsFailBeforeAllocating compares.
CompiledModel Load(const Bytes& bytes) { return CompiledModel(std::span<const uint8_t>(bytes)); }

// Hashes the string by its length, without the terminating zero, as the records' nameCrc values
// are expected to be formed.
uint32_t CRC(const std::string& name) {
  return NameCRCOfBytes({reinterpret_cast<const uint8_t*>(name.data()), name.size()});
}

bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Bytes that LZO cannot shrink.
Bytes Noise(size_t size, uint32_t seed = 7) {
  // The standard fixes the sequence of std::mt19937 for a given seed, so the same size and seed
  // give the same bytes on any platform and the expected section forms stay stable.
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(random());
  return out;
}

// ---- round trips ----

TEST(CompiledModel, GeneratedModelRoundTripsEveryField) {
  ModelBuilder builder;
  CompiledModel model = builder.Full();
  // One sub-mesh per vertex format is the precondition for calling this a round trip of the
  // formats; a new format that the builder does not cover fails here and not silently.
  ASSERT_EQ(model.SubMeshCount(), VertexFormat::All().size());
  ASSERT_FALSE(model.SubMesh(5).skinnedGroups.empty());

  const Bytes bytes = Save(model);
  CompiledModel loaded = Load(bytes);
  EXPECT_EQ(loaded.BytesConsumed(), bytes.size());
  EXPECT_TRUE(loaded == model);
  EXPECT_EQ(loaded.BoneCount(), 5u);
  EXPECT_EQ(loaded.HelperPointCount(), 3u);
  EXPECT_EQ(loaded.HelperDummyCount(), 2u);
  EXPECT_EQ(loaded.SubMesh(3).cloth.size(), 1u);
  EXPECT_EQ(loaded.SubMesh(1).DestroyableMeshLevel, 2u);

  // Written again, the loaded model gives the same bytes.
  EXPECT_EQ(Save(loaded), bytes);
}

// The four extra bytes stand for whatever follows a model in a larger buffer. The pointer
// constructor gets the full length, extra bytes included, and must bring `length` back down to the
// model's own size, so that a caller can continue from there.
TEST(CompiledModel, ReadsOnlyItsOwnBytesAndReportsThem) {
  ModelBuilder builder;
  CompiledModel model = builder.Full(2, 6);
  Bytes bytes = Save(model);
  const size_t size = bytes.size();
  bytes.insert(bytes.end(), {1, 2, 3, 4});

  uint32_t length = static_cast<uint32_t>(bytes.size());
  CompiledModel loaded(bytes.data(), &length);
  EXPECT_EQ(length, size);
  EXPECT_TRUE(loaded == model);
}

TEST(CompiledModel, ModelWithoutHelpersOrBonesHasOnlyTheFixedBlocks) {
  CompiledModel model;
  model.modelName = "m";
  const Bytes bytes = Save(model);
  // 2 bytes for "m" and its zero, then 51 + 21 + 48, which makes 122. With no helpers and no bones
  // their sections are left out altogether; even an empty stored section would add its 2-byte
  // prefix and break the sum.
  EXPECT_EQ(bytes.size(), 2u + CompiledModel::kHeaderSize + CompiledModel::kCountsSize + 48);
  EXPECT_EQ(model.helperNameBlockSize, 0u);
  EXPECT_TRUE(Load(bytes) == model);
}

// The name block opens with a uint16 giving the offset of the dummy names, followed by the point
// names, an empty string that ends them, and the dummy names with their own end. For "A" the
// offset is 2 + 2 + 1 = 5, and the lone zero ending the empty dummy list makes 6 bytes.
TEST(CompiledModel, OneHelperPointNamedAGivesTheSixByteNameBlock) {
  CompiledModel model;
  model.AddHPNT("A").parentBone = -1;
  const Bytes bytes = Save(model);
  EXPECT_EQ(model.helperNameBlockSize, 6u);
  // Stored section: 0, 0, then X = 5, "A", the end of both lists.
  EXPECT_TRUE(Contains(bytes, {0, 0, 5, 0, 'A', 0, 0, 0}));
  CompiledModel loaded = Load(bytes);
  EXPECT_THAT(loaded.helperPointNames, testing::ElementsAre("A"));
  EXPECT_TRUE(loaded.helperDummyNames.empty());
  EXPECT_EQ(loaded.helperPoints[0].nameCrc, CRC("A"));
}

// The offset table holds no entry for bone 0, whose name starts the block, so it has one entry
// fewer than there are bones. A single bone therefore leaves a table of zero bytes, which is still
// written as a section of its prefix alone.
TEST(CompiledModel, OneBoneWritesAnEmptyOffsetTable) {
  CompiledModel model;
  model.modelName = "m";
  model.AddBone("root");
  const Bytes bytes = Save(model);
  // Behind the counts block: the empty offset table (stored, 0, 0), then the name block.
  const size_t counts = 2 + CompiledModel::kHeaderSize;
  // The bone count is the third uint32 of the counts block and the name block size the fourth;
  // reading one byte is enough because both values are below 256. "root" and its zero give 5.
  EXPECT_EQ(bytes[counts + 8], 1u) << "bone count";
  EXPECT_EQ(bytes[counts + 12], 5u) << "bone name block size";
  EXPECT_EQ(Bytes(bytes.begin() + counts + 21, bytes.begin() + counts + 23), (Bytes{0, 0}));
  EXPECT_EQ(Bytes(bytes.begin() + counts + 23, bytes.begin() + counts + 30), (Bytes{0, 0, 'r', 'o', 'o', 't', 0}));
  EXPECT_TRUE(Load(bytes) == model);
}

// An offset is the running sum of the lengths before it, zeros included: "a" ends at 2, "bone" at
// 7, the empty name at 8 and "c" at 10. The last sum is the block size and the first three are the
// offsets of bones 1 to 3. The empty name still takes one byte, so it keeps its place in the list.
TEST(CompiledModel, BoneNamesAreFoundThroughTheOffsetTable) {
  CompiledModel model;
  for (const char* name : {"a", "bone", "", "c"}) model.AddBone(name);
  Save(model);
  EXPECT_THAT(model.boneNameOffsets, testing::ElementsAre(2, 7, 8));
  EXPECT_EQ(model.boneNameBlockSize, 10u);
  CompiledModel loaded = Load(Save(model));
  EXPECT_THAT(loaded.boneNames, testing::ElementsAre("a", "bone", "", "c"));
}

// Covers a model whose name block size is nonzero although it has no bones. The first Save is
// needed to compute the size; ClearBones then leaves it alone, and loading must take it as a plain
// value without looking for a name block of that length.
TEST(CompiledModel, BoneNameBlockSizeIsKeptWithoutBones) {
  ModelBuilder builder;
  CompiledModel model = builder.Full(3, 3);
  Save(model);
  const uint32_t size = model.boneNameBlockSize;
  ASSERT_GT(size, 0u);
  model.ClearBones();
  EXPECT_EQ(model.BoneCount(), 0u);
  EXPECT_EQ(model.boneNameBlockSize, size);
  // Sub-meshes refer to bones only through palettes, which writing does not check.
  CompiledModel loaded = Load(Save(model));
  EXPECT_EQ(loaded.boneNameBlockSize, size);
  EXPECT_EQ(loaded.BoneCount(), 0u);
}

TEST(CompiledModel, VerticesOfOneCopyWithSeveralSkinnedGroupsUseTheLongForm) {
  for (const uint32_t copies : {0u, 2u}) {
    CompiledModel model;
    ModelBuilder builder;
    builder.AddSubMesh(model, *VertexFormat::Find(28, 20), 1, 40, 3, copies);
    ASSERT_EQ(model.SubMesh(0).skinnedGroups.size(), 2u);
    const Bytes bytes = Save(model);
    // Adds up what precedes the vertex section: the single zero of the empty model name, the fixed
    // blocks, the sub-mesh head and tail, and two plain groups. The loop below adds the skinned
    // groups, whose length varies with their palettes. Helpers, bones and materials are absent, so
    // they add nothing.
    size_t at = 1 + CompiledModel::kHeaderSize + CompiledModel::kCountsSize + 48 + SUBM::kHeadSize +
                2 * SUBM_SUB_CHUNK_1::kSize + SUBM::kTailSize;
    for (const auto& g : model.SubMesh(0).skinnedGroups) at += SUBM_SUB_CHUNK_2::kHeadSize + g.palette.size();
    const uint16_t prefix = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    // 0xFFFF as prefix marks the long form. It depends on the sub-mesh here and not on the packed
    // length: the same vertex format and group count give the short or stored form once `copies`
    // is 2.
    if (copies == 0) {
      EXPECT_EQ(prefix, 0xFFFF);
    } else {
      EXPECT_NE(prefix, 0xFFFF);
    }
    EXPECT_TRUE(Load(bytes) == model);
  }
}

TEST(CompiledModel, LargerSectionsRoundTripPacked) {
  ModelBuilder builder(3);
  CompiledModel model = builder.Full(40, 500);
  const Bytes bytes = Save(model);
  // Shows that packing took place at all; without it the round trip below could pass with stored
  // sections alone and leave the packed path untested at this size.
  EXPECT_LT(bytes.size(), model.SubMesh(8).vertexData.size() * 9) << "some sections were packed";
  CompiledModel loaded = Load(bytes);
  EXPECT_TRUE(loaded == model);
  EXPECT_EQ(Save(loaded), bytes);
}

// ---- the stored layout, written out by hand ----

void Stored(ByteWriter& out, const Bytes& bytes) {
  out.WriteU16(0);
  out.WriteBytes(bytes);
}

// Collects a section's content in a writer of its own, so that Stored can put the zero prefix in
// front of the finished bytes.
template <typename Fill>
Bytes Block(Fill&& fill) {
  ByteWriter out;
  fill(out);
  return out.Take();
}

// Spells out a whole model without using SaveToBuffer, so that a mistake shared by the reader and
// the writer cannot cancel out as it could in a round trip. Sections are in the stored form, and
// filler bytes differ from field to field so that a shifted read shows up as a wrong value in
// ReadsTheStoredLayoutFieldByField.
Bytes HandWrittenModel() {
  ByteWriter out;
  out.WriteZString("M");
  out.WriteU8(1);
  out.WriteBytes(Bytes(16, 0x10));
  for (float f : {-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f}) out.WriteF32(f);
  // One helper point, one helper dummy, then the size of their shared name block. The 8 must equal
  // the length of the name section written below, since a section does not carry its unpacked
  // size.
  out.WriteU16(1);
  out.WriteU16(1);
  out.WriteU32(8);
  out.WriteBytes(Bytes{0xE1, 0xE2});
  Stored(out, Block([](ByteWriter& b) {
           b.WriteU32(CRC("p"));
           for (float f : {1.0f, 2.0f, 3.0f}) b.WriteF32(f);
           b.WriteI32(0);
         }));
  // A dummy record is 4 + 48 + 4 = 56 bytes: name CRC, twelve matrix floats and the parent bone.
  // Here the parent is -1, which means no bone; the point above hangs on bone 0.
  Stored(out, Block([](ByteWriter& b) {
           b.WriteU32(CRC("d"));
           for (int i = 0; i < 12; ++i) b.WriteF32(static_cast<float>(i));
           b.WriteI32(-1);
         }));
  // Offset 5 leads to "d": 2 bytes for the offset itself, "p" with its zero, and the zero that
  // ends the point names.
  Stored(out, {5, 0, 'p', 0, 0, 'd', 0, 0});
  // One material, one sub-mesh, two bones and 5 bytes of bone names. These values fix the sizes of
  // the sections that follow, so a change to the bones below has to be repeated here.
  for (uint32_t v : {1u, 1u, 2u, 5u}) out.WriteU32(v);
  out.WriteBytes(Bytes(5, 0x20));
  // One entry for two bones: bone 1's name starts at 3, behind "ab" and its zero.
  Stored(out, {3, 0});
  Stored(out, {'a', 'b', 0, 'c', 0});
  // Bone 0 gets parent -1 and one child, bone 1 gets parent 0 and no child, so the two form a
  // chain. The matrix values are 100 * bone + i, which makes the last one of bone 1 equal 111.
  Stored(out, Block([](ByteWriter& b) {
           for (int bone = 0; bone < 2; ++bone) {
             b.WriteU32(CRC(bone == 0 ? "ab" : "c"));
             b.WriteI32(bone - 1);
             b.WriteU32(1 - bone);
             for (int i = 0; i < 12; ++i) b.WriteF32(static_cast<float>(100 * bone + i));
           }
         }));
  Stored(out, Block([](ByteWriter& b) {
           for (int bone = 0; bone < 2; ++bone) {
             // Rotation x, y, z, w come first and translation after them. The identity rotation
             // has w = 1 but is stored as -1, because this record keeps w negated.
             for (float f : {0.0f, 0.0f, 0.0f, -1.0f, 5.0f, 6.0f, 7.0f}) b.WriteF32(f);
             b.WriteBytes(Bytes(4, 0xAA));
             for (float f : {1.0f, 1.0f, 2.0f}) b.WriteF32(f);
             b.WriteBytes(Bytes(4, 0xBB));
           }
         }));
  Stored(out, Block([](ByteWriter& b) {
           for (int i = 0; i < 32; ++i) b.WriteF32(static_cast<float>(i));
         }));
  out.WriteBytes(Bytes(48, 0x30));
  // The material's ID is 7, the value the sub-mesh head below starts with, which is how a sub-mesh
  // names its material.
  out.WriteU32(7);
  out.WriteZString("mat");
  for (uint32_t v : {1u, 2u, 3u, 4u, 5u, 6u, 7u}) out.WriteU32(v);
  out.WriteBytes(Bytes{8, 9, 10});
  out.WriteU16(0x0B0C);
  // Sub-mesh head.
  out.WriteU32(7);
  out.WriteU32(0);
  out.WriteBytes(Bytes(20, 0x40));
  // Begins with one plain and one skinned group, 3 vertices, 2 faces and 6 indices. The group
  // lists and both sections below must match these counts, 6 being 3 indices for each of the 2
  // faces.
  for (uint32_t v : {1u, 1u, 3u, 2u, 6u, 20u, 0xCu, 0xDu}) out.WriteU32(v);
  out.WriteU32(1);
  out.WriteU32(0);
  out.WriteU16(0);
  out.WriteBytes(Bytes(5, 0x50));
  // The skinned group begins at index 3, so it covers the second triangle. Its palette {1, 0} is
  // deliberately not in bone order: a reader that skipped the palette would return different bone
  // numbers.
  out.WriteU32(1);
  out.WriteU32(3);
  out.WriteU16(0);
  out.WriteBytes(Bytes(5, 0x51));
  out.WriteU16(2);
  out.WriteU8(0x5F);
  out.WriteU8(2);
  out.WriteBytes(Bytes{1, 0});
  for (float f : {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}) out.WriteF32(f);
  out.WriteU32(28);
  out.WriteBytes(Bytes(4, 0x60));
  // A vertex takes 12 bytes of position, 8 of bone references and weights, 4 of normal and 4 of
  // texture coordinates, together the stride of 28 written above. Positions are 10 * v + i, so
  // vertex 2 reads 20, 21, 22.
  Stored(out, Block([](ByteWriter& b) {
           for (int v = 0; v < 3; ++v) {
             for (int i = 0; i < 3; ++i) b.WriteF32(static_cast<float>(10 * v + i));
             b.WriteBytes(Bytes{3, 0, 0, 0, 255, 0, 0, 0});
             b.WriteU32(0x000003FF);  // normal (1, 0, 0)
             b.WriteU16(0x4400);      // u = 0.5
             b.WriteU16(0x4000);      // v = 0
           }
         }));
  Stored(out, Block([](ByteWriter& b) {
           for (uint16_t i : {0, 1, 2, 2, 1, 0}) b.WriteU16(i);
         }));
  out.WriteU32(0);
  return out.Take();
}

TEST(CompiledModel, ReadsTheStoredLayoutFieldByField) {
  const Bytes bytes = HandWrittenModel();
  CompiledModel model = Load(bytes);
  EXPECT_EQ(model.BytesConsumed(), bytes.size());
  EXPECT_EQ(model.modelName, "M");
  EXPECT_EQ(model.isSkinned, 1);
  EXPECT_EQ(model.opaque0[15], 0x10);
  EXPECT_EQ(model.boundsMin[2], -3.0f);
  EXPECT_EQ(model.boundsMax[0], 1.0f);
  EXPECT_THAT(model.opaque1, testing::ElementsAre(0xE1, 0xE2));
  ASSERT_EQ(model.HelperPointCount(), 1u);
  EXPECT_EQ(model.helperPoints[0].position[2], 3.0f);
  ASSERT_EQ(model.HelperDummyCount(), 1u);
  EXPECT_EQ(model.helperDummies[0].matrix[11], 11.0f);
  EXPECT_EQ(model.helperDummies[0].parentBone, -1);
  EXPECT_THAT(model.helperPointNames, testing::ElementsAre("p"));
  EXPECT_THAT(model.helperDummyNames, testing::ElementsAre("d"));
  EXPECT_EQ(model.opaque2[4], 0x20);
  EXPECT_THAT(model.boneNames, testing::ElementsAre("ab", "c"));
  EXPECT_EQ(model.FindBone(CRC("c")), 1);
  EXPECT_EQ(model.boneSubChunk1[1].parentIndex, 0);
  EXPECT_EQ(model.boneSubChunk1[0].childCount, 1u);
  EXPECT_EQ(model.boneSubChunk1[1].offsetMatrix[11], 111.0f);
  EXPECT_EQ(model.boneSubChunk2[1].rotation[3], -1.0f);
  EXPECT_EQ(model.boneSubChunk2[1].translation[2], 7.0f);
  EXPECT_EQ(model.boneSubChunk2[1].scale[2], 2.0f);
  EXPECT_EQ(model.boneSubChunk2[1].opaqueB[0], 0xBB);
  EXPECT_EQ(model.boneSubChunk3[1].offsetMatrixT[15], 31.0f);
  // Identity rotation (stored w = -1), scale (1, 1, 2), translation (5, 6, 7).
  EXPECT_EQ(model.boneSubChunk2[0].GetMatrix().m[2][2], 2.0f);
  // The translation sits in row 3 of the matrix, so m[3][1] is its y value, 6.
  EXPECT_EQ(model.boneSubChunk2[0].GetMatrix().m[3][1], 6.0f);
  EXPECT_EQ(model.opaque3[47], 0x30);

  ASSERT_EQ(model.MaterialCount(), 1u);
  const MTRL& m = model.Materials()[0];
  EXPECT_EQ(m.ID, 7u);
  EXPECT_EQ(m.name, "mat");
  EXPECT_EQ(m.Padding, 1u);
  EXPECT_EQ(m.BASE_Texture_ID, 2u);
  EXPECT_EQ(m.BUMPMAP_Texture_ID, 3u);
  EXPECT_EQ(m.REFLECT_Texture_ID, 4u);
  EXPECT_EQ(m.Unknown1, 5u);
  EXPECT_EQ(m.Max_Texture_Layers, 6u);
  EXPECT_EQ(m.Glow_Strength, 7u);
  EXPECT_EQ(m.Cloth_Enable, 8);
  EXPECT_EQ(m.Alpha_Enabled, 9);
  EXPECT_EQ(m.Unknown3, 10);
  EXPECT_EQ(m.Unknown4, 0x0B0C);

  ASSERT_EQ(model.SubMeshCount(), 1u);
  const SUBM& s = model.SubMesh(0);
  EXPECT_EQ(s.MaterialID, 7u);
  EXPECT_EQ(s.vertexCount, 3u);
  EXPECT_EQ(s.faceCount, 2u);
  EXPECT_EQ(s.indexCount, 6u);
  EXPECT_EQ(s.opaqueC, 0xCu);
  EXPECT_EQ(s.opaqueD, 0xDu);
  EXPECT_EQ(s.plainGroups[0].opaqueE[4], 0x50);
  EXPECT_EQ(s.skinnedGroups[0].startIndex, 3u);
  EXPECT_EQ(s.skinnedGroups[0].maxInfluences, 2);
  EXPECT_EQ(s.skinnedGroups[0].opaqueF, 0x5F);
  EXPECT_THAT(s.skinnedGroups[0].palette, testing::ElementsAre(1, 0));
  EXPECT_EQ(s.vertexStride, 28u);
  EXPECT_EQ(s.opaqueG[3], 0x60);

  const auto vertices = s.GetVertices();
  EXPECT_THAT(vertices[2].position, testing::ElementsAre(20.0f, 21.0f, 22.0f));
  EXPECT_THAT(vertices[2].normal, testing::ElementsAre(1.0f, 0.0f, 0.0f));
  EXPECT_THAT(vertices[2].texCoord, testing::ElementsAre(0.5f, 0.0f));
  auto bones = s.GetVertexBones();
  // Passing the bones lets GetFaces replace the stored references by bone indices, so it has to
  // run before the check of `bones` below. The stored indices 0, 1, 2, 2, 1, 0 come back as 2, 1,
  // 0, 0, 1, 2.
  EXPECT_THAT(s.GetFaces(&bones), testing::ElementsAre(2, 1, 0, 0, 1, 2));
  // Palette entry 1 holds bone 0, which gives the first value. The other three stored references
  // are 0, meaning palette entry 0, which holds bone 1.
  EXPECT_THAT(bones[0].boneRefs, testing::ElementsAre(0, 1, 1, 1)) << "reference 3 is palette entry 1";

  // Written back (sections packed afresh) and read again, nothing changes.
  EXPECT_TRUE(Load(Save(model)) == model);
}

// ---- sections ----

Bytes Compress(const Bytes& in, bool noCompression = false, bool dword = false) {
  // Enough room for input that grows when packed: LZO's known worst case adds size / 16 + 64 + 3
  // bytes, and the prefix with the uint32 length of the long form adds 6 more, 73 in total against
  // the 80 given.
  Bytes out(in.size() + in.size() / 16 + 80);
  const int32_t n = CompiledModel::CompressSection(out.data(), in.data(), static_cast<uint32_t>(in.size()),
                                                   static_cast<uint32_t>(out.size()), noCompression, dword);
  out.resize(static_cast<size_t>(n));
  return out;
}

// `size` must come from the caller, since a section does not record it. `occupied` receives the
// section's own length, which a loader needs to find the next one.
Bytes Decompress(const Bytes& section, uint32_t size, int32_t* occupied = nullptr) {
  Bytes out(size);
  const int32_t n =
      CompiledModel::DecompressSection(out.data(), section.data(), static_cast<uint32_t>(section.size()), size);
  if (occupied != nullptr) *occupied = n;
  return out;
}

TEST(CompiledModelSection, FormsChosenAndRead) {
  const Bytes text(300, 'x');
  const Bytes noise = Noise(10);
  struct Case {
    const char* name;
    Bytes input;
    bool noCompression, dword;
    uint16_t prefix;  // 0 stored, 0xFFFF long, else short (any nonzero)
  };
  const std::vector<Case> cases = {
      {"incompressible", noise, false, false, 0},
      {"two bytes", {1, 2}, false, false, 0},
      {"empty", {}, false, false, 0},
      {"forced stored", text, true, false, 0},
      {"short", text, false, false, 1},
      {"long", text, false, true, 0xFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes section = Compress(c.input, c.noCompression, c.dword);
    const uint16_t prefix = static_cast<uint16_t>(section[0] | (section[1] << 8));
    // 0 and 0xFFFF are exact markers, while a short section has its packed length in this place.
    // That length is left open, so the case's value of 1 only selects the branch below.
    if (c.prefix == 0 || c.prefix == 0xFFFF) {
      EXPECT_EQ(prefix, c.prefix);
    } else {
      EXPECT_NE(prefix, 0);
      EXPECT_NE(prefix, 0xFFFF);
    }
    if (c.prefix == 0) {
      EXPECT_EQ(section.size(), c.input.size() + 2);
    }
    int32_t occupied = 0;
    EXPECT_EQ(Decompress(section, static_cast<uint32_t>(c.input.size()), &occupied), c.input);
    EXPECT_EQ(occupied, static_cast<int32_t>(section.size()));
  }
}

TEST(CompiledModelSection, TenIncompressibleBytesBecomeTwelve) {
  const Bytes noise = Noise(10);
  Bytes expected = {0, 0};
  expected.insert(expected.end(), noise.begin(), noise.end());
  EXPECT_EQ(Compress(noise), expected);
}

TEST(CompiledModelSection, DamagedSectionsRaiseFormatErrors) {
  const Bytes text(300, 'x');
  const Bytes packed = Compress(text);
  struct Case {
    const char* name;
    Bytes section;
    uint32_t size;
  };
  // The 301 and 299 cases use an intact section and a wrong size, because the claimed size is the
  // only thing that can disagree with what it unpacks to. The case that cuts one byte keeps the
  // right size and breaks the length in the prefix.
  const std::vector<Case> cases = {
      {"no prefix", {0}, 4},
      {"stored runs past the end", {0, 0, 1, 2}, 3},
      {"packed runs past the end", Bytes(packed.begin(), packed.end() - 1), 300},
      {"unpacks to fewer bytes", packed, 301},
      {"unpacks to more bytes", packed, 299},
      {"long form without its length", {0xFF, 0xFF, 1}, 10},
      {"claims more than a chunk can hold", {5, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 1u << 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Room for the claimed size only where it is small; the large claim must fail before writing.
    Bytes out(std::min<uint32_t>(c.size, 4096));
    EXPECT_THROW(
        CompiledModel::DecompressSection(out.data(), c.section.data(), static_cast<uint32_t>(c.section.size()), c.size),
        FormatError);
  }
}

// 64 bytes that do not shrink need 66 with the prefix. With room for 65 the call must fail and
// leave the 0xEE filler alone, with 66 it must succeed; the buffer really has 70 bytes, so a stray
// write lands in the filler and not outside.
TEST(CompiledModelSection, NeverWritesPastTheRoomGiven) {
  const Bytes noise = Noise(64);
  Bytes out(70, 0xEE);
  EXPECT_THROW(CompiledModel::CompressSection(out.data(), noise.data(), 64, 65, false, false), Error);
  EXPECT_EQ(out, Bytes(70, 0xEE));
  EXPECT_EQ(CompiledModel::CompressSection(out.data(), noise.data(), 64, 66, false, false), 66);
}

TEST(CompiledModel, SaveToBufferChecksTheRoom) {
  ModelBuilder builder;
  CompiledModel model = builder.Full(2, 6);
  const Bytes expected = Save(model);
  Bytes buffer(expected.size() + 8, 0xEE);
  // One byte too few is the tightest failing case. The buffer itself is larger than the room
  // stated, so both a partial write and a write past the end would show in the 0xEE filler.
  int32_t length = static_cast<int32_t>(expected.size() - 1);
  EXPECT_THROW(model.SaveToBuffer(buffer.data(), &length), Error);
  EXPECT_EQ(buffer, Bytes(expected.size() + 8, 0xEE)) << "nothing written";
  length = static_cast<int32_t>(expected.size());
  model.SaveToBuffer(buffer.data(), &length);
  EXPECT_EQ(length, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), expected);
  EXPECT_EQ(buffer[expected.size()], 0xEE);
}

// ---- damaged models ----

TEST(CompiledModel, EveryTruncationRaisesAFormatError) {
  // Cuts the model at each length from 0 up to one byte short, so the end falls inside every
  // structure once. Each prefix is a vector of exactly that size, and nothing behind the cut can
  // complete a read by accident.
  ModelBuilder builder;
  CompiledModel model = builder.Full(3, 5);
  const Bytes bytes = Save(model);
  for (size_t n = 0; n < bytes.size(); ++n) {
    const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(Load(prefix), FormatError) << "prefix of " << n << " bytes";
  }
}

TEST(CompiledModel, HugeCountsFailBeforeAllocating) {
  CompiledModel model;
  model.modelName = "m";
  Bytes bytes = Save(model);
  const size_t counts = 2 + CompiledModel::kHeaderSize;
  // Offsets 0, 4 and 8 in the counts block are the material, sub-mesh and bone counts, each set to
  // 0xFFFFFFFF. Loading has to compare them with the bytes present first, since reserving memory
  // for such a count would end in an allocation failure and not in a FormatError.
  for (const size_t field : {0u, 4u, 8u}) {
    Bytes damaged = bytes;
    for (int i = 0; i < 4; ++i) damaged[counts + field + i] = 0xFF;
    try {
      Load(damaged);
      ADD_FAILURE() << "field " << field;
    } catch (const FormatError& e) {
      EXPECT_EQ(e.Source(), "compiled model");
    }
  }
  // A helper name block that claims 4 GiB behind a stored prefix.
  Bytes damaged = bytes;
  // The helper name block size lies 45 bytes into the header, behind 1 flag byte, 16 opaque bytes,
  // 24 bytes of bounds and two uint16 helper counts; the 2 skips "m" and its zero.
  for (int i = 0; i < 4; ++i) damaged[2 + 45 + i] = 0xFF;
  EXPECT_THROW(Load(damaged), FormatError);
}

TEST(CompiledModel, BoneNameOffsetPastTheBlockIsAnError) {
  CompiledModel model;
  model.AddBone("a");
  model.AddBone("b");
  Bytes bytes = Save(model);
  // The offset table is stored: 0, 0, then the uint16 offset of bone 1.
  const size_t table = 1 + CompiledModel::kHeaderSize + CompiledModel::kCountsSize;
  ASSERT_EQ(bytes[table + 2], 2u);
  // The names "a" and "b" with their zeros fill 4 bytes, so offset 40 points outside the block.
  bytes[table + 2] = 40;
  EXPECT_THROW(Load(bytes), FormatError);
}

// ---- consistency checks of writing ----

TEST(CompiledModel, NamesThatCannotBeStoredFailWithTheirMessages) {
  {
    CompiledModel model;
    // The explicit length 3 keeps the zero byte inside the string; built from the literal alone,
    // the name would end after "a". A stored name ends at its first zero, so such a name would be
    // read back as two.
    model.helperDummyNames.push_back(std::string("a\0b", 3));
    try {
      Save(model);
      ADD_FAILURE();
    } catch (const Error& e) {
      // EXPECT_STREQ compares the whole message, so rewording the text in the writer makes this
      // test fail.
      EXPECT_STREQ(e.what(), "Err, indexed, compressed, helper strings are gay");
    }
  }
  {
    CompiledModel model;
    model.AddBone(std::string("a\0b", 3));
    try {
      Save(model);
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "bone index gayness");
    }
  }
  {
    CompiledModel model;
    model.AddMaterial(1)->name = std::string("x\0y", 3);
    EXPECT_THROW(Save(model), Error);
  }
}

TEST(CompiledModel, ArraysThatDisagreeWithTheirCountsAreNotWritten) {
  ModelBuilder builder;
  CompiledModel model = builder.Full(2, 4);
  // Each of the three mismatches is undone before the next is made, so that every failure has a
  // single cause. The index put back may differ in value from the one removed, which does not
  // matter because only the number of indices is at stake.
  model.SubMesh(0).vertexCount += 1;
  EXPECT_THROW(Save(model), Error);
  model.SubMesh(0).vertexCount -= 1;
  model.SubMesh(0).indices.pop_back();
  EXPECT_THROW(Save(model), Error);
  model.SubMesh(0).indices.push_back(0);
  model.boneNames.pop_back();
  EXPECT_THROW(Save(model), Error);
}

TEST(CompiledModel, HelperPointNamesPastTheBlockOffsetLimitAreRefused) {
  CompiledModel model;
  // 700 names of 99 characters plus a zero take 70000 bytes. The dummy names would then start past
  // 65535, the highest offset the uint16 at the start of the name block can hold.
  for (int i = 0; i < 700; ++i) model.helperPointNames.push_back(std::string(99, 'n'));
  EXPECT_THROW(Save(model), Error);
}

// ---- helpers, bones and materials ----

TEST(CompiledModel, HelperNamesSortBySignedBytes) {
  CompiledModel model;
  // As a signed byte 0x80 is -128, so that name sorts before "B" (66) and "a" (97); an unsigned
  // comparison would put it last. The hex escape ends before "z" because that is no hex digit.
  for (const char* name : {"b", "ab", "a", "\x80z", "B"}) model.AddHPNTString(name);
  EXPECT_THAT(model.helperPointNames, testing::ElementsAre("\x80z", "B", "a", "ab", "b"));
  EXPECT_EQ(model.AddHDMYString("x"), CRC("x"));
  EXPECT_THAT(model.helperDummyNames, testing::ElementsAre("x"));
}

TEST(CompiledModel, AddHPNTSortsRecordsAndAddsEachNameOnce) {
  CompiledModel model;
  const std::vector<std::string> names = {"hand", "head", "hand", "foot", "knee"};
  for (const auto& name : names) {
    HPNT& added = model.AddHPNT(name);
    EXPECT_EQ(added.nameCrc, CRC(name));
    EXPECT_EQ(added.position[0], 0.0f);
    // Numbers the records in the order they were added, 1 to 5. The reference has to be used
    // before the next AddHPNT, which may move the records when it inserts.
    added.position[0] = static_cast<float>(model.HelperPointCount());
  }
  EXPECT_EQ(model.HelperPointCount(), 5u);
  EXPECT_EQ(model.helperPointNames.size(), 4u);
  EXPECT_TRUE(std::is_sorted(model.helperPoints.begin(), model.helperPoints.end(),
                             [](const HPNT& a, const HPNT& b) { return a.nameCrc < b.nameCrc; }));
  // The second "hand" went behind the first.
  std::vector<float> hands;
  for (const auto& p : model.helperPoints)
    if (p.nameCrc == CRC("hand")) hands.push_back(p.position[0]);
  // "hand" was added first and third. Records with equal CRCs keep the order in which they were
  // added, so the values must be 1 and then 3.
  EXPECT_THAT(hands, testing::ElementsAre(1.0f, 3.0f));

  HDMY& dummy = model.AddHDMY("d");
  EXPECT_EQ(dummy.nameCrc, CRC("d"));
  EXPECT_EQ(model.FindHDMYString(CRC("d")), 0);
}

// AddBone and AddHPNTString accept a name that is already listed, so duplicates can exist and the
// lookups settle on the lowest index. Bones stay in the order added, which is why "w" gets index
// 3.
TEST(CompiledModel, FindsReturnTheFirstMatchOrMinusOne) {
  CompiledModel model;
  model.AddBone("x");
  model.AddBone("y");
  model.AddBone("y");
  model.AddHPNTString("p");
  model.AddHPNTString("p");
  EXPECT_EQ(model.FindBone(CRC("y")), 1);
  EXPECT_EQ(model.FindBoneString(CRC("y")), 1);
  EXPECT_EQ(model.FindBone(CRC("z")), -1);
  EXPECT_EQ(model.FindBoneString(CRC("z")), -1);
  EXPECT_EQ(model.FindHPNTString(CRC("p")), 0);
  EXPECT_EQ(model.FindHPNTString(CRC("q")), -1);
  EXPECT_EQ(model.FindHDMYString(CRC("p")), -1);
  EXPECT_EQ(model.AddBone("w"), 3);
  EXPECT_EQ(model.BoneCount(), 4u);
}

TEST(CompiledModel, MaterialsAddRemoveAndAdvanceTheirGeneration) {
  CompiledModel model;
  for (uint32_t id : {1u, 2u, 3u}) ASSERT_NE(model.AddMaterial(id), nullptr);
  const uint64_t generation = model.MaterialGeneration();
  // A refused duplicate returns null and must leave the generation alone: a view that saw it
  // advance would drop material pointers that are still good. The removal of an unknown ID below
  // follows the same rule.
  EXPECT_EQ(model.AddMaterial(2), nullptr);
  EXPECT_EQ(model.MaterialCount(), 3u);
  EXPECT_EQ(model.MaterialGeneration(), generation);

  model.RemoveMaterial(2);
  ASSERT_EQ(model.MaterialCount(), 2u);
  EXPECT_EQ(model.Materials()[0].ID, 1u);
  EXPECT_EQ(model.Materials()[1].ID, 3u);
  EXPECT_GT(model.MaterialGeneration(), generation);
  EXPECT_EQ(model.GetMaterialFromID(2), nullptr);
  EXPECT_EQ(model.GetMaterialFromID(3), &model.Materials()[1]);

  const uint64_t beforeMiss = model.MaterialGeneration();
  model.RemoveMaterial(42);
  EXPECT_EQ(model.MaterialCount(), 2u);
  EXPECT_EQ(model.MaterialGeneration(), beforeMiss);
}

// AddMaterial refuses a second material with the same ID, so the test makes one by changing the
// saved bytes; loading accepts it. Lookup takes the first of the two and removal the last, so
// removing leaves the one that lookup was returning.
TEST(CompiledModel, RemoveMaterialTakesTheLastOfEqualIDs) {
  CompiledModel model = Load([&] {
    CompiledModel m;
    m.AddMaterial(5)->name = "first";
    m.AddMaterial(6)->name = "second";
    Bytes bytes = Save(m);
    // Give the second material the first one's ID (its ID follows the first's 38 stored bytes).
    const size_t second = 1 + CompiledModel::kHeaderSize + CompiledModel::kCountsSize + 48 + 4 + 6 + 33;
    bytes[second] = 5;
    return bytes;
  }());
  ASSERT_EQ(model.Materials()[1].ID, 5u);
  EXPECT_EQ(model.GetMaterialFromID(5)->name, "first");
  model.RemoveMaterial(5);
  ASSERT_EQ(model.MaterialCount(), 1u);
  EXPECT_EQ(model.Materials()[0].name, "first");
}

TEST(CompiledModel, ClearingEmptiesTheLists) {
  ModelBuilder builder;
  CompiledModel model = builder.Full(2, 3);
  const uint64_t subMeshGeneration = model.SubMeshGeneration();
  // ClearHelpers has to empty the name lists along with the records; names left behind would still
  // be written, and the loaded helperNameBlockSize would not be 0.
  model.ClearHelpers();
  model.ClearMaterials();
  model.ClearSubMeshes();
  model.ClearBones();
  EXPECT_EQ(model.HelperPointCount() + model.HelperDummyCount() + model.MaterialCount() + model.SubMeshCount() +
                model.BoneCount(),
            0u);
  EXPECT_TRUE(model.helperPointNames.empty() && model.helperDummyNames.empty() && model.boneNames.empty());
  EXPECT_GT(model.SubMeshGeneration(), subMeshGeneration);
  CompiledModel loaded = Load(Save(model));
  EXPECT_EQ(loaded.helperNameBlockSize, 0u);
  EXPECT_TRUE(loaded == model);
}

// ---- matrices of the records ----

void ExpectNear(const gfx::Matrix& a, const gfx::Matrix& b, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "m[" << r << "][" << c << "]";
}

// Fills the matrix with 1 to 16 row by row. No two elements are equal, so a swapped row and column
// or a dropped element changes the result.
gfx::Matrix Counting() {
  gfx::Matrix m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(4 * r + c + 1);
  return m;
}

TEST(CompiledModelRecords, MatrixConversions) {
  const gfx::Matrix m = Counting();

  HPNT point;
  point.SetMatrix(m);
  // A helper point stores a position only, so of the whole matrix just 13, 14, 15 from row 3
  // survive, and the rest reads back as identity.
  EXPECT_EQ(point.GetMatrix(), gfx::MatrixTranslation(13, 14, 15));

  gfx::Matrix threeColumns = m;
  // The twelve-float records keep the first three columns of each row. The fourth is not stored
  // and is filled in on reading as 0, 0, 0, 1, so the 4, 8, 12 and 16 of the input are lost.
  for (int r = 0; r < 4; ++r) threeColumns.m[r][3] = r == 3 ? 1.0f : 0.0f;
  HDMY dummy;
  dummy.SetMatrix(m);
  EXPECT_EQ(dummy.matrix[4], 6.0f) << "m[1][1] at 3 * 1 + 1";
  EXPECT_EQ(dummy.GetMatrix(), threeColumns);
  BONE_SUB_CHUNK_1 first;
  first.SetMatrix(m);
  EXPECT_EQ(first.GetMatrix(), threeColumns);

  BONE_SUB_CHUNK_3 third;
  third.SetMatrix(m);
  EXPECT_EQ(third.offsetMatrixT[1], m.m[1][0]) << "stored column by column";
  EXPECT_EQ(third.GetMatrix(), m);
}

TEST(CompiledModelRecords, BoneTransformIsScaleRotationTranslationWithWNegated) {
  BONE_SUB_CHUNK_2 bone;
  // A quarter turn about z has z = sin 45° and w = cos 45°, both the square root of one half,
  // about 0.7071.
  const float half = std::sqrt(0.5f);
  // A quarter turn about z: w = cos(45 degrees), stored negated.
  bone.rotation[2] = half;
  bone.rotation[3] = -half;
  bone.scale[0] = 2, bone.scale[1] = 3, bone.scale[2] = 4;
  bone.translation[0] = 10, bone.translation[1] = 20, bone.translation[2] = 30;
  // Vectors are rows here, so the leftmost matrix applies first: scale, then rotation, then
  // translation. Uneven scale factors make a wrong order visible.
  const gfx::Matrix expected =
      gfx::MatrixMultiply(gfx::MatrixMultiply(gfx::MatrixScaling(2, 3, 4), gfx::MatrixRotationZ(std::acos(-1.0f) / 2)),
                          gfx::MatrixTranslation(10, 20, 30));
  ExpectNear(bone.GetMatrix(), expected);

  BONE_SUB_CHUNK_2 back;
  back.SetMatrix(expected);
  // A quaternion and its negative describe the same turn, so the signs are a choice SetMatrix must
  // make consistently: z comes back positive and the stored w negative, as set above. Rotation and
  // scale are calculated and get a tolerance, while the translation is copied and must match
  // exactly.
  EXPECT_NEAR(back.rotation[2], half, 1e-5f);
  EXPECT_NEAR(back.rotation[3], -half, 1e-5f);
  EXPECT_NEAR(back.scale[1], 3, 1e-5f);
  EXPECT_EQ(back.translation[2], 30.0f);
  ExpectNear(back.GetMatrix(), expected);
}

}  // namespace
}  // namespace Myrel::ContentManagement
