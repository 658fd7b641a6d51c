#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Myrel::ContentManagement::gfx {

// PNG files of 8-bit samples: 1 channel as gray, 2 as gray and alpha, 3 as RGB, 4 as RGBA, the
// rows packed one after the other. Rows are Paeth-filtered, and the whole picture is one zlib
// stream over IDAT chunks. Large pictures are compressed in bands of rows on several threads; the
// bytes written do not depend on the number of threads.
class PngWriter {
 public:
  // The deflate level of files written: as fast as level 1 and smaller on our textures; level 6
  // makes large ones a quarter of the size for half as much time again.
  static constexpr int kLevel = 3;

  // Raises Myrel::Error when the sides or the channel count are out of range or `pixels` holds
  // fewer than width * height * channels bytes. `threads` 0 takes one per processor.
  static std::vector<uint8_t> Write(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, uint32_t channels,
                                    int level = kLevel, unsigned threads = 0);

  PngWriter() = delete;
};

}  // namespace Myrel::ContentManagement::gfx
