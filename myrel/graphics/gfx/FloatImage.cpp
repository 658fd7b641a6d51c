/*
 * Holds RGBA pictures as floats and converts them to and from 8-bit images. The constructors fix
 * the buffer at four values per pixel, and both the conversions and the pixel access rely on that
 * size.
 */
#include "myrel/graphics/gfx/FloatImage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {

namespace {
uint8_t ToByte(float value) {
  // The test is negated because comparisons with NaN are false, so NaN returns here and never
  // reaches lround.
  if (!(value > 0.0f)) return 0;  // also NaN
  if (value >= 1.0f) return 255;
  // Halves round away from zero: 0.5 gives 127.5, which becomes 128.
  return static_cast<uint8_t>(std::lround(value * 255.0f));
}
}  // namespace

FloatImage::FloatImage(uint32_t width, uint32_t height)
    : m_Width(width), m_Height(height), m_Pixels(size_t{width} * height * 4, 0.0f) {}

FloatImage::FloatImage(uint32_t width, uint32_t height, std::vector<float> rgba)
    : m_Width(width), m_Height(height), m_Pixels(std::move(rgba)) {
  if (m_Pixels.size() != size_t{width} * height * 4) {
    throw Error("float image of " + std::to_string(width) + " x " + std::to_string(height) + " needs " +
                std::to_string(size_t{width} * height * 4) + " values, not " + std::to_string(m_Pixels.size()));
  }
}

FloatImage FloatImage::FromImage(const Image& image) {
  FloatImage out(image.Width(), image.Height());
  const auto in = image.Pixels();
  std::transform(in.begin(), in.end(), out.m_Pixels.begin(), [](uint8_t v) { return v / 255.0f; });
  return out;
}

Image FloatImage::ToImage() const {
  std::vector<uint8_t> bytes(m_Pixels.size());
  std::transform(m_Pixels.begin(), m_Pixels.end(), bytes.begin(), ToByte);
  return Image(m_Width, m_Height, std::move(bytes));
}

std::array<float, 4> FloatImage::At(uint32_t x, uint32_t y) const {
  // Widening y first keeps the product out of 32-bit arithmetic. The buffer size is a multiple of
  // 4, so checking the index of red covers the other three channels.
  const float* p = &m_Pixels.at((size_t{y} * m_Width + x) * 4);
  return {p[0], p[1], p[2], p[3]};
}

void FloatImage::Set(uint32_t x, uint32_t y, std::array<float, 4> rgba) {
  float* p = &m_Pixels.at((size_t{y} * m_Width + x) * 4);
  std::copy(rgba.begin(), rgba.end(), p);
}

}  // namespace Myrel::ContentManagement::gfx
