#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement {

// TEXTURE_SUBHEADER: the 34 bytes a texture entry keeps as its sub-header, little-endian.
//   0 u16 Width            2 u16 Height          4 u16 Depth         6 u16 FrameWidth
//   8 u16 FrameHeight     10 u16 FrameCount     12 u16 FormatCode   14 u16 reserved
//  16 u8  AlphaChannels   17 u8  MipLevels      18 u16 reserved     20 u32 FirstLevelSize
//  24 u32 FirstLevelPackedSize                  28 u16 FormatInfo   30 u32 reserved
// FormatCode 31 is DXT1, 32 DXT3, and 35 is read as DXT3. The reserved fields are carried as read.
//
// The entry's data is FrameCount frames in a row. Level i of a frame takes
// FirstLevelSize / 4^i bytes (rounded down), a frame the sum over its MipLevels levels. A
// frame is stored either as those bytes (FirstLevelPackedSize 0) or as an LZO chunk of
// FirstLevelPackedSize bytes holding the top level, followed by the other levels as they are.
struct MYREL_CM_API TextureSubHeader {
  static constexpr size_t kSize = 34;
  static constexpr uint16_t kFormatCodeDXT1 = 31;
  static constexpr uint16_t kFormatCodeDXT3 = 32;
  static constexpr uint16_t kFormatCodeDXT3Alias = 35;
  static constexpr uint16_t kFormatInfoDXT1 = 0x0403;
  static constexpr uint16_t kFormatInfoDXT3 = 0x0802;

  TextureSubHeader() = default;
  // Raises Myrel::FormatError, naming `source`, unless `bytes` holds exactly 34 bytes.
  TextureSubHeader(std::span<const uint8_t> bytes, const std::string& source);

  std::vector<uint8_t> ToBytes() const;

  // Whether the format code is one the decoder reads (31, 32, 35), and the DDS four-character
  // code it is read as.
  bool IsDecodable() const;
  uint32_t FourCC() const;

  // Bytes of level `level` and of one whole frame by the layout rule above.
  uint64_t StoredLevelSize(uint32_t level) const;
  uint64_t FrameSize() const;
  // Bytes one frame takes in the entry's data: FrameSize, or the chunk and the lower levels.
  // Raises Myrel::FormatError (naming `source`) when a packed frame has no room for its top level.
  uint64_t StoredFrameLength(const std::string& source) const;

  // The 128-byte DDS header a frame is decoded through: the size, the format, FirstLevelSize as
  // the linear size, Depth, MipLevels, and the complex/mip-map/volume caps the game's own tools
  // write (a volume flag without the depth flag, so the image still reads as a 2-D texture).
  std::array<uint8_t, 128> DecodingDDSHeader() const;

  bool operator==(const TextureSubHeader&) const = default;

  uint16_t Width = 0;
  uint16_t Height = 0;
  uint16_t Depth = 0;
  uint16_t FrameWidth = 0;
  uint16_t FrameHeight = 0;
  uint16_t FrameCount = 0;
  uint16_t FormatCode = 0;
  uint16_t Reserved14 = 0;
  uint8_t AlphaChannels = 0;
  uint8_t MipLevels = 0;
  uint16_t Reserved18 = 0;
  uint32_t FirstLevelSize = 0;
  uint32_t FirstLevelPackedSize = 0;
  uint16_t FormatInfo = 0;
  uint32_t Reserved30 = 0;
};

}  // namespace Myrel::ContentManagement
