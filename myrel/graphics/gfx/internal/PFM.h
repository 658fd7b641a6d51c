#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "myrel/graphics/gfx/FloatImage.h"

namespace Myrel::ContentManagement::gfx {

// Portable float maps: "PF" (RGB) or "Pf" (grey), the width and height, a scale whose sign gives
// the byte order (negative: little-endian), then 32-bit floats in rows from the bottom up. Reads
// both kinds and either byte order; alpha is 1. Writes "PF", little-endian (scale -1.0); alpha
// is dropped.
class PFM {
 public:
  static bool HasSignature(std::span<const uint8_t> file);
  // Raises Myrel::FormatError naming `source` and the offset.
  static FloatImage Read(std::span<const uint8_t> file, const std::string& source);
  static std::vector<uint8_t> Write(const FloatImage& image);

  PFM() = delete;
};

}  // namespace Myrel::ContentManagement::gfx
