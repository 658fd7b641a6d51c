#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/DXTQuality.h"
#include "myrel/graphics/gfx/Image.h"

namespace Myrel::ContentManagement::gfx {

// The layouts a texture level can have, numbered as Direct3D 9 numbers its formats, so that a
// value stored by a caller keeps its meaning. The compressed formats are their DDS
// four-character codes. Byte order in memory of the uncompressed ones (little-endian words):
//   R8G8B8   B G R        A8R8G8B8  B G R A     X8R8G8B8  B G R x
//   A8B8G8R8 R G B A      X8B8G8R8  R G B x     (x: written as 255, ignored when read)
enum class PixelFormat : uint32_t {
  Unknown = 0,
  R8G8B8 = 20,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  A8B8G8R8 = 32,
  X8B8G8R8 = 33,
  DXT1 = 0x31545844,
  DXT3 = 0x33545844,
};

MYREL_CM_API bool IsSupported(PixelFormat format);
MYREL_CM_API bool IsCompressed(PixelFormat format);
MYREL_CM_API bool HasAlpha(PixelFormat format);
// "DXT1", "A8R8G8B8", ... or the number for formats we do not know.
MYREL_CM_API std::string PixelFormatName(PixelFormat format);

// Bytes of one level of width x height: whole 4 x 4 blocks for the compressed formats (a level
// smaller than a block still takes one), rows without padding for the others.
MYREL_CM_API size_t LevelByteSize(PixelFormat format, uint32_t width, uint32_t height);

// One level's bytes to and from RGBA8, the DXT formats encoded at `quality`. Raises Myrel::Error
// for a format that is not supported or bytes of the wrong size.
MYREL_CM_API Image DecodeLevel(PixelFormat format, std::span<const uint8_t> bytes, uint32_t width, uint32_t height);
MYREL_CM_API std::vector<uint8_t> EncodeLevel(PixelFormat format, const Image& image,
                                              DXTQuality quality = DXTQuality::Normal);

}  // namespace Myrel::ContentManagement::gfx
