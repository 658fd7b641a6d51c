#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "myrel/graphics/gfx/PixelFormat.h"

namespace Myrel::ContentManagement::gfx {

// DirectDraw Surface files: a 128-byte header ("DDS ", a 124-byte surface description with its
// pixel format) followed by the mip levels, largest first.
//
// The reader takes DXT1 and DXT3, and uncompressed 16-, 24- and 32-bit RGB with or without
// alpha, in any channel masks (masks of a format listed in PixelFormat keep that format, others
// are converted to A8R8G8B8, or X8R8G8B8 when there is no alpha). It reads the first face of a
// cube map and the first slice of a volume; a volume flag without the depth flag, or with a depth
// of 0 or 1, is read as a plain two-dimensional surface. The pitch and linear size fields are not
// trusted: level sizes follow from the size and the format. Bytes after the last level are ignored.
//
// The writer writes the standard header: caps, height, width and pixel format always, pitch for
// uncompressed and linear size for compressed formats, mip-map count (with the complex and
// mip-map caps) when there is more than one level.
class DDS {
 public:
  static constexpr uint32_t kHeaderSize = 128;

  struct Surface {
    PixelFormat Format = PixelFormat::Unknown;
    uint32_t Width = 0;
    uint32_t Height = 0;
    // Level i is max(1, Width >> i) x max(1, Height >> i), LevelByteSize bytes.
    std::vector<std::vector<uint8_t>> Levels;
  };

  static bool HasSignature(std::span<const uint8_t> file);

  // Raises Myrel::FormatError naming `source` and the offset for a damaged, truncated or
  // unsupported file.
  static Surface Read(std::span<const uint8_t> file, const std::string& source);

  // Raises Myrel::Error for an unsupported format or levels of the wrong size.
  static std::vector<uint8_t> Write(const Surface& surface);

  DDS() = delete;
};

}  // namespace Myrel::ContentManagement::gfx
