/*
 * Converts between image files in memory and the Image and FloatImage types, mostly through stb.
 * Reading checks the declared size first, then decodes to four channels and copies the result out
 * of stb's buffer. Write and WriteFloat pass to each other the types they do not encode
 * themselves: HDR goes to WriteFloat and the rest to Write. That cannot loop, because each keeps
 * exactly what the other hands over. Encoded bytes are gathered by AppendBytes, except for PNG.
 */
#include "myrel/graphics/gfx/internal/StbImage.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <memory>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/internal/PngWriter.h"

namespace Myrel::ContentManagement::gfx {

namespace {

// On stb's scale of 1 to 100.
constexpr int kJpegQuality = 95;

// Lets a unique_ptr release stb's pixels on each way out, including a throw while they are copied.
// Taking void* makes it fit both byte and float buffers.
struct StbFree {
  void operator()(void* pixels) const { stbi_image_free(pixels); }
};

// stb takes lengths as int, so a size above INT_MAX must be refused before the cast changes its
// value.
int CheckedLength(std::span<const uint8_t> file, const std::string& source) {
  if (file.size() > INT_MAX) throw FormatError(source, 0, "image file is too large to decode");
  return static_cast<int>(file.size());
}

// Refuses pictures larger than we accept before stb allocates their pixels.
void CheckDeclaredSize(std::span<const uint8_t> file, const std::string& source) {
  int width = 0, height = 0, channels = 0;
  // Reads only as much of the file as it takes to learn the dimensions, without decoding the
  // pixels.
  if (!stbi_info_from_memory(file.data(), CheckedLength(file, source), &width, &height, &channels)) {
    throw FormatError(source, 0, std::string("cannot decode image: ") + stbi_failure_reason());
  }
  // The signs are tested first, so the casts to unsigned only see positive values.
  if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > Image::kMaxSide ||
      static_cast<uint32_t>(height) > Image::kMaxSide) {
    throw FormatError(source, 0,
                      "image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is outside 1 ... " + std::to_string(Image::kMaxSide) + " on a side");
  }
}

// Callback for stb's writers, which may call it many times for one file; `context` is the output
// vector, and each piece goes at its end.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Packs RGBA into RGB by skipping each fourth byte: pixel 2 moves from bytes 8 ... 10 to bytes 6
// ... 8.
std::vector<uint8_t> WithoutAlpha(const Image& image) {
  std::vector<uint8_t> rgb(image.PixelCount() * 3);
  const auto rgba = image.Pixels();
  for (size_t i = 0; i < image.PixelCount(); ++i) {
    rgb[i * 3] = rgba[i * 4];
    rgb[i * 3 + 1] = rgba[i * 4 + 1];
    rgb[i * 3 + 2] = rgba[i * 4 + 2];
  }
  return rgb;
}

void CheckWritten(TextureFileType type) {
  switch (type) {
    case TextureFileType::BMP:
    case TextureFileType::JPG:
    case TextureFileType::TGA:
    case TextureFileType::PNG:
    case TextureFileType::HDR:
      return;
    default:
      throw Error("image file type " + std::to_string(static_cast<uint32_t>(type)) + " is not written by stb");
  }
}

}  // namespace

// A file too long for stb counts as not HDR. ReadFloat then sends it to Read, which raises the
// error about its length.
bool StbImage::IsHDR(std::span<const uint8_t> file) {
  return file.size() <= INT_MAX && stbi_is_hdr_from_memory(file.data(), static_cast<int>(file.size()));
}

Image StbImage::Read(std::span<const uint8_t> file, const std::string& source) {
  CheckDeclaredSize(file, source);
  int width = 0, height = 0, channels = 0;
  // The final 4 asks for RGBA whatever the file holds. `channels` receives the file's own count,
  // so it must not be used to size the buffer.
  std::unique_ptr<uint8_t, StbFree> pixels(
      stbi_load_from_memory(file.data(), CheckedLength(file, source), &width, &height, &channels, 4));
  if (!pixels) throw FormatError(source, 0, std::string("cannot decode image: ") + stbi_failure_reason());
  // Widened before multiplying, so that large sides do not overflow int.
  const size_t size = size_t(width) * size_t(height) * 4;
  return Image(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
               std::vector<uint8_t>(pixels.get(), pixels.get() + size));
}

FloatImage StbImage::ReadFloat(std::span<const uint8_t> file, const std::string& source) {
  // Other files go through the 8-bit reader because stbi_loadf would apply its gamma to them and
  // not simply divide by 255.
  if (!IsHDR(file)) return FloatImage::FromImage(Read(file, source));
  CheckDeclaredSize(file, source);
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<float, StbFree> pixels(
      stbi_loadf_from_memory(file.data(), CheckedLength(file, source), &width, &height, &channels, 4));
  if (!pixels) throw FormatError(source, 0, std::string("cannot decode HDR image: ") + stbi_failure_reason());
  // Counts floats, not bytes.
  const size_t size = size_t(width) * size_t(height) * 4;
  return FloatImage(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                    std::vector<float>(pixels.get(), pixels.get() + size));
}

std::vector<uint8_t> StbImage::Write(const Image& image, TextureFileType type) {
  // Must come before the switch below, which has no case for HDR.
  if (type == TextureFileType::HDR) return WriteFloat(FloatImage::FromImage(image), type);
  CheckWritten(type);
  if (image.Empty()) throw Error("cannot write an empty image");
  const int width = static_cast<int>(image.Width());
  const int height = static_cast<int>(image.Height());
  const bool alpha = type != TextureFileType::JPG && image.HasTransparency();
  // Has to outlive the encoder call, as `pixels` points into it when alpha is dropped. It stays
  // empty when the image's own RGBA bytes are used.
  const std::vector<uint8_t> rgb = alpha ? std::vector<uint8_t>() : WithoutAlpha(image);
  const void* pixels = alpha ? static_cast<const void*>(image.Pixels().data()) : rgb.data();
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> out;
  int ok = 0;
  switch (type) {
    case TextureFileType::BMP:
      ok = stbi_write_bmp_to_func(AppendBytes, &out, width, height, channels, pixels);
      break;
    case TextureFileType::TGA:
      ok = stbi_write_tga_to_func(AppendBytes, &out, width, height, channels, pixels);
      break;
    // Returns directly and leaves `out` and `ok` unused; the writer reports its failures by
    // throwing.
    case TextureFileType::PNG:
      // zlib's deflate, many times faster than stb's own for the same size of file.
      return PngWriter::Write(std::span(static_cast<const uint8_t*>(pixels), image.PixelCount() * channels),
                              image.Width(), image.Height(), static_cast<uint32_t>(channels));
    case TextureFileType::JPG:
      ok = stbi_write_jpg_to_func(AppendBytes, &out, width, height, channels, pixels, kJpegQuality);
      break;
    default:
      break;
  }
  // stb's writers return 0 on failure, and `ok` also starts at 0, so a type without a case ends
  // here too.
  if (!ok) throw Error("encoding a " + std::to_string(width) + " x " + std::to_string(height) + " image failed");
  return out;
}

std::vector<uint8_t> StbImage::WriteFloat(const FloatImage& image, TextureFileType type) {
  if (type != TextureFileType::HDR) return Write(image.ToImage(), type);
  if (image.Empty()) throw Error("cannot write an empty image");
  std::vector<uint8_t> out;
  // Four floats per pixel describe the input layout; the HDR format itself stores no alpha.
  if (!stbi_write_hdr_to_func(AppendBytes, &out, static_cast<int>(image.Width()), static_cast<int>(image.Height()), 4,
                              image.Pixels().data())) {
    throw Error("encoding an HDR image failed");
  }
  return out;
}

}  // namespace Myrel::ContentManagement::gfx
