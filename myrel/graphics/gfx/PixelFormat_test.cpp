/*
 * Pins down the size, byte order and error behaviour of the pixel format functions with small
 * tables of cases. Sizes are checked on their own, then one pixel goes through every uncompressed
 * format in both directions, and finally wrong input must raise Error.
 */
#include "myrel/graphics/gfx/PixelFormat.h"

#include <gtest/gtest.h>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {
namespace {

// DXT1 takes 8 bytes per 4 x 4 block and DXT3 takes 16. A 5 x 3 level rounds up to 2 x 1 blocks,
// so DXT1 needs 16 bytes.
TEST(PixelFormat, LevelByteSizes) {
  struct Case {
    PixelFormat format;
    uint32_t width, height;
    size_t size;
  };
  const Case cases[] = {
      {PixelFormat::DXT1, 256, 256, 32768}, {PixelFormat::DXT3, 256, 256, 65536}, {PixelFormat::DXT1, 4, 4, 8},
      {PixelFormat::DXT1, 2, 1, 8},         {PixelFormat::DXT3, 1, 1, 16},        {PixelFormat::DXT1, 5, 3, 16},
      {PixelFormat::A8R8G8B8, 3, 2, 24},    {PixelFormat::R8G8B8, 3, 2, 18},      {PixelFormat::X8B8G8R8, 1, 1, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LevelByteSize(c.format, c.width, c.height), c.size)
        << PixelFormatName(c.format) << " " << c.width << "x" << c.height;
  }
  EXPECT_THROW(LevelByteSize(static_cast<PixelFormat>(0x35545844), 4, 4), Error);  // DXT5
}

TEST(PixelFormat, UncompressedByteOrder) {
  // One pixel r=1 g=2 b=3 a=4, as each format stores it.
  struct Case {
    PixelFormat format;
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 4> decoded;
  };
  const Case cases[] = {
      {PixelFormat::A8R8G8B8, {3, 2, 1, 4}, {1, 2, 3, 4}}, {PixelFormat::X8R8G8B8, {3, 2, 1, 255}, {1, 2, 3, 255}},
      {PixelFormat::A8B8G8R8, {1, 2, 3, 4}, {1, 2, 3, 4}}, {PixelFormat::X8B8G8R8, {1, 2, 3, 255}, {1, 2, 3, 255}},
      {PixelFormat::R8G8B8, {3, 2, 1}, {1, 2, 3, 255}},
  };
  // Alpha is 4, not 255, so a format that drops it shows the loss: it must decode to 255.
  const Image pixel(1, 1, {1, 2, 3, 4});
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeLevel(c.format, pixel), c.bytes) << PixelFormatName(c.format);
    EXPECT_EQ(DecodeLevel(c.format, c.bytes, 1, 1).At(0, 0), c.decoded) << PixelFormatName(c.format);
  }
}

TEST(PixelFormat, DecodeRefusesBytesOfTheWrongSize) {
  // A 2 x 2 level of 4-byte pixels takes 16 bytes, so 15 is one short.
  EXPECT_THROW(DecodeLevel(PixelFormat::A8R8G8B8, std::vector<uint8_t>(15), 2, 2), Error);
  // One DXT1 block is 8 bytes; too many bytes are refused just like too few.
  EXPECT_THROW(DecodeLevel(PixelFormat::DXT1, std::vector<uint8_t>(16), 4, 4), Error);
  EXPECT_THROW(DecodeLevel(PixelFormat::Unknown, std::vector<uint8_t>(4), 1, 1), Error);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
