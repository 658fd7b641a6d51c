/*
 * These tests hold DXT::Compress, mostly at its default settings, and DXT::Decompress to outside
 * references. Compressed pictures are decoded and compared with their source, or block by block
 * with what libsquish and stb_dxt make of the same picture. The reference encoders' blocks go
 * through DXT::Decompress as well, so a difference in error comes from the encoding alone. The
 * decoder is checked separately, against libsquish's own decoder on random blocks. Further tests
 * require the same output for any tested number of threads, and an Error for unsuitable input.
 */
#include "myrel/graphics/gfx/internal/DXT.h"

#include <gtest/gtest.h>
#include <squish.h>
#include <stb_dxt.h>

#include <random>

#include "myrel/common/Error.h"
#include "testing/TestImages.h"

namespace Myrel::ContentManagement::gfx {
namespace {

TEST(DXT, ColoursOfTheBlockPaletteComeBackExactly) {
  // Pure 5:6:5 colours (here the end points themselves) need no approximation.
  Image image(8, 4);
  // The colours change at x = 4, on the block border, so each block has a single colour.
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x)
      image.Set(x, y, x < 4 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 0, 255, 255});
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    const auto blocks = DXT::Compress(image, format);
    // The picture is two blocks, of 8 bytes each in DXT1 and 16 in DXT3.
    EXPECT_EQ(blocks.size(), format == PixelFormat::DXT1 ? 16u : 32u);
    EXPECT_EQ(DXT::Decompress(blocks, 8, 4, format), image) << PixelFormatName(format);
  }
}

TEST(DXT, Dxt1MakesAlphaBelow128Transparent) {
  Image image(4, 4);
  // Alphas 127 and 128 sit on both sides of the threshold, within the same block.
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) image.Set(x, y, {200, 100, 50, static_cast<uint8_t>(x < 2 ? 127 : 128)});
  const Image decoded = DXT::Decompress(DXT::Compress(image, PixelFormat::DXT1), 4, 4, PixelFormat::DXT1);
  for (uint32_t y = 0; y < 4; ++y) {
    // The colour under a transparent pixel is lost: 200, 100, 50 comes back as black.
    EXPECT_EQ(decoded.At(0, y), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(decoded.At(1, y)[3], 0);
    // DXT1 has no alpha between the extremes, so 128 becomes 255.
    EXPECT_EQ(decoded.At(2, y)[3], 255);
    EXPECT_EQ(decoded.At(3, y)[3], 255);
  }
}

TEST(DXT, Dxt3KeepsFourBitsOfAlpha) {
  Image image(4, 4);
  // Multiples of 17 are the 16 levels that four bits expand to (10 * 17 = 170 = 0xAA), so each
  // must come back unchanged.
  for (uint32_t i = 0; i < 16; ++i) image.Set(i % 4, i / 4, {90, 90, 90, uint8_t(i * 17)});
  const Image decoded = DXT::Decompress(DXT::Compress(image, PixelFormat::DXT3), 4, 4, PixelFormat::DXT3);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(decoded.At(i % 4, i / 4)[3], i * 17) << i;
}

TEST(DXT, SmoothPicturesKeepTheirQuality) {
  const Image smooth = Testing::SmoothGradient(256, 256);
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    const Image decoded = DXT::Decompress(DXT::Compress(smooth, format), 256, 256, format);
    // With the usual peak of 255, 44 dB means a mean squared error of about 2.6 per channel.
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
    // Both sides round up to whole blocks: 5 x 3 pixels take 2 x 1 blocks.
    EXPECT_EQ(blocks.size(), 2 * DXT::BlockSize(format));
    EXPECT_EQ(DXT::Decompress(blocks, 5, 3, format), image) << PixelFormatName(format);
  }
}

// `fit` is one of libsquish's colour fit flags and is combined with the format flag. Pictures with
// partial blocks are allowed, as libsquish masks out the pixels beyond the edge.
Image SquishDecoded(const Image& image, PixelFormat format, int fit) {
  std::vector<uint8_t> blocks(DXT::CompressedSize(image.Width(), image.Height(), format));
  const int squishFormat = format == PixelFormat::DXT1 ? squish::kDxt1 : squish::kDxt3;
  squish::CompressImage(image.Pixels().data(), static_cast<int>(image.Width()), static_cast<int>(image.Height()),
                        blocks.data(), squishFormat | fit);
  return DXT::Decompress(blocks, image.Width(), image.Height(), format);
}

Image StbDecoded(const Image& image, PixelFormat format) {
  // Colour blocks only: every test picture here is opaque, so the DXT3 alpha is all 0xFF.
  const size_t blockSize = DXT::BlockSize(format);
  // stb_dxt fills in only the colour half, so in DXT3 the first 8 bytes of each block keep this
  // value, which is full alpha.
  std::vector<uint8_t> blocks(DXT::CompressedSize(image.Width(), image.Height(), format), 0xFF);
  size_t offset = 0;
  for (uint32_t by = 0; by < image.Height(); by += 4) {
    for (uint32_t bx = 0; bx < image.Width(); bx += 4, offset += blockSize) {
      uint8_t rgba[64];
      for (uint32_t i = 0; i < 16; ++i) {
        // Reads all 16 pixels without a bounds check, so the sides must be multiples of 4.
        const auto p = image.At(bx + i % 4, by + i / 4);
        std::copy(p.begin(), p.end(), rgba + i * 4);
      }
      stb_compress_dxt_block(blocks.data() + offset + blockSize - 8, rgba, 0, STB_DXT_HIGHQUAL);
    }
  }
  return DXT::Decompress(blocks, image.Width(), image.Height(), format);
}

// Sums squared differences of red, green and blue and leaves alpha out. All 16 pixels must lie
// inside both pictures; OpaqueBlockError is the variant for partial blocks and transparency.
uint64_t BlockError(const Image& a, const Image& b, uint32_t bx, uint32_t by) {
  uint64_t sum = 0;
  for (uint32_t i = 0; i < 16; ++i) {
    const auto p = a.At(bx + i % 4, by + i / 4), q = b.At(bx + i % 4, by + i / 4);
    for (int c = 0; c < 3; ++c) sum += uint64_t((int(p[c]) - int(q[c])) * (int(p[c]) - int(q[c])));
  }
  return sum;
}

// Blocks are compared one at a time because a total could hide a bad block behind good ones. Equal
// error passes.
TEST(DXT, EachBlockIsTheBestOfTheCandidates) {
  // Per block, the colours are never worse than libsquish's cluster fit or stb_dxt's
  // high-quality block alone.
  const Image pictures[] = {Testing::SmoothGradient(64, 64), Testing::Noise(64, 64), Testing::HardEdges(64, 64)};
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    for (const Image& picture : pictures) {
      const Image ours = DXT::Decompress(DXT::Compress(picture, format), 64, 64, format);
      const Image squishOnly = SquishDecoded(picture, format, squish::kColourClusterFit);
      const Image stbOnly = StbDecoded(picture, format);
      for (uint32_t by = 0; by < 64; by += 4) {
        for (uint32_t bx = 0; bx < 64; bx += 4) {
          const uint64_t error = BlockError(ours, picture, bx, by);
          ASSERT_LE(error, BlockError(squishOnly, picture, bx, by))
              << PixelFormatName(format) << " " << bx << "," << by;
          ASSERT_LE(error, BlockError(stbOnly, picture, bx, by)) << PixelFormatName(format) << " " << bx << "," << by;
        }
      }
    }
  }
}

TEST(DXT, NearlyFlatBlocksReachColoursBetweenTheGridPoints) {
  // A flat colour off the 5:6:5 grid, with a little noise: the end-point fit alone is held to
  // the grid, the mean-colour candidate is not.
  Image flat(8, 8);
  for (uint32_t i = 0; i < 64; ++i) {
    // Red alternates between 103 and 104, while the nearest 5-bit levels decode to 99 and 107. In
    // green, i % 3 / 2 is 0, 0, 1, which gives 101, 101, 100, and only 101 is a 6-bit level. Blue
    // 99 is on the grid.
    flat.Set(i % 8, i / 8, {uint8_t(103 + i % 2), uint8_t(101 - i % 3 / 2), 99, 255});
  }
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    const Image ours = DXT::Decompress(DXT::Compress(flat, format), 8, 8, format);
    EXPECT_GT(Testing::PSNR(ours, flat), Testing::PSNR(SquishDecoded(flat, format, squish::kColourClusterFit), flat))
        << PixelFormatName(format);
  }
  // On a smooth picture this beats even the iterative fit alone (by about 1 dB here, 6 dB at
  // 1024 x 1024, where the blocks are flatter).
  const Image smooth = Testing::SmoothGradient(256, 256);
  // The margin of 0.5 dB leaves room below the gain of about 1 dB, so small changes in the fit do
  // not fail the test.
  EXPECT_GT(
      Testing::PSNR(DXT::Decompress(DXT::Compress(smooth, PixelFormat::DXT1), 256, 256, PixelFormat::DXT1), smooth),
      Testing::PSNR(SquishDecoded(smooth, PixelFormat::DXT1, squish::kColourIterativeClusterFit), smooth) + 0.5);
}

// DXT1 blocks with transparent pixels use the 3-colour mode: two end points, their midpoint and
// transparent black.

using Rgba = std::array<uint8_t, 4>;

// A colour on the 5:6:5 grid, from its 5-, 6- and 5-bit parts, opaque.
Rgba Grid565(unsigned r, unsigned g, unsigned b) {
  // Repeating the high bits makes the largest part reach 255: 31 gives 248 | 7. One step up from
  // 16 to 17 in red moves the result from 132 to 140.
  return {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255};
}

// Equal to what DXT1 decodes for index 3 in the 3-colour mode, so pictures using it can be
// compared whole.
constexpr Rgba kClear = {0, 0, 0, 0};

// A picture whose pixel i (in rows) is pixels[i % size].
Image Tiled(uint32_t width, uint32_t height, const std::vector<Rgba>& pixels) {
  // `pixels` must not be empty. If the width is not a multiple of its size, the pattern shifts
  // from row to row: seven pixels on a width of 8 move by one place, so the blocks get different
  // arrangements.
  Image image(width, height);
  for (uint32_t i = 0; i < width * height; ++i) image.Set(i % width, i / width, pixels[i % pixels.size()]);
  return image;
}

TEST(DXT, TwoGridColoursAndTransparencyComeBackExactly) {
  // Each case below uses just two of these colours, so both can be end points and nothing has to
  // be interpolated. Olive and nearOlive are one grid step apart in red and green, which leaves
  // the end points very close without being equal.
  const Rgba red = Grid565(31, 0, 0), blue = Grid565(0, 0, 31), olive = Grid565(16, 32, 2),
             nearOlive = Grid565(17, 33, 2), violet = Grid565(1, 1, 30), white = Grid565(31, 63, 31);
  struct Case {
    const char* name;
    uint32_t width, height;
    std::vector<Rgba> pixels;
  };
  const Case cases[] = {
      {"far apart, checkered", 4, 4, {red, kClear, blue, kClear, kClear, red, kClear, blue}},
      {"one transparent pixel", 4, 4, {olive, violet, violet, violet, violet, violet, violet, kClear}},
      {"neighbours on the grid", 4, 4, {olive, nearOlive, kClear, nearOlive, nearOlive, olive, olive, kClear}},
      {"one of each and the rest transparent",
       4,
       4,
       {white, kClear, kClear, kClear, kClear, kClear, kClear, kClear, kClear, kClear, kClear, kClear, kClear, kClear,
        kClear, violet}},
      {"partial block at the edge", 6, 3, {olive, kClear, violet, olive, violet}},
      {"several blocks", 8, 8, {nearOlive, red, kClear, red, kClear, nearOlive, red}},
  };
  for (const Case& c : cases) {
    const Image image = Tiled(c.width, c.height, c.pixels);
    const auto blocks = DXT::Compress(image, PixelFormat::DXT1);
    EXPECT_EQ(DXT::Decompress(blocks, c.width, c.height, PixelFormat::DXT1), image) << c.name;
  }
}

// Squared colour error over a block's opaque source pixels; the decoded block must be
// transparent exactly where the source has alpha below 128.
uint64_t OpaqueBlockError(const Image& decoded, const Image& source, uint32_t bx, uint32_t by) {
  uint64_t sum = 0;
  // The limits cut the block off at the picture's edge, so partial blocks count only their real
  // pixels.
  for (uint32_t y = by; y < std::min(by + 4, source.Height()); ++y) {
    for (uint32_t x = bx; x < std::min(bx + 4, source.Width()); ++x) {
      const auto p = decoded.At(x, y), q = source.At(x, y);
      const bool opaque = q[3] >= 128;
      // EXPECT is needed here because an ASSERT can only be used in a function returning void.
      EXPECT_EQ(p[3], opaque ? 255 : 0) << x << "," << y;
      // Whatever colour the source has under a transparent pixel does not count as error.
      if (!opaque) continue;
      for (int c = 0; c < 3; ++c) sum += uint64_t((int(p[c]) - int(q[c])) * (int(p[c]) - int(q[c])));
    }
  }
  return sum;
}

TEST(DXT, TransparentBlocksAreNeverWorseThanLibsquishAlone) {
  Image holes = Testing::SmoothGradient(64, 64);
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      // Alpha 40 makes these pixels transparent. Their strong colour differs from the gradient, so
      // an encoder that let them into the fit would spoil the opaque pixels around them.
      if ((x * 7 + y * 3) % 5 == 0) holes.Set(x, y, {90, 20, 200, 40});
    }
  }
  enum Expect { Exact, Better };
  struct Case {
    const char* name;
    Image picture;
    // Exact: every opaque pixel comes back as it was; Better: less error in all than libsquish.
    Expect expect;
  };
  // The colour off the grid can be met exactly because red 103 is halfway between the 5-bit levels
  // 99 and 107, while green 101 and blue 99 are levels themselves. The all-transparent case has no
  // opaque pixels, so its error is zero once the alphas are right.
  const Case cases[] = {
      {"one grid colour and transparency", Tiled(16, 12, {Grid565(20, 40, 10), kClear, kClear}), Exact},
      // The midpoint of two grid colours reaches it.
      {"one colour off the grid and transparency", Tiled(16, 12, {{103, 101, 99, 255}, {1, 2, 3, 100}}), Exact},
      {"all transparent", Tiled(16, 12, {{10, 200, 30, 0}, {250, 250, 250, 127}}), Exact},
      {"gradient with holes", holes, Better},
      {"soft alpha ring and hard stripes", Testing::AlphaShapes(64, 64), Better},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t width = c.picture.Width(), height = c.picture.Height();
    const Image ours = DXT::Decompress(DXT::Compress(c.picture, PixelFormat::DXT1), width, height, PixelFormat::DXT1);
    const Image squishOnly = SquishDecoded(c.picture, PixelFormat::DXT1, squish::kColourClusterFit);
    uint64_t total = 0, squishTotal = 0;
    for (uint32_t by = 0; by < height; by += 4) {
      for (uint32_t bx = 0; bx < width; bx += 4) {
        const uint64_t error = OpaqueBlockError(ours, c.picture, bx, by);
        const uint64_t squishError = OpaqueBlockError(squishOnly, c.picture, bx, by);
        // No block may be worse, even where the picture as a whole is better.
        ASSERT_LE(error, squishError) << bx << "," << by;
        total += error;
        squishTotal += squishError;
      }
    }
    if (c.expect == Exact) {
      EXPECT_EQ(total, 0u);
    } else {
      // Being equal in every block would pass the check above, so this asks for a real gain
      // somewhere in the picture.
      EXPECT_LT(total, squishTotal);
    }
  }
}

TEST(DXT, TheResultDoesNotDependOnTheThreadCount) {
  // The heights give 130, 64 and 75 rows of blocks, so the rows do not always divide evenly by 3
  // or 8.
  const Image pictures[] = {Testing::Noise(64, 520), Testing::SmoothGradient(128, 256), Testing::AlphaShapes(36, 300)};
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    for (const Image& picture : pictures) {
      const auto single = DXT::Compress(picture, format, DXT::Fit::Cluster, 1);
      EXPECT_EQ(DXT::Compress(picture, format, DXT::Fit::Cluster, 3), single) << PixelFormatName(format);
      EXPECT_EQ(DXT::Compress(picture, format, DXT::Fit::Cluster, 8), single) << PixelFormatName(format);
      // This also pins the defaults: leaving out the fit and the thread count must give the
      // cluster fit's blocks.
      EXPECT_EQ(DXT::Compress(picture, format), single) << PixelFormatName(format);
    }
  }
}

// Random bytes make every kind of block: both DXT1 modes, all index patterns, any DXT3 alpha.
std::vector<uint8_t> RandomBlocks(uint32_t width, uint32_t height, PixelFormat format, uint32_t seed) {
  std::vector<uint8_t> blocks(DXT::CompressedSize(width, height, format));
  // The seed fixes the whole sequence, since the standard defines what mt19937 produces, so a
  // failing case can be repeated.
  std::mt19937 random(seed);
  for (uint8_t& b : blocks) b = static_cast<uint8_t>(random());
  return blocks;
}

struct Size {
  uint32_t width, height;
};
// Odd sizes with partial blocks on both edges, a single pixel, and sizes large enough to be
// shared out over threads.
constexpr Size kSizes[] = {{1, 1}, {5, 3}, {256, 256}, {1024, 64}, {3, 1030}, {1022, 1026}};

TEST(DXT, DecodesTheSamePixelsAsLibsquishOnAnyNumberOfThreads) {
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    for (const Size size : kSizes) {
      // The seed comes from the size, so the sizes get different data: 1 x 1 uses 7920 and 5 x 3
      // uses 39598.
      const auto blocks = RandomBlocks(size.width, size.height, format, size.width * 7919 + size.height);
      Image reference(size.width, size.height);
      squish::DecompressImage(reference.Pixels().data(), static_cast<int>(size.width), static_cast<int>(size.height),
                              blocks.data(), format == PixelFormat::DXT1 ? squish::kDxt1 : squish::kDxt3);
      for (unsigned threads : {0u, 1u, 3u}) {
        // The match is exact, so interpolated palette colours must be rounded just as libsquish
        // rounds them.
        EXPECT_EQ(DXT::Decompress(blocks, size.width, size.height, format, threads), reference)
            << PixelFormatName(format) << " " << size.width << " x " << size.height << ", threads " << threads;
      }
    }
  }
}

TEST(DXT, EncodesTheSameBlocksOnAnyNumberOfThreads) {
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    for (const Size size : kSizes) {
      // Of the sizes above only 1022 x 1026, over a million pixels, is left out. The product is
      // taken in 64 bits so that it cannot wrap for larger sizes.
      if (uint64_t{size.width} * size.height > 300000) continue;  // encoding is slow; the smaller ones show it
      const Image picture = Testing::AlphaShapes(size.width, size.height);
      const auto single = DXT::Compress(picture, format, DXT::Fit::Cluster, 1);
      for (unsigned threads : {0u, 5u}) {
        EXPECT_EQ(DXT::Compress(picture, format, DXT::Fit::Cluster, threads), single)
            << PixelFormatName(format) << " " << size.width << " x " << size.height << ", threads " << threads;
      }
    }
  }
}

TEST(DXT, RefusesOtherFormatsAndWrongSizes) {
  EXPECT_THROW(DXT::Compress(Image(4, 4), PixelFormat::A8R8G8B8), Error);
  // An 8 x 4 picture needs two DXT1 blocks, 16 bytes, but gets 8, so the size must be refused
  // before any block is read past the end.
  EXPECT_THROW(DXT::Decompress(std::vector<uint8_t>(8), 8, 4, PixelFormat::DXT1), Error);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
