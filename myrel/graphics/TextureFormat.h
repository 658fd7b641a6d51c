#pragma once

#include <cstdint>

namespace Myrel::ContentManagement {

// The block compressions a texture entry holds, numbered by their DDS four-character codes
// ("DXT1", "DXT3"), which are also the graphics API's pixel format codes. `Texture::Format`
// returns TextureFormat{0} for a format code it does not name.
enum class TextureFormat : uint32_t {
  DXT1 = 0x31545844,
  DXT3 = 0x33545844,
};

}  // namespace Myrel::ContentManagement
