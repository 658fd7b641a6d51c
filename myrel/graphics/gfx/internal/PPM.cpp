/*
 * Decodes PPM and PGM bytes into an 8-bit RGBA image and encodes an image as binary RGB. Read
 * takes the signature, sides and maximum in file order, checks the sample count, then runs one
 * loop for all four kinds, which differ only in how a sample is fetched and which channels it
 * fills. Header tokens and samples come from one ByteReader, so each read goes on where the last
 * stopped.
 */
#include "myrel/graphics/gfx/internal/PPM.h"

#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/internal/NetpbmTokens.h"

namespace Myrel::ContentManagement::gfx {

namespace {

struct Kind {
  bool text;
  size_t channels;
};

// Read checks the signature first, so the default case can only be '6'.
Kind KindOf(uint8_t digit) {
  switch (digit) {
    case '2':
      return {true, 1};
    case '3':
      return {true, 3};
    case '5':
      return {false, 1};
    default:
      return {false, 3};
  }
}

// Rounds to the nearest: 512 of 1023 gives (130560 + 511) / 1023 = 128. Binary samples are not
// checked against the maximum when read, so larger ones are cut to 255 here.
uint8_t Scale(uint32_t sample, uint32_t maximum) {
  if (sample >= maximum) return 255;
  return static_cast<uint8_t>((uint64_t{sample} * 255 + maximum / 2) / maximum);
}

}  // namespace

bool PPM::HasSignature(std::span<const uint8_t> file) {
  return file.size() >= 2 && file[0] == 'P' && (file[1] == '2' || file[1] == '3' || file[1] == '5' || file[1] == '6');
}

Image PPM::Read(std::span<const uint8_t> file, const std::string& source) {
  ByteReader reader(file, source);
  if (!HasSignature(file)) reader.Fail("not a PPM or PGM file (no P2, P3, P5 or P6 signature)");
  reader.Skip(2);
  const Kind kind = KindOf(file[1]);
  NetpbmTokens tokens(reader);
  const uint32_t width = tokens.ReadNumber(1, Image::kMaxSide, "width");
  const uint32_t height = tokens.ReadNumber(1, Image::kMaxSide, "height");
  const uint32_t maximum = tokens.ReadNumber(1, 65535, "maximum value");
  const size_t samples = size_t{width} * height * kind.channels;
  const size_t sampleBytes = maximum > 255 ? 2 : 1;
  // Text samples skip their own leading whitespace; binary data starts right after this one byte.
  if (!kind.text) tokens.ReadSeparator();
  // Text samples take at least one byte each, binary ones their width.
  reader.RequireCount(samples, kind.text ? 1 : sampleBytes, "samples");

  Image image(width, height);
  auto pixels = image.Pixels();
  for (size_t i = 0; i < samples; ++i) {
    uint32_t sample = 0;
    if (kind.text) {
      sample = tokens.ReadNumber(0, maximum, "sample");
    } else {
      sample = sampleBytes == 2 ? (uint32_t{reader.ReadU8()} << 8) | reader.ReadU8() : reader.ReadU8();
    }
    const uint8_t value = Scale(sample, maximum);
    // The index counts samples, not pixels: in RGB, sample 7 is channel 1 of pixel 2 and goes to
    // byte 9.
    const size_t pixel = i / kind.channels;
    if (kind.channels == 1) {
      pixels[pixel * 4] = pixels[pixel * 4 + 1] = pixels[pixel * 4 + 2] = value;
    } else {
      pixels[pixel * 4 + i % 3] = value;
    }
    pixels[pixel * 4 + 3] = 255;
  }
  return image;
}

std::vector<uint8_t> PPM::Write(const Image& image) {
  if (image.Empty()) throw Error("cannot write an empty image");
  // Three bytes a pixel, plus a header of at most 29 bytes.
  ByteWriter writer(image.PixelCount() * 3 + 32);
  writer.WriteString("P6\n" + std::to_string(image.Width()) + " " + std::to_string(image.Height()) + "\n255\n");
  const auto rgba = image.Pixels();
  for (size_t i = 0; i < image.PixelCount(); ++i) writer.WriteBytes(rgba.subspan(i * 4, 3));
  return writer.Take();
}

}  // namespace Myrel::ContentManagement::gfx
