#pragma once

#include <array>

#include "myrel/graphics/gfx/Device.h"

namespace Myrel::ContentManagement::gfx {

// One textured quad of a Sprite: `corners` (left, top, right, bottom) in back-buffer pixels,
// `texCoords` the same corners in the texture, drawn with the sprite's own states. The caller
// holds the device's lock.
void DrawSpriteQuad(Device::Impl& impl, const GfxTexture& texture, const std::array<float, 4>& corners,
                    const std::array<float, 4>& texCoords, Color color, bool alphaBlend);

}  // namespace Myrel::ContentManagement::gfx
