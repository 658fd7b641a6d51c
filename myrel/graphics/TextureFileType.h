#pragma once

#include <cstdint>

namespace Myrel::ContentManagement {

// The image file types a texture frame can be saved as, numbered as the original image library
// numbers them (hosts store these numbers).
enum class TextureFileType : uint32_t {
  BMP = 0,
  JPG = 1,
  TGA = 2,
  PNG = 3,
  DDS = 4,
  PPM = 5,
  DIB = 6,
  HDR = 7,
  PFM = 8,
};

}  // namespace Myrel::ContentManagement
