/*
 * Copies presented RGBA pixels, unscaled, into a picture whose size is checked once at
 * construction. Each call clips the destination rectangle against the picture and copies the
 * remaining block row by row, four bytes to a pixel.
 */
#include "myrel/graphics/gfx/ImageTarget.h"

#include <algorithm>
#include <cstring>

namespace Myrel::ContentManagement::gfx {

namespace {

// Lets the constructor's initializer list run the size check before the Image of that size is
// built.
Image CheckedPicture(uint32_t width, uint32_t height) {
  Image::CheckSize(width, height, "a presentation picture");
  return Image(width, height);
}

}  // namespace

ImageTarget::ImageTarget(uint32_t width, uint32_t height) : m_Picture(CheckedPicture(width, height)) {}

void ImageTarget::Receive(const Image& pixels, const Rect& destination) {
  // The smaller size wins: spare source pixels are dropped, and spare destination area stays as it
  // was.
  const int64_t width = std::min<int64_t>(destination.Width(), pixels.Width());
  const int64_t height = std::min<int64_t>(destination.Height(), pixels.Height());
  // The part of the destination that lies on the picture, and where it starts in `pixels`.
  const int64_t left = std::max<int64_t>(destination.Left, 0);
  const int64_t top = std::max<int64_t>(destination.Top, 0);
  const int64_t right = std::min<int64_t>(int64_t{destination.Left} + width, m_Picture.Width());
  const int64_t bottom = std::min<int64_t>(int64_t{destination.Top} + height, m_Picture.Height());
  // Must come before rowBytes, where a negative width would wrap to a huge size.
  if (right <= left || bottom <= top) return;
  const auto from = pixels.Pixels();
  auto to = m_Picture.Pixels();
  const size_t rowBytes = static_cast<size_t>(right - left) * 4;
  for (int64_t y = top; y < bottom; ++y) {
    // A 3 x 2 source at (-2, -1) starts at (1 * 3 + 2) * 4 = byte 20, its pixel (2, 1).
    const size_t source =
        (static_cast<size_t>(y - destination.Top) * pixels.Width() + static_cast<size_t>(left - destination.Left)) * 4;
    const size_t target = (static_cast<size_t>(y) * m_Picture.Width() + static_cast<size_t>(left)) * 4;
    std::memcpy(to.data() + target, from.data() + source, rowBytes);
  }
}

}  // namespace Myrel::ContentManagement::gfx
