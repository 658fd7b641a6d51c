#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/Image.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "myrel/graphics/gfx/PixelFormat.h"

namespace Myrel::ContentManagement::gfx {

struct DeviceTexture;

// The size and layout of one mip level.
struct MYREL_CM_API LevelDesc {
  PixelFormat Format = PixelFormat::Unknown;
  uint32_t Width = 0;
  uint32_t Height = 0;
  size_t Size = 0;  // bytes
};

// A two-dimensional texture on the CPU: a pixel format, the size of the top level and its mip
// levels as bytes, level i being max(1, Width >> i) x max(1, Height >> i). Made from image files
// in memory and saved to them; everything a texture asset needs to decode, encode and export
// itself, without a graphics device.
class MYREL_CM_API GfxTexture {
 public:
  // How CreateFromFileInMemoryEx builds the texture; each 0 or Unknown means "as the file has it".
  struct CreateOptions {
    // 0: the file's size rounded up to a power of two; otherwise exactly this size. A texture of
    // another size than the file's is resampled from the file's top level (see Image::Resized).
    uint32_t Width = 0;
    uint32_t Height = 0;
    // 0 (or more than a full chain): the full chain down to 1 x 1.
    uint32_t MipLevels = 0;
    // Unknown: a DDS file's own format, A8R8G8B8 for every other file.
    PixelFormat Format = PixelFormat::Unknown;
    // How hard the DXT formats are encoded, here and by GenerateMipSubLevels later.
    DXTQuality Quality = DXTQuality::Normal;
  };

  GfxTexture() = default;
  // Takes the levels as they are; raises Myrel::Error unless the format is supported, the size
  // is 1 ... Image::kMaxSide on each side, there are 1 ... a full chain of levels and each level
  // has the size of its format and dimensions.
  GfxTexture(PixelFormat format, uint32_t width, uint32_t height, std::vector<std::vector<uint8_t>> levels);

  // `top` as the top level, the other levels made from it by MipChain; `mipLevels` 0 is a full
  // chain. DXT levels are encoded at `quality`.
  static GfxTexture FromImage(const Image& top, PixelFormat format, uint32_t mipLevels = 0,
                              DXTQuality quality = DXTQuality::Normal);

  // An image file of any of the nine types (found from its content) with the default options.
  static GfxTexture CreateFromFileInMemory(std::span<const uint8_t> file, const std::string& source);
  // The levels a DDS file holds are kept as they are when size and format stay (converted level
  // by level when only the format changes); the levels it lacks, and every level of the other
  // file types, are made from the level above by the 2 x 2 box filter, on decoded pixels, then
  // encoded. `info`, when given, receives what the file held. Raises Myrel::FormatError for a
  // damaged file and Myrel::Error for options that cannot be met.
  static GfxTexture CreateFromFileInMemoryEx(std::span<const uint8_t> file, const CreateOptions& options,
                                             const std::string& source, ImageInfo* info = nullptr);

  bool Empty() const { return m_Levels.empty(); }
  PixelFormat Format() const { return m_Format; }
  uint32_t Width() const { return m_Width; }
  uint32_t Height() const { return m_Height; }
  uint32_t LevelCount() const { return static_cast<uint32_t>(m_Levels.size()); }
  // The quality at which GenerateMipSubLevels encodes DXT levels: the one the texture was made
  // with (Normal for the constructor that takes levels as they are) until set.
  DXTQuality Quality() const { return m_Quality; }
  void SetQuality(DXTQuality quality) { m_Quality = quality; }

  // Raises std::out_of_range for a level the texture does not have.
  LevelDesc GetLevelDesc(uint32_t level) const;
  std::span<const uint8_t> LevelData(uint32_t level) const;
  Image LevelImage(uint32_t level) const;

  // Replaces one level's bytes, which must have the level's size. After the top level changes,
  // the levels below it are out of date until GenerateMipSubLevels.
  void SetLevelData(uint32_t level, std::vector<uint8_t> bytes);

  // Remakes the levels below the top from the top level (decoded, box-filtered level by level,
  // encoded) when the top level was replaced since they were made. Levels made at creation or
  // read from a file together with their top level are kept as they are: they already belong to
  // it, and made from the source pixels they are better than any made again from compressed ones.
  void GenerateMipSubLevels();

  // DDS: the 128-byte header, then every level, largest first, in the texture's format. Every
  // other type: the top level decoded.
  std::vector<uint8_t> SaveToFileInMemory(ImageFileFormat type) const;
  // The same, written atomically to `path`.
  void SaveToFile(const std::filesystem::path& path, ImageFileFormat type) const;

 private:
  friend class Device;
  static GfxTexture CreateLevels(std::span<const uint8_t> file, const CreateOptions& options, const std::string& source,
                                 ImageInfo* info);
  void RequireLevel(uint32_t level) const;

  PixelFormat m_Format = PixelFormat::Unknown;
  uint32_t m_Width = 0;
  uint32_t m_Height = 0;
  std::vector<std::vector<uint8_t>> m_Levels;
  bool m_SubLevelsStale = false;
  // The graphics device's copy of the levels, made when the texture is first drawn and dropped
  // when they change, so that a texture drawn again is not uploaded again.
  mutable std::shared_ptr<DeviceTexture> m_DeviceTexture;
  DXTQuality m_Quality = DXTQuality::Normal;
};

}  // namespace Myrel::ContentManagement::gfx
