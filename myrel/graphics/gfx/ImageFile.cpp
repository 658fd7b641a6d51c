/*
 * Reads and writes single pictures by handing the bytes to the codec of their file type. Reading
 * starts by detecting the type from the content, then decodes to 8-bit or float pixels and, if
 * asked, fills in a description of the file. Writing takes the type from the caller and checks it
 * before anything else. The 8-bit and float routes meet by converting between the two picture
 * classes, so only PFM and HDR need float paths of their own.
 */
#include "myrel/graphics/gfx/ImageFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/internal/DDS.h"
#include "myrel/graphics/gfx/internal/DIB.h"
#include "myrel/graphics/gfx/internal/PFM.h"
#include "myrel/graphics/gfx/internal/PPM.h"
#include "myrel/graphics/gfx/internal/StbImage.h"

namespace Myrel::ContentManagement::gfx {

namespace {

// The order must follow the values of the enum: Extension indexes this table by the format, and
// FromExtension turns a position back into one.
constexpr std::array<std::string_view, 9> kExtensions = {"bmp", "jpg", "tga", "png", "dds", "ppm", "dib", "hdr", "pfm"};

bool StartsWith(std::span<const uint8_t> file, std::string_view prefix) {
  return file.size() >= prefix.size() && std::memcmp(file.data(), prefix.data(), prefix.size()) == 0;
}

// PFM is the highest value, so this keeps the lookup in kExtensions within its nine entries and
// stops unknown values from reaching the default branch of Write.
void CheckFormat(ImageFileFormat format) {
  if (static_cast<uint32_t>(format) > static_cast<uint32_t>(ImageFileFormat::PFM)) {
    throw Error("image file type " + std::to_string(static_cast<uint32_t>(format)) + " is unknown");
  }
}

ImageFileFormat DetectOrFail(std::span<const uint8_t> file, const std::string& source) {
  const auto format = ImageFile::Detect(file);
  if (!format) throw FormatError(source, 0, "not an image file of a known type");
  return *format;
}

// Fits both picture classes, since it only needs their size. These types are reported with one
// level and the default layout.
template <typename Picture>
void Describe(ImageInfo* info, const Picture& picture, ImageFileFormat format) {
  if (info) *info = ImageInfo{picture.Width(), picture.Height(), 1, PixelFormat::A8R8G8B8, format};
}

// The description covers the whole file, with its stored pixel layout and number of levels, though
// only the first level is decoded. It is filled in before decoding starts.
Image ReadDDSTop(std::span<const uint8_t> file, const std::string& source, ImageInfo* info) {
  const DDS::Surface surface = DDS::Read(file, source);
  if (info) {
    *info = ImageInfo{surface.Width, surface.Height, static_cast<uint32_t>(surface.Levels.size()), surface.Format,
                      ImageFileFormat::DDS};
  }
  return DecodeLevel(surface.Format, surface.Levels[0], surface.Width, surface.Height);
}

}  // namespace

// Goes from firm evidence to weak: signatures first, then the plausibility of a bitmap header,
// then two header bytes for TGA. Moving TGA up could let it claim files that carry a real
// signature.
std::optional<ImageFileFormat> ImageFile::Detect(std::span<const uint8_t> file) {
  if (DDS::HasSignature(file)) return ImageFileFormat::DDS;
  if (PFM::HasSignature(file)) return ImageFileFormat::PFM;
  if (PPM::HasSignature(file)) return ImageFileFormat::PPM;
  if (StartsWith(file, "BM")) return ImageFileFormat::BMP;
  if (StartsWith(file, "\x89PNG\r\n\x1a\n")) return ImageFileFormat::PNG;
  if (StartsWith(file, "\xFF\xD8\xFF")) return ImageFileFormat::JPG;
  if (StartsWith(file, "#?RADIANCE") || StartsWith(file, "#?RGBE")) return ImageFileFormat::HDR;
  if (DIB::LooksLikeDIB(file)) return ImageFileFormat::DIB;
  // TGA has no signature: a header of 18 bytes whose image type is one TGA defines.
  if (file.size() >= 18) {
    // Ordinary text fails here: in "hello" the second byte is 'e', which is 101 and far above 1.
    const uint8_t colourMapType = file[1], imageType = file[2];
    if (colourMapType <= 1 &&
        (imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 || imageType == 11)) {
      return ImageFileFormat::TGA;
    }
  }
  return std::nullopt;
}

std::string_view ImageFile::Extension(ImageFileFormat format) {
  CheckFormat(format);
  return kExtensions[static_cast<uint32_t>(format)];
}

std::optional<ImageFileFormat> ImageFile::FromExtension(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  std::string lower(extension);
  // The lambda takes unsigned char because tolower is undefined for negative values, which plain
  // char can give for non-ASCII bytes.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "jpeg") return ImageFileFormat::JPG;
  for (size_t i = 0; i < kExtensions.size(); ++i) {
    if (lower == kExtensions[i]) return static_cast<ImageFileFormat>(i);
  }
  return std::nullopt;
}

Image ImageFile::Read(std::span<const uint8_t> file, const std::string& source, ImageInfo* info) {
  const ImageFileFormat format = DetectOrFail(file, source);
  Image image;
  switch (format) {
    case ImageFileFormat::DDS:
      // Returns directly because ReadDDSTop has already filled in the description; the call to
      // Describe below would overwrite its level count and layout.
      return ReadDDSTop(file, source, info);
    case ImageFileFormat::PFM:
      image = PFM::Read(file, source).ToImage();
      break;
    case ImageFileFormat::PPM:
      image = PPM::Read(file, source);
      break;
    case ImageFileFormat::DIB:
      image = DIB::Read(file, source);
      break;
    case ImageFileFormat::HDR:
      // stb would apply a display gamma; the linear values are clamped instead.
      image = StbImage::ReadFloat(file, source).ToImage();
      break;
    default:
      image = StbImage::Read(file, source);
      break;
  }
  // Reached only after decoding succeeded, so a damaged file of these types leaves the caller's
  // description untouched.
  Describe(info, image, format);
  return image;
}

FloatImage ImageFile::ReadFloat(std::span<const uint8_t> file, const std::string& source, ImageInfo* info) {
  const ImageFileFormat format = DetectOrFail(file, source);
  if (format == ImageFileFormat::PFM || format == ImageFileFormat::HDR) {
    FloatImage image = format == ImageFileFormat::PFM ? PFM::Read(file, source) : StbImage::ReadFloat(file, source);
    Describe(info, image, format);
    return image;
  }
  // The other types hold no floats, so they are decoded to 8 bits and divided. Read also fills in
  // the description.
  return FloatImage::FromImage(Read(file, source, info));
}

std::vector<uint8_t> ImageFile::Write(const Image& image, ImageFileFormat format) {
  // The format is checked before the picture, so an unknown type is reported even for an empty
  // image.
  CheckFormat(format);
  if (image.Empty()) throw Error("cannot write an empty image");
  switch (format) {
    case ImageFileFormat::DDS:
      return DDS::Write(
          {PixelFormat::A8R8G8B8, image.Width(), image.Height(), {EncodeLevel(PixelFormat::A8R8G8B8, image)}});
    case ImageFileFormat::PPM:
      return PPM::Write(image);
    case ImageFileFormat::DIB:
      return DIB::Write(image);
    case ImageFileFormat::PFM:
      return PFM::Write(FloatImage::FromImage(image));
    default:
      return StbImage::Write(image, format);
  }
}

std::vector<uint8_t> ImageFile::WriteFloat(const FloatImage& image, ImageFileFormat format) {
  CheckFormat(format);
  if (format == ImageFileFormat::PFM) return PFM::Write(image);
  if (format == ImageFileFormat::HDR) return StbImage::WriteFloat(image, ImageFileFormat::HDR);
  // Values outside 0 ... 1 are lost here, before the encoder sees them. Write then also refuses an
  // empty picture.
  return Write(image.ToImage(), format);
}

}  // namespace Myrel::ContentManagement::gfx
