/*
 * Converts between PFM bytes and a FloatImage. Read parses the header with NetpbmTokens, then
 * takes the samples from the same ByteReader, which by then stands on the first binary byte. Both
 * directions flip the row order, since the file starts with the bottom row and the image with the
 * top one.
 */
#include "myrel/graphics/gfx/internal/PFM.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/internal/NetpbmTokens.h"

namespace Myrel::ContentManagement::gfx {

namespace {

float ReadFloat(ByteReader& reader, bool littleEndian) {
  // The value is read as little-endian and swapped for the other order; bit_cast then keeps the
  // bit pattern instead of converting the number.
  uint32_t bits = reader.ReadU32();
  if (!littleEndian) bits = __builtin_bswap32(bits);
  return std::bit_cast<float>(bits);
}

}  // namespace

bool PFM::HasSignature(std::span<const uint8_t> file) {
  return file.size() >= 2 && file[0] == 'P' && (file[1] == 'F' || file[1] == 'f');
}

FloatImage PFM::Read(std::span<const uint8_t> file, const std::string& source) {
  ByteReader reader(file, source);
  if (!HasSignature(file)) reader.Fail("not a PFM file (no PF or Pf signature)");
  reader.Skip(2);
  const size_t channels = file[1] == 'F' ? 3 : 1;
  NetpbmTokens tokens(reader);
  const uint32_t width = tokens.ReadNumber(1, Image::kMaxSide, "width");
  const uint32_t height = tokens.ReadNumber(1, Image::kMaxSide, "height");
  // ReadToken skips these too, but doing it first makes scaleAt point at the scale itself in the
  // error.
  tokens.SkipSpaceAndComments();
  const size_t scaleAt = reader.Position();
  const std::string scaleText = tokens.ReadToken("scale");
  double scale = 0;
  const auto [end, error] = std::from_chars(scaleText.data(), scaleText.data() + scaleText.size(), scale);
  // The whole token must parse, so "1.0x" is refused, as is "+1.0", since from_chars takes no
  // leading plus. Zero has no sign to choose a byte order by.
  if (error != std::errc() || end != scaleText.data() + scaleText.size() || scale == 0 || !std::isfinite(scale)) {
    reader.FailAt(scaleAt, "scale '" + scaleText + "' is not a non-zero number");
  }
  tokens.ReadSeparator();
  const bool littleEndian = scale < 0;
  // Comes before the image is allocated, so a short file with huge sides in its header fails
  // first.
  reader.RequireCount(size_t{width} * height * channels, 4, "samples");

  FloatImage image(width, height);
  for (uint32_t row = 0; row < height; ++row) {
    // With a height of 4, file rows 0 to 3 land on y = 3 to 0.
    const uint32_t y = height - 1 - row;
    for (uint32_t x = 0; x < width; ++x) {
      std::array<float, 4> rgba{0, 0, 0, 1};
      for (size_t c = 0; c < channels; ++c) rgba[c] = ReadFloat(reader, littleEndian);
      if (channels == 1) rgba[1] = rgba[2] = rgba[0];
      image.Set(x, y, rgba);
    }
  }
  return image;
}

std::vector<uint8_t> PFM::Write(const FloatImage& image) {
  if (image.Empty()) throw Error("cannot write an empty image");
  // Three floats make 12 bytes a pixel; the header needs at most 30, even with two ten-digit
  // sides.
  ByteWriter writer(size_t{image.Width()} * image.Height() * 12 + 32);
  writer.WriteString("PF\n" + std::to_string(image.Width()) + " " + std::to_string(image.Height()) + "\n-1.0\n");
  for (uint32_t row = 0; row < image.Height(); ++row) {
    const uint32_t y = image.Height() - 1 - row;
    for (uint32_t x = 0; x < image.Width(); ++x) {
      const auto rgba = image.At(x, y);
      for (size_t c = 0; c < 3; ++c) writer.WriteF32(rgba[c]);
    }
  }
  return writer.Take();
}

}  // namespace Myrel::ContentManagement::gfx
