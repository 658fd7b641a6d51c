/*
 * Makes mip levels on the CPU: Build cuts the requested count to the full chain, then downsamples
 * the last level made until the count is reached.
 */
#include "myrel/graphics/gfx/internal/MipChain.h"

#include <algorithm>

namespace Myrel::ContentManagement::gfx {

uint32_t MipChain::FullChainLength(uint32_t width, uint32_t height) {
  uint32_t side = std::max(width, height);
  // Counts the halvings of the longer side: 5 x 3 goes 5, 2, 1, so 3 levels.
  uint32_t levels = 1;
  while (side > 1) {
    side >>= 1;
    ++levels;
  }
  return levels;
}

Image MipChain::Downsample(const Image& level) {
  const uint32_t width = std::max(1u, level.Width() / 2);
  const uint32_t height = std::max(1u, level.Height() / 2);
  Image out(width, height);
  const auto in = level.Pixels();
  auto pixels = out.Pixels();
  const size_t stride = size_t{level.Width()} * 4;
  for (uint32_t y = 0; y < height; ++y) {
    // The clamp acts only on a side of 1, where both indices become 0; otherwise 2 * y + 1 never
    // passes the last row.
    const size_t y0 = std::min(2 * y, level.Height() - 1);
    const size_t y1 = std::min(2 * y + 1, level.Height() - 1);
    for (uint32_t x = 0; x < width; ++x) {
      const size_t x0 = std::min(2 * x, level.Width() - 1);
      const size_t x1 = std::min(2 * x + 1, level.Width() - 1);
      for (size_t c = 0; c < 4; ++c) {
        const unsigned sum = in[y0 * stride + x0 * 4 + c] + in[y0 * stride + x1 * 4 + c] +
                             in[y1 * stride + x0 * 4 + c] + in[y1 * stride + x1 * 4 + c];
        // Adding 2 rounds to the nearest, halves upwards: a sum of 6 gives 2, and the largest,
        // 1020, gives 255.
        pixels[(size_t{y} * width + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
      }
    }
  }
  return out;
}

std::vector<Image> MipChain::Build(Image top, uint32_t levels) {
  const uint32_t full = FullChainLength(top.Width(), top.Height());
  if (levels == 0 || levels > full) levels = full;
  std::vector<Image> chain;
  chain.reserve(levels);
  chain.push_back(std::move(top));
  while (chain.size() < levels) chain.push_back(Downsample(chain.back()));
  return chain;
}

}  // namespace Myrel::ContentManagement::gfx
