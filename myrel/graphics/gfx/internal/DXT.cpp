#include "myrel/graphics/gfx/internal/DXT.h"

#include <squish.h>
#include <stb_dxt.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/internal/DXTBlockEncoder.h"

namespace Myrel::ContentManagement::gfx {

namespace {

int SquishFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat::DXT1:
      return squish::kDxt1;
    case PixelFormat::DXT3:
      return squish::kDxt3;
    default:
      throw Error("pixel format " + PixelFormatName(format) + " is not a DXT format");
  }
}

int SquishFit(DXT::Fit fit) {
  switch (fit) {
    case DXT::Fit::Range:
      return squish::kColourRangeFit;
    case DXT::Fit::Cluster:
      return squish::kColourClusterFit;
    case DXT::Fit::IterativeCluster:
      return squish::kColourIterativeClusterFit;
  }
  return squish::kColourClusterFit;
}

// The 4 x 4 block at (bx, by): the pixels inside the image and the mask of which they are, and
// all 16 with the edge pixels repeated where the block runs past the image.
struct Block {
  uint8_t rgba[64] = {};
  uint8_t padded[64] = {};
  int mask = 0;
};

Block BlockAt(const Image& image, uint32_t bx, uint32_t by) {
  Block block;
  if (bx + 4 <= image.Width() && by + 4 <= image.Height()) {
    // Inside the image: four rows of four pixels, all taking part.
    const uint8_t* pixels = image.Pixels().data();
    for (uint32_t y = 0; y < 4; ++y)
      std::copy_n(pixels + (size_t{by + y} * image.Width() + bx) * 4, 16, block.rgba + y * 16);
    std::copy_n(block.rgba, 64, block.padded);
    block.mask = 0xFFFF;
    return block;
  }
  const uint8_t* pixels = image.Pixels().data();
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t x = bx + i % 4, y = by + i / 4;
    const uint32_t cx = std::min(x, image.Width() - 1), cy = std::min(y, image.Height() - 1);
    std::copy_n(pixels + (size_t{cy} * image.Width() + cx) * 4, 4, block.padded + i * 4);
    if (x >= image.Width() || y >= image.Height()) continue;
    std::copy_n(block.padded + i * 4, 4, block.rgba + i * 4);
    block.mask |= 1 << i;
  }
  return block;
}

bool HasDxt1Transparency(const Block& block) {
  for (int i = 0; i < 16; ++i) {
    if ((block.mask & (1 << i)) && block.rgba[i * 4 + 3] < 128) return true;
  }
  return false;
}

// The block flattened to the mean colour of its pixels.
Block Flattened(const Block& block) {
  unsigned sum[3] = {0, 0, 0}, count = 0;
  for (int i = 0; i < 16; ++i) {
    if (!(block.mask & (1 << i))) continue;
    for (int c = 0; c < 3; ++c) sum[c] += block.rgba[i * 4 + c];
    ++count;
  }
  Block flat = block;
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 3; ++c) flat.rgba[i * 4 + c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
  }
  return flat;
}

// Squared colour error over the block's pixels of an 8-byte colour block, decoded as the
// colour part of `squishFormat` (DXT3 colour blocks always have four colours).
uint64_t ColourError(const Block& block, const uint8_t* colour, int squishFormat) {
  uint8_t encoded[16] = {};
  const bool dxt1 = squishFormat == squish::kDxt1;
  std::copy_n(colour, 8, encoded + (dxt1 ? 0 : 8));
  uint8_t decoded[64];
  squish::Decompress(decoded, encoded, squishFormat);
  uint64_t sum = 0;
  for (int i = 0; i < 16; ++i) {
    if (!(block.mask & (1 << i))) continue;
    for (int c = 0; c < 3; ++c) {
      const int d = int(decoded[i * 4 + c]) - int(block.rgba[i * 4 + c]);
      sum += uint64_t(d * d);
    }
  }
  return sum;
}

bool IsOpaque(const Block& block, int i) { return (block.mask & (1 << i)) && block.rgba[i * 4 + 3] >= 128; }

// Squared colour error over the opaque pixels of a DXT1 block that has transparent ones; a block
// that does not decode the block's pixels as transparent exactly where their alpha is below 128
// counts as the worst.
uint64_t TransparentBlockError(const Block& block, const uint8_t* encoded) {
  uint8_t decoded[64];
  squish::Decompress(decoded, encoded, squish::kDxt1);
  uint64_t sum = 0;
  for (int i = 0; i < 16; ++i) {
    if (!(block.mask & (1 << i))) continue;
    const bool opaque = IsOpaque(block, i);
    if ((decoded[i * 4 + 3] == 255) != opaque) return UINT64_MAX;
    if (!opaque) continue;
    for (int c = 0; c < 3; ++c) {
      const int d = int(decoded[i * 4 + c]) - int(block.rgba[i * 4 + c]);
      sum += uint64_t(d * d);
    }
  }
  return sum;
}

// The block with its opaque pixels flattened to their mean colour, the others left as they are.
Block OpaqueFlattened(const Block& block) {
  unsigned sum[3] = {0, 0, 0}, count = 0;
  for (int i = 0; i < 16; ++i) {
    if (!IsOpaque(block, i)) continue;
    for (int c = 0; c < 3; ++c) sum[c] += block.rgba[i * 4 + c];
    ++count;
  }
  Block flat = block;
  for (int i = 0; i < 16 && count > 0; ++i) {
    if (!IsOpaque(block, i)) continue;
    for (int c = 0; c < 3; ++c) flat.rgba[i * 4 + c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
  }
  return flat;
}

using Rgb = std::array<uint8_t, 3>;

// The distinct colours of the opaque pixels, or nothing when there are more than two.
std::optional<std::vector<Rgb>> TwoOrFewerOpaqueColours(const Block& block) {
  std::vector<Rgb> colours;
  for (int i = 0; i < 16; ++i) {
    if (!IsOpaque(block, i)) continue;
    const Rgb colour = {block.rgba[i * 4], block.rgba[i * 4 + 1], block.rgba[i * 4 + 2]};
    if (std::find(colours.begin(), colours.end(), colour) != colours.end()) continue;
    if (colours.size() == 2) return std::nullopt;
    colours.push_back(colour);
  }
  return colours;
}

uint16_t To565(const Rgb& colour) {
  const auto scale = [](unsigned value, unsigned levels) { return (value * levels + 127) / 255; };
  return static_cast<uint16_t>(scale(colour[0], 31) << 11 | scale(colour[1], 63) << 5 | scale(colour[2], 31));
}

Rgb From565(uint16_t packed) {
  const unsigned r = packed >> 11, g = (packed >> 5) & 0x3F, b = packed & 0x1F;
  return {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
          static_cast<uint8_t>(b << 3 | b >> 2)};
}

// A 3-colour DXT1 block (colour0 <= colour1: the two end points, their midpoint, and index 3
// transparent) whose end points are the block's two opaque colours themselves, on the 5:6:5 grid.
// Each opaque pixel takes the nearest of the three colours.
void TwoColourBlock(const Block& block, const Rgb& first, const Rgb& second, uint8_t* out) {
  const uint16_t a = To565(first), b = To565(second);
  const uint16_t colour0 = std::min(a, b), colour1 = std::max(a, b);
  const Rgb end0 = From565(colour0), end1 = From565(colour1);
  Rgb middle;
  for (int c = 0; c < 3; ++c) middle[c] = static_cast<uint8_t>((end0[c] + end1[c]) / 2);
  const Rgb palette[3] = {end0, end1, middle};
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t index = 3;
    if (IsOpaque(block, i)) {
      int bestDistance = INT_MAX;
      for (uint32_t p = 0; p < 3; ++p) {
        int distance = 0;
        for (int c = 0; c < 3; ++c) {
          const int d = int(palette[p][c]) - int(block.rgba[i * 4 + c]);
          distance += d * d;
        }
        if (distance < bestDistance) {
          bestDistance = distance;
          index = p;
        }
      }
    }
    indices |= index << (2 * i);
  }
  out[0] = static_cast<uint8_t>(colour0);
  out[1] = static_cast<uint8_t>(colour0 >> 8);
  out[2] = static_cast<uint8_t>(colour1);
  out[3] = static_cast<uint8_t>(colour1 >> 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(indices >> (8 * i));
}

// A DXT1 block with transparent pixels can only use the 3-colour mode, in which libsquish's fit
// has the fewest colours to work with and most often misses. Besides its block, a range fit (end
// points from the extremes of the opaque pixels), the opaque pixels flattened to their mean
// colour, and, when the opaque pixels have just two colours, those two as the end points are
// tried; the block closest to the opaque pixels is kept. Every candidate keeps the transparent
// pixels transparent.
void ImproveTransparentBlock(const Block& block, uint8_t* out) {
  uint64_t bestError = TransparentBlockError(block, out);
  if (bestError == 0) return;
  auto consider = [&](const uint8_t* candidate) {
    const uint64_t error = TransparentBlockError(block, candidate);
    if (error < bestError) {
      bestError = error;
      std::copy_n(candidate, 8, out);
    }
  };
  uint8_t candidate[8];
  squish::CompressMasked(block.rgba, block.mask, candidate, squish::kDxt1 | squish::kColourRangeFit);
  consider(candidate);
  const Block flattened = OpaqueFlattened(block);
  squish::CompressMasked(flattened.rgba, flattened.mask, candidate, squish::kDxt1 | squish::kColourClusterFit);
  consider(candidate);
  const auto colours = TwoOrFewerOpaqueColours(block);
  if (colours && colours->size() == 2) {
    TwoColourBlock(block, (*colours)[0], (*colours)[1], candidate);
    consider(candidate);
  }
}

// libsquish's cluster fit orders the pixels along one axis and fits end points to the clusters;
// it is held to the 5:6:5 grid of its end points where a block is nearly flat (smooth gradients,
// soft shading) and misses some blocks of a few strong colours. Two more candidates are tried
// for each block's colours: the block flattened to its mean colour (libsquish's single-colour
// fit reaches colours between the grid points through the interpolated ones), and stb_dxt's
// high-quality block; the colour block closest to the real pixels is kept. Blocks with DXT1
// transparency have candidates of their own, which keep the transparent pixels.
void CompressBlock(const Block& block, int flags, uint8_t* out) {
  const int squishFormat = flags & (squish::kDxt1 | squish::kDxt3);
  const bool dxt1 = squishFormat == squish::kDxt1;
  squish::CompressMasked(block.rgba, block.mask, out, flags);
  if (dxt1 && HasDxt1Transparency(block)) {
    ImproveTransparentBlock(block, out);
    return;
  }
  uint8_t* best = out + (dxt1 ? 0 : 8);
  uint64_t bestError = ColourError(block, best, squishFormat);
  if (bestError == 0) return;

  uint8_t flat[16];
  const Block flattened = Flattened(block);
  squish::CompressMasked(flattened.rgba, flattened.mask, flat, squishFormat | squish::kColourClusterFit);
  uint8_t stb[8];
  stb_compress_dxt_block(stb, block.padded, 0, STB_DXT_HIGHQUAL);
  for (const uint8_t* candidate :
       {static_cast<const uint8_t*>(flat + (dxt1 ? 0 : 8)), static_cast<const uint8_t*>(stb)}) {
    const uint64_t error = ColourError(block, candidate, squishFormat);
    if (error < bestError) {
      bestError = error;
      std::copy_n(candidate, 8, best);
    }
  }
}

// Decodes block rows [first, end) into the image; pixels of the last blocks beyond the image's
// edge are dropped. The same pixels as squish::DecompressImage, which would start libsquish's
// OpenMP team (whose threads then spin for a while after every call, however small the image).
void DecompressRows(std::span<const uint8_t> blocks, int squishFormat, uint32_t first, uint32_t end, Image& image) {
  const size_t blockSize = squishFormat == squish::kDxt1 ? 8 : 16;
  const uint32_t width = image.Width(), height = image.Height();
  const size_t blocksAcross = (size_t{width} + 3) / 4;
  uint8_t* pixels = image.Pixels().data();
  for (uint32_t row = first; row < end; ++row) {
    const uint32_t y0 = row * 4;
    const uint32_t rows = std::min(4u, height - y0);
    for (size_t column = 0; column < blocksAcross; ++column) {
      uint8_t rgba[64];
      squish::Decompress(rgba, blocks.data() + (row * blocksAcross + column) * blockSize, squishFormat);
      const uint32_t x0 = static_cast<uint32_t>(column * 4);
      const uint32_t columns = std::min(4u, width - x0);
      for (uint32_t y = 0; y < rows; ++y) {
        std::copy_n(rgba + y * 16, columns * 4, pixels + (size_t{y0 + y} * width + x0) * 4);
      }
    }
  }
}

// Each block depends on its own pixels alone, so the block rows can be shared out in any way.
// A thread is started only for a share of blocks that takes about a millisecond on one thread,
// far more than starting it: encoding a block takes some microseconds at the best and normal
// qualities, some tenths of one at the fast quality, decoding one some tens of nanoseconds (see
// the thread benchmarks of bench_textures and bench_dxt), so small images (tiles, the small mip
// levels; up to 64 x 64 pixels to encode at the best quality, 128 x 64 at normal, 256 x 256 at
// fast, and 512 x 512 to decode) run on the calling thread alone. Threads are joined at the end;
// none is left waiting.
size_t BlocksPerEncodingThread(DXTQuality quality) {
  switch (quality) {
    case DXTQuality::Fast:
      return 4096;
    case DXTQuality::Normal:
      return 512;
    case DXTQuality::Best:
      break;
  }
  return 256;
}
constexpr size_t kBlocksPerDecodingThread = 16384;

// Asked once: glibc reads it from /sys on every call, which costs more than decoding a tile.
unsigned Processors() {
  static const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  return processors;
}

template <typename Work>
void ShareBlockRows(uint32_t blockRows, size_t blocksAcross, size_t blocksPerThread, unsigned requested, Work work) {
  const size_t worth = std::min<size_t>(blockRows, blockRows * blocksAcross / blocksPerThread);
  const unsigned workers =
      static_cast<unsigned>(std::clamp<size_t>(worth, 1, requested != 0 ? requested : Processors()));
  if (workers == 1) {
    work(0u, blockRows);
    return;
  }
  std::vector<std::jthread> pool;
  pool.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) {
    const auto first = static_cast<uint32_t>(uint64_t{blockRows} * i / workers);
    const auto end = static_cast<uint32_t>(uint64_t{blockRows} * (i + 1) / workers);
    pool.emplace_back([&work, first, end] { work(first, end); });
  }
  pool.clear();  // joins
}

// A block at the fast or normal quality: our own colour encoder, and DXT3's alpha.
void CompressBlockOurselves(const Block& block, bool dxt1, DXTBlockEncoder::Effort effort, uint8_t* out) {
  if (!dxt1) DXTBlockEncoder::EncodeExplicitAlpha(block.rgba, block.mask, out);
  DXTBlockEncoder::EncodeColour(block.rgba, block.mask, dxt1, effort, out + (dxt1 ? 0 : 8));
}

// Block rows [first, end) of the image.
void CompressRows(const Image& image, int flags, DXTQuality quality, uint32_t first, uint32_t end, uint8_t* blocks) {
  const bool dxt1 = (flags & squish::kDxt1) != 0;
  const size_t blockSize = dxt1 ? 8 : 16;
  const size_t blocksAcross = (size_t{image.Width()} + 3) / 4;
  const auto effort = quality == DXTQuality::Fast ? DXTBlockEncoder::Effort::Fast : DXTBlockEncoder::Effort::Normal;
  for (uint32_t row = first; row < end; ++row) {
    for (size_t column = 0; column < blocksAcross; ++column) {
      const Block block = BlockAt(image, static_cast<uint32_t>(column * 4), row * 4);
      uint8_t* out = blocks + (row * blocksAcross + column) * blockSize;
      if (quality == DXTQuality::Best) {
        CompressBlock(block, flags, out);
      } else {
        CompressBlockOurselves(block, dxt1, effort, out);
      }
    }
  }
}

// The blocks of the image at `quality`; `fit` is libsquish's at the best quality.
std::vector<uint8_t> CompressImage(const Image& image, PixelFormat format, DXTQuality quality, DXT::Fit fit,
                                   unsigned threads) {
  std::vector<uint8_t> blocks(DXT::CompressedSize(image.Width(), image.Height(), format));
  if (blocks.empty()) return blocks;
  const int flags = SquishFormat(format) | SquishFit(fit);
  const uint32_t blockRows = (image.Height() + 3) / 4;
  const size_t blocksAcross = (size_t{image.Width()} + 3) / 4;
  ShareBlockRows(blockRows, blocksAcross, BlocksPerEncodingThread(quality), threads,
                 [&](uint32_t first, uint32_t end) { CompressRows(image, flags, quality, first, end, blocks.data()); });
  return blocks;
}

}  // namespace

size_t DXT::BlockSize(PixelFormat format) { return SquishFormat(format) == squish::kDxt1 ? 8 : 16; }

size_t DXT::CompressedSize(uint32_t width, uint32_t height, PixelFormat format) {
  const size_t blocksAcross = width == 0 ? 0 : (size_t{width} + 3) / 4;
  const size_t blocksDown = height == 0 ? 0 : (size_t{height} + 3) / 4;
  return blocksAcross * blocksDown * BlockSize(format);
}

std::vector<uint8_t> DXT::Compress(const Image& image, PixelFormat format, Fit fit, unsigned threads) {
  return CompressImage(image, format, DXTQuality::Best, fit, threads);
}

std::vector<uint8_t> DXT::Compress(const Image& image, PixelFormat format, DXTQuality quality, unsigned threads) {
  return CompressImage(image, format, quality, Fit::Cluster, threads);
}

Image DXT::Decompress(std::span<const uint8_t> blocks, uint32_t width, uint32_t height, PixelFormat format,
                      unsigned threads) {
  const size_t expected = CompressedSize(width, height, format);
  if (blocks.size() != expected) {
    throw Error("a " + std::to_string(width) + " x " + std::to_string(height) + " " + PixelFormatName(format) +
                " level takes " + std::to_string(expected) + " bytes, not " + std::to_string(blocks.size()));
  }
  Image image(width, height);
  if (expected == 0) return image;
  const int squishFormat = SquishFormat(format);
  const uint32_t blockRows = (height + 3) / 4;
  const size_t blocksAcross = (size_t{width} + 3) / 4;
  ShareBlockRows(blockRows, blocksAcross, kBlocksPerDecodingThread, threads,
                 [&](uint32_t first, uint32_t end) { DecompressRows(blocks, squishFormat, first, end, image); });
  return image;
}

}  // namespace Myrel::ContentManagement::gfx
