#include "tools/sample/AnimationEncoder.h"

#include <gtest/gtest.h>

#include "myrel/animation/CompiledAnimation.h"

namespace Myrel::Samples {
namespace {

using namespace ContentManagement;

XSEQ Sequence(const std::string& bone, uint16_t keys) {
  XSEQ s;
  s.reserved = {1, 2, 3, 4, 5, 6, 7, 8};
  s.boneName = bone;
  for (size_t i = 0; i < s.afterName.size(); ++i) s.afterName[i] = static_cast<uint8_t>(0x40 + i);
  s.SetKeyCount(keys);
  s.SetPositionScale(0.25f);
  return s;
}

// Every chunk and reserved field the reader keeps comes back from the encoder's bytes as it went
// in, through the entry's LZO stream.
TEST(AnimationEncoder, WhatItWritesReadsBackWhole) {
  XSEQ indexed = Sequence("root_bone", 3);
  indexed.rotations = {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}};
  indexed.rotationIndices = {1, 0, 1};
  indexed.positions = {{100, -200, 0}, {1, 2, 3}};
  indexed.positionIndices = {0, 1, 1};
  XSEQ plain = Sequence("head", 4);
  plain.rotations = {{0, 1, 0, 0}};
  CompiledAnimation animation;
  animation.reserved = {9, 8, 7, 6, 5};
  animation.objects.push_back({"walk", 77, {AMSK{{1, 2, 3}}, AMSK{{}}}, {indexed, plain}});
  animation.objects.push_back({"second", 0, {}, {}});
  animation.helpers.push_back({{{1, 2}}, {{3}, {}}, {{15, 29}, {1, 2}}});

  const std::vector<uint8_t> data = AnimationEncoder::EntryData("ANIM_TEST", animation);
  CompiledAnimation read = CompiledAnimation::FromEntryData(data, "test");
  // The reader takes RotationCount from the bytes; the encoder set it from the values.
  indexed.afterName[21] = 2, indexed.afterName[22] = 0;
  plain.afterName[21] = 1, plain.afterName[22] = 0;
  animation.objects[0].sequences = {indexed, plain};
  EXPECT_EQ(read, animation);
  EXPECT_EQ(read.objects[0].sequences[0].RotationCount(), 2);
  EXPECT_EQ(read.objects[0].sequences[1].KeyCount(), 4);
}

TEST(AnimationEncoder, UnpackedLayoutHasTheNameAndBodyLength) {
  CompiledAnimation empty;
  const std::vector<uint8_t> bytes = AnimationEncoder::Unpacked("A", empty);
  ASSERT_EQ(bytes.size(), 12u + 2 + 4 + 4 + 5);
  EXPECT_EQ(bytes[12], 'A');
  EXPECT_EQ(bytes[13], 0);
  EXPECT_EQ(bytes[18], 5);  // the body: the 5 reserved bytes
  EXPECT_EQ(CompiledAnimation::Parse(bytes, "test"), empty);
}

}  // namespace
}  // namespace Myrel::Samples
