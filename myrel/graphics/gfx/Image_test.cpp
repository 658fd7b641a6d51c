/*
 * Checks how Image guards its size and pixel access, and how resizing treats colour. The resizing
 * tests build small pictures in memory and compare the result by exact pixels, by overall
 * similarity or by a bound on one channel.
 */
#include "myrel/graphics/gfx/Image.h"

#include <gtest/gtest.h>

#include "myrel/common/Error.h"
#include "testing/TestImages.h"

namespace Myrel::ContentManagement::gfx {
namespace {

TEST(Image, PixelsMustMatchTheSize) {
  // 2 x 2 pixels of four bytes need 16 bytes, so 15 is one short.
  EXPECT_THROW(Image(2, 2, std::vector<uint8_t>(15)), Error);
  Image image(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(image.At(1, 0), (std::array<uint8_t, 4>{5, 6, 7, 8}));
  EXPECT_THROW(image.At(0, 1), std::out_of_range);
  // The alphas are 4 and 8 here; transparency is gone once both pixels have 255.
  EXPECT_TRUE(image.HasTransparency());
  image.Set(0, 0, {1, 2, 3, 255});
  image.Set(1, 0, {1, 2, 3, 255});
  EXPECT_FALSE(image.HasTransparency());
}

TEST(Image, CheckSizeRefusesEmptyAndHugePictures) {
  // The largest side is still accepted; one more is refused below.
  EXPECT_NO_THROW(Image::CheckSize(1, Image::kMaxSide, "picture"));
  EXPECT_THROW(Image::CheckSize(0, 4, "picture"), Error);
  EXPECT_THROW(Image::CheckSize(4, Image::kMaxSide + 1, "picture"), Error);
}

TEST(Image, ResizedKeepsFlatColourAndSmoothRamps) {
  Image flat(3, 5);
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 3; ++x) flat.Set(x, y, {10, 120, 250, 255});
  const Image up = flat.Resized(4, 8);
  ASSERT_EQ(up.Width(), 4u);
  ASSERT_EQ(up.Height(), 8u);
  // Weights that did not sum to one would shift these values, most visibly at the borders.
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(up.At(x, y), (std::array<uint8_t, 4>{10, 120, 250, 255}));

  // A smooth picture enlarged and reduced back comes out close to itself.
  const Image ramp = Testing::SmoothGradient(100, 60);
  EXPECT_GT(Testing::PSNR(ramp.Resized(128, 64).Resized(100, 60), ramp), 32.0);
}

TEST(Image, ResizedDoesNotBleedTheColourOfTransparentPixels) {
  // Left half opaque red, right half fully transparent green: enlarging must not tint the red.
  Image image(4, 4);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      image.Set(x, y, x < 2 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 255, 0, 0});
  const Image up = image.Resized(8, 8);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      const auto rgba = up.At(x, y);
      // Pixels with almost no alpha are skipped, since their colour hardly shows.
      if (rgba[3] > 16) {
        EXPECT_LT(rgba[1], 8) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
