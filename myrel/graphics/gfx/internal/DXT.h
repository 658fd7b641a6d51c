#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "myrel/graphics/gfx/DXTQuality.h"
#include "myrel/graphics/gfx/Image.h"
#include "myrel/graphics/gfx/PixelFormat.h"

namespace Myrel::ContentManagement::gfx {

// DXT1 and DXT3 block compression: at the best quality through libsquish, with stb_dxt as a second opinion; at the
// fast and normal qualities by an encoder of our own (DXTBlockEncoder). A level is a grid of 4 x 4
// blocks in rows, 8 bytes a block for DXT1 and 16 for DXT3; pixels beyond the picture's edge in the last blocks do not
// take part in the fit. In DXT1, pixels with alpha below 128 become transparent black and the others opaque; DXT3 keeps
// 4 bits of alpha per pixel.
class DXT {
 public:
  // How hard libsquish searches the colour end points: range fit is fast and rough, cluster fit
  // is the default, iterative cluster fit is slower and gains little. Whatever the fit, more
  // candidates are tried for each block's colours (the block's mean colour, and stb_dxt's
  // high-quality block; for DXT1 blocks with transparent pixels a range fit, the mean of the
  // opaque pixels, and their two colours when they have just two), and the one closest to the
  // pixels is kept.
  enum class Fit { Range, Cluster, IterativeCluster };

  static size_t BlockSize(PixelFormat format);
  static size_t CompressedSize(uint32_t width, uint32_t height, PixelFormat format);

  // Both directions work block by block on the calling thread, and share large images out over
  // `threads` threads (0: up to one per processor) by rows of blocks; an image that takes less
  // than about a millisecond on one thread (up to 512 x 512 pixels to decode; to encode, 64 x 64
  // at the best quality, 128 x 64 at normal and 256 x 256 at fast) never starts one. Every block
  // is decided on its own bytes, so the result is the same for any number of threads. Neither
  // direction calls libsquish's whole-image functions, whose OpenMP threads would keep spinning
  // after each call. Safe to call from several threads at once.

  // The best quality, with libsquish's fit `fit` (what texture assets were encoded with before
  // there was a choice, byte for byte).
  static std::vector<uint8_t> Compress(const Image& image, PixelFormat format, Fit fit = Fit::Cluster,
                                       unsigned threads = 0);
  // At `quality`; Best is the cluster fit above.
  static std::vector<uint8_t> Compress(const Image& image, PixelFormat format, DXTQuality quality,
                                       unsigned threads = 0);
  // `blocks` must hold exactly CompressedSize(width, height, format) bytes. The pixels are those
  // of squish::DecompressImage.
  static Image Decompress(std::span<const uint8_t> blocks, uint32_t width, uint32_t height, PixelFormat format,
                          unsigned threads = 0);

  DXT() = delete;
};

}  // namespace Myrel::ContentManagement::gfx
