#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/TextureFileType.h"
#include "myrel/graphics/gfx/FloatImage.h"
#include "myrel/graphics/gfx/Image.h"
#include "myrel/graphics/gfx/PixelFormat.h"

namespace Myrel::ContentManagement::gfx {

// The image file types are the public TextureFileType, under the name this layer gives them.
using ImageFileFormat = TextureFileType;

// What a file holds, as found by reading it.
struct MYREL_CM_API ImageInfo {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t MipLevels = 1;
  // The layout of the file's pixels where it has one of ours (DDS); A8R8G8B8 otherwise.
  PixelFormat Format = PixelFormat::A8R8G8B8;
  ImageFileFormat FileFormat = ImageFileFormat::BMP;
};

// Reading and writing single pictures in any of the nine file types. The type of a file being
// read is found from its content, not its name: the signatures of DDS, PFM, PPM, BMP, PNG, JPG
// and HDR, then a bitmap header for DIB, and TGA (which has no signature) last.
class MYREL_CM_API ImageFile {
 public:
  static std::optional<ImageFileFormat> Detect(std::span<const uint8_t> file);

  // "bmp", "jpg", ... and back; the extension is matched without case, with or without its dot,
  // and "jpeg" is JPG.
  static std::string_view Extension(ImageFileFormat format);
  static std::optional<ImageFileFormat> FromExtension(std::string_view extension);

  // The top picture as RGBA8 (a DDS file's first level decoded; HDR and PFM clamped to 0 ... 1).
  // Raises Myrel::FormatError naming `source` for a damaged or unrecognised file.
  static Image Read(std::span<const uint8_t> file, const std::string& source, ImageInfo* info = nullptr);
  // The same as floats: HDR and PFM as stored, the others divided by 255.
  static FloatImage ReadFloat(std::span<const uint8_t> file, const std::string& source, ImageInfo* info = nullptr);

  // One picture; DDS as one A8R8G8B8 level. HDR and PFM from 8-bit pixels divided by 255.
  static std::vector<uint8_t> Write(const Image& image, ImageFileFormat format);
  // HDR and PFM keep the floats; the other types take them clamped to 8 bits.
  static std::vector<uint8_t> WriteFloat(const FloatImage& image, ImageFileFormat format);

  ImageFile() = delete;
};

}  // namespace Myrel::ContentManagement::gfx
