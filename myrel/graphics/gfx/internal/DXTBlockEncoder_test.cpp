/*
 * These tests drive the encoder end to end: a picture goes through DXT::Compress at the fast and
 * normal qualities, comes back through DXT::Decompress, and the decoded pixels are judged.
 * Pictures that a format can hold must return unchanged, and others are held to error limits or to
 * PSNR against the best quality and stb_dxt. Transparency is checked pixel by pixel. Only the
 * thread test looks at the compressed bytes themselves.
 */
#include "myrel/graphics/gfx/internal/DXTBlockEncoder.h"

#include <gtest/gtest.h>
#include <stb_dxt.h>

#include <array>
#include <vector>

#include "myrel/graphics/gfx/internal/DXT.h"
#include "testing/TestImages.h"

namespace Myrel::ContentManagement::gfx {
namespace {

// Our encoder is reached through DXT::Compress at the fast and normal qualities.
constexpr DXTQuality kOurQualities[] = {DXTQuality::Fast, DXTQuality::Normal};

using Rgba = std::array<uint8_t, 4>;

// The top bits of each part are repeated below it, so the full range reaches 255. Grid565(16, 32,
// 2) gives 128 | 4 = 132, 128 | 2 = 130 and 16 | 0 = 16. Red and blue must stay below 32 and green
// below 64, or the casts cut bits off.
Rgba Grid565(unsigned r, unsigned g, unsigned b) {
  return {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255};
}

// Transparent pixels decode to all zeros in DXT1, so a source needs zero colour there too if it is
// to compare equal.
constexpr Rgba kClear = {0, 0, 0, 0};

// A picture whose pixel i (in rows) is pixels[i % size].
Image Tiled(uint32_t width, uint32_t height, const std::vector<Rgba>& pixels) {
  // The list must not be empty, as its size is the divisor. With width 8 and eight pixels every
  // row repeats the list, so four reds and four blues fill one block each.
  Image image(width, height);
  for (uint32_t i = 0; i < width * height; ++i) image.Set(i % width, i / width, pixels[i % pixels.size()]);
  return image;
}

// What DXT1 keeps of a picture at best: alpha below 128 transparent black, the rest opaque.
Image AsDxt1Holds(Image image) {
  for (uint32_t y = 0; y < image.Height(); ++y) {
    for (uint32_t x = 0; x < image.Width(); ++x) {
      const auto p = image.At(x, y);
      image.Set(x, y, p[3] < 128 ? kClear : Rgba{p[0], p[1], p[2], 255});
    }
  }
  return image;
}

// Equality covers all four channels of the whole picture, so no rounding error is let through.
TEST(DXTBlockEncoder, PicturesTheFormatHoldsComeBackExactly) {
  const Rgba red = Grid565(31, 0, 0), blue = Grid565(0, 0, 31), olive = Grid565(16, 32, 2), violet = Grid565(1, 1, 30);
  struct Case {
    const char* name;
    PixelFormat format;
    Image picture;
  };
  std::vector<Case> cases;
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    cases.push_back({"two end-point colours", format, Tiled(8, 4, {red, red, red, red, blue, blue, blue, blue})});
    cases.push_back({"one grid colour", format, Tiled(4, 4, {olive})});
    cases.push_back({"partial blocks at the edges", format, Tiled(5, 3, {red, red, red, red, blue})});
    cases.push_back({"a single pixel", format, Tiled(1, 1, {violet})});
  }
  // The checkered case puts two opaque colours and transparency in one block, which just fits the
  // three-colour mode: two end points and index 3.
  cases.push_back({"transparency, checkered", PixelFormat::DXT1,
                   Tiled(4, 4, {red, kClear, blue, kClear, kClear, red, kClear, blue})});
  cases.push_back({"all transparent", PixelFormat::DXT1, Tiled(8, 8, {kClear})});
  // Columns 0 and 3 are olive in each row, so the second block, columns 4 and 5, has only
  // transparent pixels within the picture.
  cases.push_back({"one colour and transparency", PixelFormat::DXT1, Tiled(6, 3, {olive, kClear, kClear})});
  // These alphas are 4-bit values written twice (5 * 17 = 85 = 0x55), so they survive four bits
  // exactly. The colour need not: green 90 lies between the 6-bit levels 89 and 93. That is why
  // this picture is kept out of the cases and only its alpha is compared.
  Image alphaSteps(4, 4);
  for (uint32_t i = 0; i < 16; ++i) alphaSteps.Set(i % 4, i / 4, {90, 90, 90, uint8_t(i * 17)});
  cases.push_back({"a grey on the grid", PixelFormat::DXT3, Tiled(4, 4, {Grid565(11, 22, 11)})});
  for (const Case& c : cases) {
    for (DXTQuality quality : kOurQualities) {
      const auto blocks = DXT::Compress(c.picture, c.format, quality);
      EXPECT_EQ(DXT::Decompress(blocks, c.picture.Width(), c.picture.Height(), c.format), c.picture)
          << c.name << ", " << PixelFormatName(c.format) << " at " << DXTQualityName(quality);
    }
  }
  for (DXTQuality quality : kOurQualities) {
    const Image decoded =
        DXT::Decompress(DXT::Compress(alphaSteps, PixelFormat::DXT3, quality), 4, 4, PixelFormat::DXT3);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(decoded.At(i % 4, i / 4)[3], i * 17) << i;
  }
}

TEST(DXTBlockEncoder, FlatBlocksReachEveryGreyWithinOneOrTwo) {
  // The tables of end-point pairs put an interpolated colour next to every 8-bit value: within 1
  // in the four-colour mode (thirds between the grid points), within 2 in the three-colour one
  // (halves, beside transparency).
  for (DXTQuality quality : kOurQualities) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int value = 0; value < 256; ++value) {
      const auto v = static_cast<uint8_t>(value);
      for (const bool transparent : {false, true}) {
        // With two pixels on a width of 4, columns 0 and 2 hold the grey and columns 1 and 3 are
        // clear. The checks below therefore read alpha at (1, 0) and colour at (0, 0).
        const Image flat = transparent ? Tiled(4, 4, {{v, v, v, 255}, kClear}) : Tiled(4, 4, {{v, v, v, 255}});
        const Image decoded = DXT::Decompress(DXT::Compress(flat, PixelFormat::DXT1, quality), 4, 4, PixelFormat::DXT1);
        EXPECT_EQ(decoded.At(1, 0)[3], transparent ? 0 : 255);
        for (int c = 0; c < 3; ++c) {
          EXPECT_LE(std::abs(int(decoded.At(0, 0)[c]) - value), transparent ? 2 : 1)
              << value << (transparent ? " beside transparency" : "") << " at " << DXTQualityName(quality);
        }
      }
    }
  }
}

TEST(DXTBlockEncoder, Dxt1TransparencyIsExactlyWhereAlphaIsBelow128) {
  Image holes = Testing::Noise(64, 64);
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      // The alpha runs from 0 to 126 at x = 63, so each hole must decode as transparent although
      // its colour is not black.
      if ((x * 7 + y * 3) % 5 == 0) holes.Set(x, y, {90, 20, 200, static_cast<uint8_t>(x * 2)});
    }
  }
  for (const Image& picture : {Testing::AlphaShapes(64, 64), holes}) {
    for (DXTQuality quality : kOurQualities) {
      const Image decoded =
          DXT::Decompress(DXT::Compress(picture, PixelFormat::DXT1, quality), 64, 64, PixelFormat::DXT1);
      for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
          ASSERT_EQ(decoded.At(x, y)[3], picture.At(x, y)[3] < 128 ? 0 : 255) << x << "," << y;
        }
      }
    }
  }
}

// stb_dxt's high-quality colour blocks (opaque pictures only), decoded.
Image StbDecoded(const Image& image, PixelFormat format) {
  const size_t blockSize = DXT::BlockSize(format);
  // The 0xFF fill stays in the alpha half of DXT3 blocks, which makes every pixel opaque; stb_dxt
  // writes only the colour half.
  std::vector<uint8_t> blocks(DXT::CompressedSize(image.Width(), image.Height(), format), 0xFF);
  size_t offset = 0;
  for (uint32_t by = 0; by < image.Height(); by += 4) {
    for (uint32_t bx = 0; bx < image.Width(); bx += 4, offset += blockSize) {
      uint8_t rgba[64];
      for (uint32_t i = 0; i < 16; ++i) {
        // There is no clamping at the edges, so width and height must be multiples of 4.
        const auto p = image.At(bx + i % 4, by + i / 4);
        std::copy(p.begin(), p.end(), rgba + i * 4);
      }
      // The colour block is the last 8 bytes of a block: at offset 0 in DXT1 and after the 8 alpha
      // bytes in DXT3.
      stb_compress_dxt_block(blocks.data() + offset + blockSize - 8, rgba, 0, STB_DXT_HIGHQUAL);
    }
  }
  return DXT::Decompress(blocks, image.Width(), image.Height(), format);
}

double PsnrAt(const Image& picture, PixelFormat format, DXTQuality quality) {
  const Image decoded =
      DXT::Decompress(DXT::Compress(picture, format, quality), picture.Width(), picture.Height(), format);
  const bool alpha = format == PixelFormat::DXT3;
  // DXT1 is measured against what it can hold, on colour alone; otherwise colours hidden under
  // transparent pixels would count as error. DXT3 keeps alpha, so that is measured as a fourth
  // channel.
  return Testing::PSNR(decoded, format == PixelFormat::DXT1 ? AsDxt1Holds(picture) : picture, alpha ? 4 : 3);
}

TEST(DXTBlockEncoder, NormalStaysWithinATenthOfADecibelOfBestAndFastNearStb) {
  // bench_dxt measures the goals at 1024 x 1024; at 256 x 256 the gradients are four times as
  // steep within a block and they still hold (at 128 x 128 normal falls just past it on the
  // smooth picture in DXT1).
  struct Case {
    const char* name;
    Image picture;
    // False leaves out the comparison with stb_dxt, since StbDecoded gives opaque pixels only.
    bool opaque;
  };
  const Case cases[] = {{"smooth", Testing::SmoothGradient(256, 256), true},
                        {"noise", Testing::Noise(256, 256), true},
                        {"edges", Testing::HardEdges(256, 256), true},
                        {"alpha", Testing::AlphaShapes(256, 256), false}};
  for (const Case& c : cases) {
    for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
      SCOPED_TRACE(std::string(c.name) + " " + PixelFormatName(format));
      const double best = PsnrAt(c.picture, format, DXTQuality::Best);
      const double normal = PsnrAt(c.picture, format, DXTQuality::Normal);
      const double fast = PsnrAt(c.picture, format, DXTQuality::Fast);
      EXPECT_GE(normal, best - 0.1);
      EXPECT_GE(normal, fast);
      if (c.opaque) {
        EXPECT_GE(fast, Testing::PSNR(StbDecoded(c.picture, format), c.picture) - 0.05);
      }
    }
  }
}

TEST(DXTBlockEncoder, TheResultDoesNotDependOnTheThreadCount) {
  // Large enough to be shared out at the fast quality too.
  const Image pictures[] = {Testing::Noise(512, 520), Testing::AlphaShapes(300, 600)};
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    for (const Image& picture : pictures) {
      for (DXTQuality quality : kOurQualities) {
        // The blocks are compared byte for byte, which is stricter than comparing decoded
        // pictures: two different blocks can decode alike.
        const auto single = DXT::Compress(picture, format, quality, 1);
        for (unsigned threads : {0u, 3u}) {
          EXPECT_EQ(DXT::Compress(picture, format, quality, threads), single)
              << PixelFormatName(format) << " at " << DXTQualityName(quality) << ", threads " << threads;
        }
      }
    }
  }
}

TEST(DXTBlockEncoder, QualityNamesReadBack) {
  for (DXTQuality quality : {DXTQuality::Fast, DXTQuality::Normal, DXTQuality::Best}) {
    EXPECT_EQ(ParseDXTQuality(DXTQualityName(quality)), quality);
  }
  // Reading is case-sensitive: the name of DXTQuality::Best reads back above, but this spelling
  // does not.
  EXPECT_EQ(ParseDXTQuality("Best"), std::nullopt);
  EXPECT_EQ(ParseDXTQuality(""), std::nullopt);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
