#pragma once

#include <cstdint>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/DeviceTypes.h"
#include "myrel/graphics/gfx/Math.h"

namespace Myrel::ContentManagement::gfx {

class Device;
class GfxTexture;

// Draws rectangles of textures into the device's back buffer, unscaled, in pixels from its
// top-left corner, between Begin and End. Uses the device's lock for each call and leaves the
// device's fixed-function states as they were.
class MYREL_CM_API Sprite {
 public:
  static constexpr uint32_t kAlphaBlend = 0x10;

  explicit Sprite(Device& device) : m_Device(device) {}

  // `flags`: kAlphaBlend blends the texels over the back buffer by their alpha; without it they
  // replace it. Raises Myrel::Error when the sprite is begun already.
  void Begin(uint32_t flags);
  // Draws `source` of the texture's top level (the whole level when null; cut to the level) with
  // its corner `center` (the origin when null) at `position` (the back buffer's origin when
  // null), each texel modulated by `color`. A null texture draws nothing. Raises Myrel::Error
  // outside Begin ... End.
  void Draw(const GfxTexture* texture, const Rect* source, const Vector3* center, const Vector3* position, Color color);
  void End();

 private:
  Device& m_Device;
  bool m_Begun = false;
  uint32_t m_Flags = 0;
};

}  // namespace Myrel::ContentManagement::gfx
