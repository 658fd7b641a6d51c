#pragma once

#include <cstdint>
#include <vector>

#include "myrel/graphics/gfx/Image.h"

namespace Myrel::ContentManagement::gfx {

// Mip levels: each level half the size of the one above (rounded down, at least 1), made by
// averaging 2 x 2 blocks of the level above. A full chain ends at 1 x 1.
class MipChain {
 public:
  static uint32_t FullChainLength(uint32_t width, uint32_t height);

  // The next smaller level. Along an odd side the last row or column is left out; along a side
  // of 1 pixels are averaged in pairs along the other side only.
  static Image Downsample(const Image& level);

  // `top` followed by levels made from it, level by level; `levels` = 0 or more than a full
  // chain gives the full chain.
  static std::vector<Image> Build(Image top, uint32_t levels);

  MipChain() = delete;
};

}  // namespace Myrel::ContentManagement::gfx
