/*
 * Pins down the bit layout and rounding of PackedXYZ with literal words: decoding raw bits,
 * encoding beside occupied fields, and extreme inputs. Floats are compared exactly, which works
 * because the expected values are the same float divisions that the decoder performs.
 */
#include "myrel/models/PackedXYZ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Myrel::ContentManagement {
namespace {

TEST(PackedXYZ, DecodesEachFieldAsTwosComplement) {
  struct Case {
    uint32_t bits;
    float x, y, z;
  };
  const Case cases[] = {
      {0x00000000, 0, 0, 0},
      {0x000007FF, -1.0f / 1023, 0, 0},
      {0x000003FF, 1, 0, 0},
      {0x00000400, -1024.0f / 1023, 0, 0},
      {0x003FF800, 0, -1.0f / 1023, 0},
      {0x001FF800, 0, 1, 0},
      {0x80000000, 0, 0, -512.0f / 511},
      {0x7FC00000, 0, 0, 1},
      {0xFFC00000, 0, 0, -1.0f / 511},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    const PackedXYZ packed(c.bits);
    EXPECT_EQ(packed.GetX(), c.x);
    EXPECT_EQ(packed.GetY(), c.y);
    EXPECT_EQ(packed.GetZ(), c.z);
  }
}

TEST(PackedXYZ, EncodersTruncateAndLeaveTheOtherFields) {
  // Starting from all ones shows that a setter also clears bits: x becomes 1023, so only bit 10
  // drops.
  PackedXYZ packed(0xFFFFFFFF);
  packed.SetX(1.0f);
  EXPECT_EQ(packed.Bits(), 0xFFFFFBFFu);
  packed.SetX(-0.5f);
  EXPECT_EQ(packed.Bits() & 0x7FF, 0x601u) << "trunc(-511.5) = -511";
  EXPECT_EQ(packed.Bits() >> 11, 0xFFFFFFFFu >> 11);

  packed = PackedXYZ(0);
  packed.SetZ(1.0f);
  EXPECT_EQ(packed.Bits(), 511u << 22);
  packed.SetY(0.9999f);
  // 0.9999 * 1023 is about 1022.9; rounding to nearest would store 1023 instead.
  EXPECT_EQ((packed.Bits() >> 11) & 0x7FF, 1022u);
  packed.SetZ(-1.0f);
  // -511 in ten bits is 1024 - 511 = 513, or 0x201.
  EXPECT_EQ(packed.Bits() >> 22, 0x201u);
  EXPECT_EQ(packed.GetZ(), -1.0f);
}

TEST(PackedXYZ, EveryFloatHasAnEncoding) {
  // 3.0e38f is finite, but scaled by 1023 it exceeds int64_t and saturates as infinity does.
  for (const float f : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f}) {
    PackedXYZ packed;
    packed.SetX(f);
    packed.SetY(f);
    packed.SetZ(f);
    EXPECT_TRUE(std::isfinite(packed.GetX()));
  }
  PackedXYZ packed;
  packed.SetX(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(packed.Bits(), 0u);
}

}  // namespace
}  // namespace Myrel::ContentManagement
