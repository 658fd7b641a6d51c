/*
 * Checks that bytes survive the conversion to floats and back, and that odd float values and wrong
 * buffer sizes are handled.
 */
#include "myrel/graphics/gfx/FloatImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {
namespace {

TEST(FloatImage, EveryByteSurvivesTheTripThroughFloats) {
  Image bytes(256, 1);
  // Gives the channels different ramps, so swapped channels would show up in the comparison.
  for (uint32_t x = 0; x < 256; ++x) bytes.Set(x, 0, {uint8_t(x), uint8_t(255 - x), uint8_t(x / 2), uint8_t(x)});
  const FloatImage floats = FloatImage::FromImage(bytes);
  EXPECT_FLOAT_EQ(floats.At(255, 0)[0], 1.0f);
  // 51 / 255 is 0.2.
  EXPECT_FLOAT_EQ(floats.At(51, 0)[0], 0.2f);
  EXPECT_EQ(floats.ToImage(), bytes);
}

TEST(FloatImage, ToImageClampsOutOfRangeValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  FloatImage image(1, 1, {-0.5f, 7.0f, nan, 0.5f});
  EXPECT_EQ(image.ToImage().At(0, 0), (std::array<uint8_t, 4>{0, 255, 0, 128}));
  // A 2 x 2 image needs 16 values, so 3 are refused.
  EXPECT_THROW(FloatImage(2, 2, std::vector<float>(3)), Error);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
