/*
 * Checks the DXT codec by compressing small pictures, decompressing them and comparing pixels,
 * alpha, PSNR or raw block bytes. The pictures are chosen so that the expected result is either
 * exact or bounded by a quality floor. The last test covers refused input.
 */
#include "myrel/graphics/gfx/DXT.h"

#include <gtest/gtest.h>
#include <squish.h>

#include "myrel/common/Error.h"
#include "testing/TestImages.h"

namespace Myrel::ContentManagement::gfx {
namespace {

TEST(DXT, ColoursOfTheBlockPaletteComeBackExactly) {
  // Pure 5:6:5 colours (here the end points themselves) need no approximation.
  Image image(8, 4);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x)
      image.Set(x, y, x < 4 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 0, 255, 255});
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    const auto blocks = DXT::Compress(image, format);
    // 8 x 4 pixels are two blocks: 2 * 8 = 16 bytes in DXT1 and 2 * 16 = 32 in DXT3.
    EXPECT_EQ(blocks.size(), format == PixelFormat::DXT1 ? 16u : 32u);
    EXPECT_EQ(DXT::Decompress(blocks, 8, 4, format), image) << PixelFormatName(format);
  }
}

TEST(DXT, Dxt1MakesAlphaBelow128Transparent) {
  Image image(4, 4);
  // 127 and 128 lie on either side of the threshold, so columns 0 and 1 must vanish while 2 and 3
  // turn fully opaque.
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) image.Set(x, y, {200, 100, 50, static_cast<uint8_t>(x < 2 ? 127 : 128)});
  const Image decoded = DXT::Decompress(DXT::Compress(image, PixelFormat::DXT1), 4, 4, PixelFormat::DXT1);
  for (uint32_t y = 0; y < 4; ++y) {
    // DXT1's transparent palette entry decodes to black, so the colour goes along with the alpha.
    EXPECT_EQ(decoded.At(0, y), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(decoded.At(1, y)[3], 0);
    EXPECT_EQ(decoded.At(2, y)[3], 255);
    EXPECT_EQ(decoded.At(3, y)[3], 255);
  }
}

TEST(DXT, Dxt3KeepsFourBitsOfAlpha) {
  Image image(4, 4);
  // Multiples of 17 are the very levels four bits can express (15 * 17 = 255), so each alpha must
  // return unchanged.
  for (uint32_t i = 0; i < 16; ++i) image.Set(i % 4, i / 4, {90, 90, 90, uint8_t(i * 17)});
  const Image decoded = DXT::Decompress(DXT::Compress(image, PixelFormat::DXT3), 4, 4, PixelFormat::DXT3);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(decoded.At(i % 4, i / 4)[3], i * 17) << i;
}

TEST(DXT, SmoothPicturesKeepTheirQuality) {
  const Image smooth = Testing::SmoothGradient(256, 256);
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    const Image decoded = DXT::Decompress(DXT::Compress(smooth, format), 256, 256, format);
    EXPECT_GT(Testing::PSNR(decoded, smooth), 44.0) << PixelFormatName(format);
  }
}

TEST(DXT, PartialBlocksAtTheEdgesAreCodedOnTheirOwnPixels) {
  // 5 x 3: the second block column holds one real column, which must not be dragged towards
  // the padding or the first block.
  Image image(5, 3);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 5; ++x)
      image.Set(x, y, x < 4 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 255, 0, 255});
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    const auto blocks = DXT::Compress(image, format);
    // (5 + 3) / 4 = 2 blocks across and (3 + 3) / 4 = 1 down.
    EXPECT_EQ(blocks.size(), 2 * DXT::BlockSize(format));
    EXPECT_EQ(DXT::Decompress(blocks, 5, 3, format), image) << PixelFormatName(format);
  }
}

TEST(DXT, WholeImageCompressionEqualsBlockByBlock) {
  // The image call may run blocks on several threads; it must give what one thread gives.
  const Image noise = Testing::Noise(32, 16);
  const auto blocks = DXT::Compress(noise, PixelFormat::DXT1);
  size_t offset = 0;
  // Blocks lie row by row, left to right. With 8 blocks to a row, the one at bx 4, by 4 is number
  // 9 and starts at byte 72.
  for (uint32_t by = 0; by < 16; by += 4) {
    for (uint32_t bx = 0; bx < 32; bx += 4) {
      uint8_t rgba[64];
      for (uint32_t i = 0; i < 16; ++i) {
        const auto p = noise.At(bx + i % 4, by + i / 4);
        std::copy(p.begin(), p.end(), rgba + i * 4);
      }
      uint8_t block[8];
      // Naming the cluster fit here also pins down which fit Compress uses when the caller gives
      // none.
      squish::Compress(rgba, block, squish::kDxt1 | squish::kColourClusterFit);
      EXPECT_TRUE(std::equal(block, block + 8, blocks.begin() + static_cast<long>(offset))) << bx << "," << by;
      offset += 8;
    }
  }
}

TEST(DXT, RefusesOtherFormatsAndWrongSizes) {
  EXPECT_THROW(DXT::Compress(Image(4, 4), PixelFormat::A8R8G8B8), Error);
  // 8 bytes hold one DXT1 block, but 8 x 4 pixels take two.
  EXPECT_THROW(DXT::Decompress(std::vector<uint8_t>(8), 8, 4, PixelFormat::DXT1), Error);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
