#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/TextureFileType.h"
#include "myrel/graphics/TextureFormat.h"
#include "myrel/graphics/TextureSubHeader.h"
#include "myrel/graphics/gfx/DeviceTypes.h"
#include "myrel/graphics/gfx/GfxTexture.h"
#include "myrel/graphics/gfx/PresentationTarget.h"

namespace Myrel::Archives {
class AssetEntry;
}

namespace Myrel::ContentManagement {

// A texture asset: one or more frames of a DXT1 or DXT3 image, each with its mip levels, as a
// texture entry stores them (see TextureSubHeader), decoded into one texture per frame.
//
// A frame whose pixels an entry does not hold (a top level larger than the bytes the sub-header
// gives a frame, a size of 0) is an empty slot: FrameTexture returns nullptr for it, Save skips
// it, and ApplyToEntry refuses to write a texture that has one.
class MYREL_CM_API Texture {
 public:
  // Decodes the entry. Raises Myrel::FormatError when the sub-header is not 34 bytes or the data
  // is shorter than its frames (checked before anything is decoded) or a packed top level is
  // damaged, and Myrel::Error for a format code other than 31, 32 and 35.
  explicit Texture(Archives::AssetEntry& entry);
  // A one-frame texture from an image file of any of the nine types, at its size rounded up to
  // powers of two, with a full mip chain in `format`, encoded at `quality`. Any other `format`
  // value keeps the file's pixels uncompressed and leaves FormatCode 0, which ApplyToEntry
  // rejects. An unreadable file raises std::system_error, a damaged one Myrel::FormatError.
  Texture(const std::string& filename, TextureFormat format, gfx::DXTQuality quality = gfx::DXTQuality::Normal);
  // The same from an image file in memory; `source` names it in errors.
  static Texture FromFileInMemory(std::span<const uint8_t> file, TextureFormat format, const std::string& source,
                                  gfx::DXTQuality quality = gfx::DXTQuality::Normal);

  Texture(Texture&&) noexcept;
  Texture& operator=(Texture&&) noexcept;
  ~Texture();

  // Appends a frame made from an image file whose size (rounded up to powers of two) is the
  // texture's, encoded at Quality(). The frame is DXT1 when FormatCode is 31; otherwise FormatCode becomes 32 (even
  // when the frame then fails) and the frame is DXT3. On failure the frames are as they were.
  void AddFrame(const std::string& filename);
  void AddFrameFromFileInMemory(std::span<const uint8_t> file, const std::string& source);

  // Writes the sub-header and the frames into the entry: one frame as an LZO chunk holding the
  // top level followed by the other levels, several frames (or none) unpacked. Levels it encodes
  // (a frame converted to the sub-header's format, mip levels made again below a replaced top
  // level) are encoded at the quality of their frame (see SetQuality). Raises
  // Myrel::Error, writing nothing, for a FormatCode other than 31 and 32 or an empty frame.
  void ApplyToEntry(Archives::AssetEntry& entry);

  // Writes frame `FrameIndex` (0 when outside 0 ... FrameCount - 1) as an image file, atomically.
  // Nothing is written for an empty slot or a texture without frames; file-system errors raise.
  void Save(const std::string& filename, TextureFileType type, int32_t FrameIndex) const;
  // The same into memory; empty for an empty slot or a texture without frames.
  std::vector<uint8_t> SaveToFileInMemory(TextureFileType type, int32_t FrameIndex) const;

  // Shows frame `FrameIndex` (0 when outside 0 ... FrameCount - 1) unscaled at the top-left of
  // `destination` in `target`, on the device of DXHandler, holding its lock throughout: the back
  // buffer is cleared to opaque magenta, the frame drawn at its origin with alpha blending, and
  // the destination-sized rectangle at the origin presented. A destination wider or taller than
  // the back buffer (1024 x 1024) is cut to it, an empty one presents nothing; where the
  // destination is larger than the frame, magenta shows, and transparent texels blend over it.
  // An empty frame slot (or a texture without frames) shows magenta only. Raises Myrel::Error
  // "no OpenGL 4.5 device: ..." when there is no device.
  void Draw(gfx::PresentationTarget& target, const gfx::Rect& destination, int32_t FrameIndex) const;

  int32_t Width() const { return m_SubHeader.Width; }
  int32_t Height() const { return m_SubHeader.Height; }
  int32_t Depth() const { return m_SubHeader.Depth; }
  int32_t FrameCount() const { return m_SubHeader.FrameCount; }
  int32_t FrameWidth() const { return m_SubHeader.FrameWidth; }
  int32_t FrameHeight() const { return m_SubHeader.FrameHeight; }
  // Values of 0 or less are ignored; others are stored in 16 bits.
  void SetFrameWidth(int32_t value);
  void SetFrameHeight(int32_t value);
  uint8_t AlphaChannels() const { return m_SubHeader.AlphaChannels; }
  void SetAlphaChannels(uint8_t value) { m_SubHeader.AlphaChannels = value; }
  // DXT1 for FormatCode 31, DXT3 for 32, TextureFormat{0} for anything else (35 included).
  TextureFormat Format() const;
  // How hard the DXT encoder works on what is encoded from now on: the quality the texture was
  // made with (Normal for one decoded from an entry) until set; setting it sets every frame's.
  gfx::DXTQuality Quality() const { return m_Quality; }
  void SetQuality(gfx::DXTQuality quality);

  // Frame 0's texture; nullptr when it is an empty slot or there are no frames. Shared: a caller
  // may keep it after this texture is gone (a frame tree holds the textures of its materials so).
  std::shared_ptr<const gfx::GfxTexture> D3DTexture() const;
  // Frame `index`'s texture, nullptr for an empty slot; std::out_of_range outside the frames.
  const gfx::GfxTexture* FrameTexture(int32_t index) const;

  const TextureSubHeader& SubHeader() const { return m_SubHeader; }

  // The size of the image a frame was made from. A texture's sides are powers of two, so an
  // image of another size is resampled when the frame is made; callers compare this with Width
  // and Height to tell their users. A frame decoded from an entry has the texture's own size.
  struct ImageSize {
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool operator==(const ImageSize&) const = default;
  };
  // std::out_of_range outside the frames.
  ImageSize SourceSize(int32_t index) const;

  // Releases every frame; may be called twice. The texture must not be used afterwards.
  void Dispose();

  // The levels the writer stores for a texture of this size and format: the top level by its
  // real block count, then as many levels as the FirstLevelSize / 4^i rule describes exactly.
  struct StoredLayout {
    uint32_t FirstLevelSize;
    uint8_t MipLevels;
  };
  static StoredLayout LayoutFor(uint32_t width, uint32_t height, uint16_t formatCode);

 private:
  Texture() = default;
  static std::vector<uint8_t> PackedFrame(const gfx::GfxTexture& frame, const TextureSubHeader& h);
  static std::vector<uint8_t> StoredLevels(const gfx::GfxTexture& frame, const TextureSubHeader& h);
  int32_t ChosenFrame(int32_t FrameIndex) const;

  TextureSubHeader m_SubHeader;
  std::vector<std::shared_ptr<gfx::GfxTexture>> m_Frames;  // nullptr: an empty slot
  std::vector<ImageSize> m_SourceSizes;                    // one per frame
  gfx::DXTQuality m_Quality = gfx::DXTQuality::Normal;
};

}  // namespace Myrel::ContentManagement
