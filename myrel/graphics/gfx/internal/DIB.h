#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "myrel/graphics/gfx/Image.h"

namespace Myrel::ContentManagement::gfx {

// Device-independent bitmaps: the body of a BMP file without its 14-byte file header, i.e. a
// bitmap header (core 12, info 40, or the 52, 56, 108 and 124-byte versions), colour masks and
// palette where the header calls for them, then the pixel rows. Read and written as BMP is; the
// writer keeps alpha (32 bits, with masks) only when some pixel is not opaque.
class DIB {
 public:
  // True when the bytes start like a bitmap header of a known size with one plane.
  static bool LooksLikeDIB(std::span<const uint8_t> file);
  // Raises Myrel::FormatError naming `source` and the offset.
  static Image Read(std::span<const uint8_t> file, const std::string& source);
  static std::vector<uint8_t> Write(const Image& image);

  DIB() = delete;
};

}  // namespace Myrel::ContentManagement::gfx
