#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "myrel/graphics/TextureFileType.h"
#include "myrel/graphics/gfx/FloatImage.h"
#include "myrel/graphics/gfx/Image.h"

namespace Myrel::ContentManagement::gfx {

// The image files that stb reads and writes: BMP, JPG, TGA, PNG and HDR (and, for reading, the
// other formats stb_image knows, such as GIF and PSD); PNG files are written by PngWriter.
// Writing another TextureFileType raises Myrel::Error.
class StbImage {
 public:
  // Decoded to RGBA8 (an HDR file with stb's display gamma: use ReadFloat for linear values). Raises Myrel::FormatError
  // naming `source` when stb cannot decode the bytes or the picture is larger than Image::kMaxSide.
  static Image Read(std::span<const uint8_t> file, const std::string& source);
  // An HDR file as its floats; any other file as its bytes divided by 255.
  static FloatImage ReadFloat(std::span<const uint8_t> file, const std::string& source);

  // BMP, TGA and PNG keep alpha only when some pixel is not opaque; JPG and HDR have none.
  static std::vector<uint8_t> Write(const Image& image, TextureFileType type);
  // HDR from the floats themselves; the other types from the floats clamped to 8 bits.
  static std::vector<uint8_t> WriteFloat(const FloatImage& image, TextureFileType type);

  static bool IsHDR(std::span<const uint8_t> file);

  StbImage() = delete;
};

}  // namespace Myrel::ContentManagement::gfx
