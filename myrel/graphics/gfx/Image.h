#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement::gfx {

// A picture on the CPU: 8-bit red, green, blue and alpha per pixel, rows top to bottom, no
// padding between rows. What every decoder produces and every encoder takes.
class MYREL_CM_API Image {
 public:
  // The largest side any reader accepts; a 16384 x 16384 picture already takes 1 GiB.
  static constexpr uint32_t kMaxSide = 16384;

  Image() = default;
  // Transparent black.
  Image(uint32_t width, uint32_t height);
  // Takes `rgba`, which must hold exactly width * height * 4 bytes.
  Image(uint32_t width, uint32_t height, std::vector<uint8_t> rgba);

  uint32_t Width() const { return m_Width; }
  uint32_t Height() const { return m_Height; }
  bool Empty() const { return m_Width == 0 || m_Height == 0; }
  size_t PixelCount() const { return size_t{m_Width} * m_Height; }

  std::span<uint8_t> Pixels() { return m_Pixels; }
  std::span<const uint8_t> Pixels() const { return m_Pixels; }
  std::vector<uint8_t> TakePixels() { return std::move(m_Pixels); }

  std::array<uint8_t, 4> At(uint32_t x, uint32_t y) const;
  void Set(uint32_t x, uint32_t y, std::array<uint8_t, 4> rgba);

  // True when some pixel is not fully opaque.
  bool HasTransparency() const;

  // A resampled copy (stb_image_resize: Catmull-Rom when enlarging, Mitchell when reducing,
  // edges clamped, colour weighted by alpha so that transparent pixels do not bleed).
  Image Resized(uint32_t width, uint32_t height) const;

  // Raises Myrel::Error unless both sides are 1 ... kMaxSide; `what` names the picture.
  static void CheckSize(uint64_t width, uint64_t height, const char* what);

  friend bool operator==(const Image&, const Image&) = default;

 private:
  uint32_t m_Width = 0;
  uint32_t m_Height = 0;
  std::vector<uint8_t> m_Pixels;
};

}  // namespace Myrel::ContentManagement::gfx
