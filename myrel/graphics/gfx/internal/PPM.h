#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "myrel/graphics/gfx/Image.h"

namespace Myrel::ContentManagement::gfx {

// Netpbm pixel maps. Reads binary RGB (P6), plain-text RGB (P3), binary grey (P5) and plain-text
// grey (P2), with any maximum value up to 65535 (two bytes a sample, big-endian, above 255);
// samples are scaled to 8 bits and alpha is opaque. Writes binary RGB (P6) with maximum 255;
// alpha is dropped.
class PPM {
 public:
  static bool HasSignature(std::span<const uint8_t> file);
  // Raises Myrel::FormatError naming `source` and the offset.
  static Image Read(std::span<const uint8_t> file, const std::string& source);
  static std::vector<uint8_t> Write(const Image& image);

  PPM() = delete;
};

}  // namespace Myrel::ContentManagement::gfx
