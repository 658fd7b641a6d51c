#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/Image.h"

namespace Myrel::ContentManagement::gfx {

// A picture with a 32-bit float per channel (red, green, blue, alpha), rows top to bottom: what
// the high dynamic range files (HDR, PFM) hold. 0.0 ... 1.0 is the range of an 8-bit Image.
class MYREL_CM_API FloatImage {
 public:
  FloatImage() = default;
  // Transparent black.
  FloatImage(uint32_t width, uint32_t height);
  // Takes `rgba`, which must hold exactly width * height * 4 values.
  FloatImage(uint32_t width, uint32_t height, std::vector<float> rgba);

  // Each channel divided by 255.
  static FloatImage FromImage(const Image& image);
  // Each channel clamped to 0 ... 1 and rounded to the nearest of the 256 steps; NaN becomes 0.
  Image ToImage() const;

  uint32_t Width() const { return m_Width; }
  uint32_t Height() const { return m_Height; }
  bool Empty() const { return m_Width == 0 || m_Height == 0; }

  std::span<float> Pixels() { return m_Pixels; }
  std::span<const float> Pixels() const { return m_Pixels; }

  std::array<float, 4> At(uint32_t x, uint32_t y) const;
  void Set(uint32_t x, uint32_t y, std::array<float, 4> rgba);

  friend bool operator==(const FloatImage&, const FloatImage&) = default;

 private:
  uint32_t m_Width = 0;
  uint32_t m_Height = 0;
  std::vector<float> m_Pixels;
};

}  // namespace Myrel::ContentManagement::gfx
