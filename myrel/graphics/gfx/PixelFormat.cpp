/*
 * Converts single texture levels between their stored bytes and RGBA8 images. The compressed
 * formats go to the DXT codec; the others are copied channel by channel through a ByteLayout that
 * says where each channel sits. LevelByteSize is the common measure: decoding compares the input
 * with it before reading a pixel. Formats without a layout end in an Error from LayoutOf.
 */
#include "myrel/graphics/gfx/PixelFormat.h"

#include <array>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/internal/DXT.h"

namespace Myrel::ContentManagement::gfx {

namespace {

// Where red, green, blue and alpha sit in a pixel of an uncompressed format; -1: not stored.
struct ByteLayout {
  size_t bytesPerPixel;
  std::array<int, 4> offsets;
};

// The offsets are listed in the order red, green, blue, alpha: {2, 1, 0, 3} puts red in byte 2 and
// alpha in byte 3. A new uncompressed format needs an entry here as well as in IsSupported and
// PixelFormatName.
ByteLayout LayoutOf(PixelFormat format) {
  switch (format) {
    case PixelFormat::R8G8B8:
      return {3, {2, 1, 0, -1}};
    case PixelFormat::A8R8G8B8:
      return {4, {2, 1, 0, 3}};
    case PixelFormat::X8R8G8B8:
      return {4, {2, 1, 0, -1}};
    case PixelFormat::A8B8G8R8:
      return {4, {0, 1, 2, 3}};
    case PixelFormat::X8B8G8R8:
      return {4, {0, 1, 2, -1}};
    default:
      throw Error("pixel format " + PixelFormatName(format) + " is not supported");
  }
}

// An unsupported format already throws inside LevelByteSize, so this rejects both a bad format and
// a bad size.
void CheckLevelBytes(PixelFormat format, size_t size, uint32_t width, uint32_t height) {
  const size_t expected = LevelByteSize(format, width, height);
  if (size != expected) {
    throw Error("a " + std::to_string(width) + " x " + std::to_string(height) + " " + PixelFormatName(format) +
                " level takes " + std::to_string(expected) + " bytes, not " + std::to_string(size));
  }
}

}  // namespace

bool IsSupported(PixelFormat format) {
  switch (format) {
    case PixelFormat::R8G8B8:
    case PixelFormat::A8R8G8B8:
    case PixelFormat::X8R8G8B8:
    case PixelFormat::A8B8G8R8:
    case PixelFormat::X8B8G8R8:
    case PixelFormat::DXT1:
    case PixelFormat::DXT3:
      return true;
    default:
      return false;
  }
}

bool IsCompressed(PixelFormat format) { return format == PixelFormat::DXT1 || format == PixelFormat::DXT3; }

// DXT1 counts because its blocks can mark single pixels as transparent.
bool HasAlpha(PixelFormat format) {
  return format == PixelFormat::A8R8G8B8 || format == PixelFormat::A8B8G8R8 || format == PixelFormat::DXT1 ||
         format == PixelFormat::DXT3;
}

std::string PixelFormatName(PixelFormat format) {
  switch (format) {
    case PixelFormat::Unknown:
      return "Unknown";
    case PixelFormat::R8G8B8:
      return "R8G8B8";
    case PixelFormat::A8R8G8B8:
      return "A8R8G8B8";
    case PixelFormat::X8R8G8B8:
      return "X8R8G8B8";
    case PixelFormat::A8B8G8R8:
      return "A8B8G8R8";
    case PixelFormat::X8B8G8R8:
      return "X8B8G8R8";
    case PixelFormat::DXT1:
      return "DXT1";
    case PixelFormat::DXT3:
      return "DXT3";
  }
  // Reached by values cast from a number that matches no enumerator; they are shown in decimal.
  return std::to_string(static_cast<uint32_t>(format));
}

size_t LevelByteSize(PixelFormat format, uint32_t width, uint32_t height) {
  if (IsCompressed(format)) return DXT::CompressedSize(width, height, format);
  // Widening to size_t before multiplying keeps a large level from wrapping in 32 bits, as 65536 x
  // 65536 would.
  return size_t{width} * height * LayoutOf(format).bytesPerPixel;
}

Image DecodeLevel(PixelFormat format, std::span<const uint8_t> bytes, uint32_t width, uint32_t height) {
  // This must come first: the loop below indexes `bytes` without checks of its own.
  CheckLevelBytes(format, bytes.size(), width, height);
  if (IsCompressed(format)) return DXT::Decompress(bytes, width, height, format);
  const ByteLayout layout = LayoutOf(format);
  Image image(width, height);
  auto out = image.Pixels();
  for (size_t pixel = 0, in = 0; pixel < image.PixelCount(); ++pixel, in += layout.bytesPerPixel) {
    for (size_t channel = 0; channel < 4; ++channel) {
      const int offset = layout.offsets[channel];
      // A channel that is not stored reads as 255, so formats without alpha decode as opaque.
      out[pixel * 4 + channel] = offset < 0 ? 255 : bytes[in + static_cast<size_t>(offset)];
    }
  }
  return image;
}

std::vector<uint8_t> EncodeLevel(PixelFormat format, const Image& image, DXTQuality quality) {
  if (IsCompressed(format)) return DXT::Compress(image, format, quality);
  const ByteLayout layout = LayoutOf(format);
  // Filling with 255 first gives the unused x byte its value, since the loop skips channels whose
  // offset is -1.
  std::vector<uint8_t> bytes(image.PixelCount() * layout.bytesPerPixel, 255);
  const auto in = image.Pixels();
  for (size_t pixel = 0, out = 0; pixel < image.PixelCount(); ++pixel, out += layout.bytesPerPixel) {
    for (size_t channel = 0; channel < 4; ++channel) {
      const int offset = layout.offsets[channel];
      if (offset >= 0) bytes[out + static_cast<size_t>(offset)] = in[pixel * 4 + channel];
    }
  }
  return bytes;
}

}  // namespace Myrel::ContentManagement::gfx
