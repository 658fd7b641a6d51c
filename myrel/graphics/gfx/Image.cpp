/*
 * Holds the pixel storage of an 8-bit RGBA picture and the operations that need more than a line.
 * Pixel (x, y) starts at byte (y * width + x) * 4, and both constructors set up a buffer of
 * exactly that layout, on which the accessors and the resampler rely.
 */
#include "myrel/graphics/gfx/Image.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <string>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {

// Widening the first factor makes the whole product 64-bit on 64-bit targets; in 32 bits, 32768 x
// 32768 x 4 would wrap to 0.
Image::Image(uint32_t width, uint32_t height)
    : m_Width(width), m_Height(height), m_Pixels(size_t{width} * height * 4, 0) {}

Image::Image(uint32_t width, uint32_t height, std::vector<uint8_t> rgba)
    : m_Width(width), m_Height(height), m_Pixels(std::move(rgba)) {
  if (m_Pixels.size() != size_t{width} * height * 4) {
    throw Error("image of " + std::to_string(width) + " x " + std::to_string(height) + " needs " +
                std::to_string(size_t{width} * height * 4) + " bytes of pixels, not " +
                std::to_string(m_Pixels.size()));
  }
}

std::array<uint8_t, 4> Image::At(uint32_t x, uint32_t y) const {
  // Checking the first byte covers the other three, as the buffer holds whole pixels. Callers must
  // keep x below the width: a larger x lands in a later row.
  const uint8_t* p = &m_Pixels.at((size_t{y} * m_Width + x) * 4);
  return {p[0], p[1], p[2], p[3]};
}

void Image::Set(uint32_t x, uint32_t y, std::array<uint8_t, 4> rgba) {
  uint8_t* p = &m_Pixels.at((size_t{y} * m_Width + x) * 4);
  std::copy(rgba.begin(), rgba.end(), p);
}

bool Image::HasTransparency() const {
  for (size_t i = 3; i < m_Pixels.size(); i += 4) {
    if (m_Pixels[i] != 255) return true;
  }
  return false;
}

Image Image::Resized(uint32_t width, uint32_t height) const {
  // The size is checked first, so asking for 0 x 0 raises even when the image is itself empty.
  CheckSize(width, height, "resampled image");
  if (width == m_Width && height == m_Height) return *this;
  if (Empty()) throw Error("cannot resample an empty image");
  Image out(width, height);
  // The zero strides mean rows without padding; 4 and 3 are the channel count and the position of
  // alpha. The linear colour space filters the bytes as they are, without an sRGB conversion.
  const int ok =
      stbir_resize_uint8_generic(m_Pixels.data(), static_cast<int>(m_Width), static_cast<int>(m_Height), 0,
                                 out.m_Pixels.data(), static_cast<int>(width), static_cast<int>(height), 0, 4, 3, 0,
                                 STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr);
  if (!ok) throw Error("resampling to " + std::to_string(width) + " x " + std::to_string(height) + " failed");
  return out;
}

void Image::CheckSize(uint64_t width, uint64_t height, const char* what) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    throw Error(std::string(what) + " of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels is outside 1 ... " + std::to_string(kMaxSide) + " on a side");
  }
}

}  // namespace Myrel::ContentManagement::gfx
