/*
 * Pins down the exact bits s11e4 writes, the values it reads from given bits, and the error of a
 * round trip.
 */
#include "myrel/models/s11e4.h"

#include <gtest/gtest.h>

#include <limits>

namespace Myrel::ContentManagement {
namespace {

TEST(s11e4, EncodesTheLargestStepStrictlyBelow) {
  struct Case {
    float value;
    uint16_t bits;
  };
  // 0.3 * 2048 is 614.4, so the mantissa is 614, or 0x266. Exactly 1/2048 stores 0 because a step
  // must be strictly below the value. NaN fails each comparison and sets no mantissa bit.
  const Case cases[] = {
      {0.0f, 0x4000},
      {-0.0f, 0x4000},
      {0.5f, 0x43FF},
      {1.0f, 0x47FF},
      {2.0f, 0x47FF},
      {-0.25f, 0xC1FF},
      {0.3f, 0x4266},
      {1.0f / 2048, 0x4000},
      {1.5f / 2048, 0x4001},
      {std::numeric_limits<float>::quiet_NaN(), 0x4000},
      {std::numeric_limits<float>::infinity(), 0x47FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(s11e4(c.value).Bits(), c.bits);
  }
}

TEST(s11e4, DecodesMantissaOverAPowerOfTwo) {
  struct Case {
    uint16_t bits;
    float value;
  };
  const Case cases[] = {
      {0x4400, 0.5f},
      {0x43FF, 0.49951171875f},
      {0xC400, -0.5f},
      {0x7800 | 3, 3.0f / 16},  // exponent 15 divides by 16
      {0x0000 | 1024, 1024.0f / (1 << 19)},
      {0x0000, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(static_cast<float>(s11e4(c.bits)), c.value);
  }
}

TEST(s11e4, EncodeThenDecodeStaysWithinOneStepBelow) {
  // Starts at 1 because 0 decodes to 0, which is not below itself. Even i lands a whole step low,
  // odd i half a step.
  for (int i = 1; i < 4096; ++i) {
    const float f = static_cast<float>(i) / 4096.0f;
    const float back = s11e4(f);
    EXPECT_LT(back, f);
    EXPECT_GE(back, f - 1.0f / 2048);
  }
}

}  // namespace
}  // namespace Myrel::ContentManagement
