/*
 * Draws textured rectangles between Begin and End, which must alternate and don't nest. Begin
 * stores the flags that each later Draw reads; Draw turns a texture part and a position into
 * corners and texture coordinates, then submits the quad at once under the device lock, so End has
 * nothing to flush.
 */
#include "myrel/graphics/gfx/Sprite.h"

#include <algorithm>
#include <array>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/Device.h"
#include "myrel/graphics/gfx/GfxTexture.h"
#include "myrel/graphics/gfx/internal/SpriteQuad.h"

namespace Myrel::ContentManagement::gfx {

void Sprite::Begin(uint32_t flags) {
  if (m_Begun) throw Error("Sprite::Begin while the sprite is begun");
  m_Begun = true;
  m_Flags = flags;
}

void Sprite::Draw(const GfxTexture* texture, const Rect* source, const Vector3* center, const Vector3* position,
                  Color color) {
  if (!m_Begun) throw Error("Sprite::Draw outside Begin ... End");
  if (texture == nullptr || texture->Empty()) return;
  const auto width = static_cast<int32_t>(texture->Width());
  const auto height = static_cast<int32_t>(texture->Height());
  Rect part = source != nullptr ? *source : Rect{0, 0, width, height};
  // Limits the part to the texture; a rectangle wholly outside collapses to zero width or height.
  part = {std::clamp(part.Left, 0, width), std::clamp(part.Top, 0, height), std::clamp(part.Right, 0, width),
          std::clamp(part.Bottom, 0, height)};
  if (part.IsEmpty()) return;
  // The center is the point of the sprite that lands on the position: position 100 with center 16
  // puts the left edge at 84.
  const float x = (position != nullptr ? position->x : 0.0f) - (center != nullptr ? center->x : 0.0f);
  const float y = (position != nullptr ? position->y : 0.0f) - (center != nullptr ? center->y : 0.0f);
  const std::array<float, 4> corners{x, y, x + static_cast<float>(part.Width()), y + static_cast<float>(part.Height())};
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  // Texel edges become fractions of the whole texture: Left 16 of width 64 gives 0.25.
  const std::array<float, 4> texCoords{static_cast<float>(part.Left) / w, static_cast<float>(part.Top) / h,
                                       static_cast<float>(part.Right) / w, static_cast<float>(part.Bottom) / h};
  m_Device.Lock();
  try {
    DrawSpriteQuad(*m_Device.m_Impl, *texture, corners, texCoords, color, (m_Flags & kAlphaBlend) != 0);
  } catch (...) {
    // Releases the lock before passing the exception on, or the device would stay locked.
    m_Device.Unlock();
    throw;
  }
  m_Device.Unlock();
}

void Sprite::End() {
  if (!m_Begun) throw Error("Sprite::End without Begin");
  m_Begun = false;
}

}  // namespace Myrel::ContentManagement::gfx
