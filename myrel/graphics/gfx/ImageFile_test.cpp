/*
 * Exercises the image file types through the public entry points, both by round trips and with
 * files built byte by byte. The round trips show that each writer's output is recognised and read
 * back. The handmade files cover variants that other programs write, and damaged input, where the
 * error must name the source, the offset and the cause. Small helpers join text headers to binary
 * data and check those errors.
 */
#include "myrel/graphics/gfx/ImageFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "testing/TestImages.h"

namespace Myrel::ContentManagement::gfx {
namespace {

// A literal passed here ends at its first zero byte, so binary data is added through Concat
// instead.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Takes a copy, so the caller's picture keeps its alpha.
Image Opaque(Image image) {
  for (size_t i = 3; i < image.Pixels().size(); i += 4) image.Pixels()[i] = 255;
  return image;
}

// Checks all three parts of the error: the source name, the byte offset and a piece of the
// message. An exception of another type is not caught and fails the test by itself.
void ExpectFormatError(const std::vector<uint8_t>& file, uint64_t offset, const std::string& words) {
  try {
    ImageFile::Read(file, "bad.img");
    ADD_FAILURE() << "no error for " << words;
  } catch (const FormatError& e) {
    EXPECT_EQ(e.Source(), "bad.img");
    EXPECT_EQ(e.Offset(), offset) << e.what();
    EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
  }
}

TEST(ImageFile, EveryTypeRoundTripsAndIsRecognised) {
  struct Case {
    ImageFileFormat format;
    bool keepsAlpha;
    double minimumPSNR;  // infinity: exact
  };
  const double exact = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {ImageFileFormat::BMP, true, exact}, {ImageFileFormat::JPG, false, 36},   {ImageFileFormat::TGA, true, exact},
      {ImageFileFormat::PNG, true, exact}, {ImageFileFormat::DDS, true, exact}, {ImageFileFormat::PPM, false, exact},
      {ImageFileFormat::DIB, true, exact}, {ImageFileFormat::HDR, false, 40},   {ImageFileFormat::PFM, false, exact},
  };
  const Image withAlpha = Testing::AlphaShapes(37, 19);
  const Image opaque = Opaque(withAlpha);
  for (const auto& c : cases) {
    const std::string name(ImageFile::Extension(c.format));
    for (const Image* picture : {&opaque, &withAlpha}) {
      const auto file = ImageFile::Write(*picture, c.format);
      EXPECT_EQ(ImageFile::Detect(file), c.format) << name;
      ImageInfo info;
      const Image back = ImageFile::Read(file, name, &info);
      EXPECT_EQ(info.FileFormat, c.format) << name;
      EXPECT_EQ(info.Width, 37u);
      EXPECT_EQ(info.Height, 19u);
      // Types without alpha read back as fully opaque, so the picture with alpha is then compared
      // with its opaque twin.
      const Image& expected = (c.keepsAlpha || picture == &opaque) ? *picture : opaque;
      // An exact type must reach infinity, so a single differing byte fails it. JPG and HDR lose
      // precision and get a finite limit.
      EXPECT_GE(Testing::PSNR(back, expected, 4), c.minimumPSNR) << name << (picture == &opaque ? " opaque" : " alpha");
    }
  }
}

TEST(ImageFile, FloatFilesKeepValuesAboveOne) {
  FloatImage image(3, 2);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x) image.Set(x, y, {0.25f * x, 4.0f + y, 0.5f, 1.0f});
  // PFM stores the floats themselves, so equality is exact. HDR shares one exponent among a
  // pixel's colours, which makes the error depend on the brightest: with green at 4 the step is 8
  // / 256, about 0.03, within the 0.08 allowed below.
  EXPECT_EQ(ImageFile::ReadFloat(ImageFile::WriteFloat(image, ImageFileFormat::PFM), "a.pfm"), image);
  const FloatImage hdr = ImageFile::ReadFloat(ImageFile::WriteFloat(image, ImageFileFormat::HDR), "a.hdr");
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 3; ++x) {
      for (size_t c = 0; c < 4; ++c) EXPECT_NEAR(hdr.At(x, y)[c], image.At(x, y)[c], 0.02 * (4.0 + y)) << x << y << c;
    }
  }
  // Read as 8 bits, they clamp.
  EXPECT_EQ(ImageFile::Read(ImageFile::WriteFloat(image, ImageFileFormat::PFM), "a.pfm").At(0, 0),
            (std::array<uint8_t, 4>{0, 255, 128, 255}));
}

TEST(ImageFile, Extensions) {
  EXPECT_EQ(ImageFile::FromExtension(".PNG"), ImageFileFormat::PNG);
  EXPECT_EQ(ImageFile::FromExtension("jpeg"), ImageFileFormat::JPG);
  EXPECT_EQ(ImageFile::FromExtension("pfm"), ImageFileFormat::PFM);
  EXPECT_EQ(ImageFile::FromExtension("gif"), std::nullopt);
  // Covers the nine formats by value, which ties the order of the extension table to the enum. The
  // value 9 is the first one beyond it.
  for (uint32_t i = 0; i <= 8; ++i) {
    const auto format = static_cast<ImageFileFormat>(i);
    EXPECT_EQ(ImageFile::FromExtension(ImageFile::Extension(format)), format);
  }
  EXPECT_THROW(ImageFile::Extension(static_cast<ImageFileFormat>(9)), Error);
}

TEST(ImageFile, NetpbmVariants) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    uint32_t width, height;
    std::array<uint8_t, 4> last;
  };
  // Samples are scaled from the file's maximum to 255: 15 of 15 and 1 of 1 both give 255.
  // Sixteen-bit samples have the high byte first, so 0x80 0x00 is 32768, which scales to 127.502
  // and rounds to 128.
  const Case cases[] = {
      {"P3 with comments", Bytes("P3 # plain\n2 1 # size\n255\n1 2 3\n# between\n4 5 6\n"), 2, 1, {4, 5, 6, 255}},
      {"P2 grey, maximum 15", Bytes("P2\n1 2\n15\n0\n15\n"), 1, 2, {255, 255, 255, 255}},
      {"P5 grey", Concat(Bytes("P5\n2 1\n255\n"), {7, 200}), 2, 1, {200, 200, 200, 255}},
      {"P6", Concat(Bytes("P6\n1 1\n255\n"), {9, 8, 7}), 1, 1, {9, 8, 7, 255}},
      {"P6 sixteen-bit",
       Concat(Bytes("P6 1 1 65535\n"), {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}),
       1,
       1,
       {255, 128, 0, 255}},
      {"P6 maximum 1", Concat(Bytes("P6 1 1 1 "), {1, 0, 1}), 1, 1, {255, 0, 255, 255}},
  };
  for (const auto& c : cases) {
    const Image image = ImageFile::Read(c.file, c.name);
    EXPECT_EQ(image.Width(), c.width) << c.name;
    EXPECT_EQ(image.Height(), c.height) << c.name;
    // Checking the last pixel shows that the header, the comments and all samples before it were
    // consumed correctly.
    EXPECT_EQ(image.At(c.width - 1, c.height - 1), c.last) << c.name;
  }
}

TEST(ImageFile, PfmVariants) {
  // Grey, big-endian (positive scale), rows from the bottom: the first value is the lower pixel.
  auto grey = Bytes("Pf\n1 2\n1.0\n");
  for (uint8_t b : {0x3F, 0x00, 0x00, 0x00, 0x3E, 0x80, 0x00, 0x00}) grey.push_back(b);  // 0.5, 0.25
  const FloatImage image = ImageFile::ReadFloat(grey, "grey.pfm");
  // The single grey value fills red, green and blue, and alpha becomes 1.
  EXPECT_EQ(image.At(0, 1), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(image.At(0, 0), (std::array<float, 4>{0.25f, 0.25f, 0.25f, 1.0f}));
}

// Offsets point at the start of the offending token. In the first file the header takes 3 + 4 + 4
// = 11 bytes, so the pixels start at 11, where 2 x 2 x 3 = 12 bytes are needed and 3 are there. In
// the P3 file the samples start at 10, which puts the "11" at 14.
TEST(ImageFile, DamagedNetpbmFilesNameTheOffset) {
  ExpectFormatError(Concat(Bytes("P6\n2 2\n255\n"), {1, 2, 3}), 11, "cannot fit");
  ExpectFormatError(Bytes("P6\n2 2\n0\n"), 7, "maximum value is smaller than 1");
  ExpectFormatError(Bytes("P6\n0 2\n255\n"), 3, "width is smaller than 1");
  ExpectFormatError(Bytes("P6\n99999 2\n255\n"), 3, "larger than");
  ExpectFormatError(Bytes("P6\nx 2\n255\n"), 3, "expected a number");
  ExpectFormatError(Bytes("P3\n1 1\n10\n1 2 11\n"), 14, "sample is larger than 10");
  ExpectFormatError(Bytes("P6\n1 1\n255"), 10, "data ends");
  ExpectFormatError(Bytes("PF\n1 1\nabc\n"), 7, "scale 'abc'");
  ExpectFormatError(Bytes("PF\n1 1\n0\n"), 7, "scale '0'");
}

// Builds a 40-byte bitmap info header without the file header a BMP has in front. The width is at
// offset 4, the compression at 16 and the number of colours at 32; a negative height means rows
// from the top down.
std::vector<uint8_t> InfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t coloursUsed) {
  ByteWriter w;
  w.WriteU32(40);
  w.WriteI32(width);
  w.WriteI32(height);
  w.WriteU16(1);
  w.WriteU16(bits);
  w.WriteU32(0);  // BI_RGB
  w.WriteU32(0);
  w.WriteI32(2835);
  w.WriteI32(2835);
  w.WriteU32(coloursUsed);
  w.WriteU32(0);
  return w.Take();
}

TEST(ImageFile, DibsOfOtherWriters) {
  // 24 bits, bottom-up, rows padded to 4 bytes.
  const auto rgb = Concat(InfoHeader(1, 2, 24, 0), {1, 2, 3, 0, 4, 5, 6, 0});
  EXPECT_EQ(ImageFile::Detect(rgb), ImageFileFormat::DIB);
  const Image image = ImageFile::Read(rgb, "a.dib");
  EXPECT_EQ(image.At(0, 0), (std::array<uint8_t, 4>{6, 5, 4, 255}));
  EXPECT_EQ(image.At(0, 1), (std::array<uint8_t, 4>{3, 2, 1, 255}));

  // 8 bits with a palette of two colours: the pixels start after the palette.
  auto paletted = Concat(InfoHeader(2, 1, 8, 2), {10, 20, 30, 0, 40, 50, 60, 0});
  // The row holds indices 1 and 0 plus two bytes of padding. With two entries of 4 bytes after the
  // header, it starts at 48.
  paletted = Concat(paletted, {1, 0, 0, 0});
  const Image indexed = ImageFile::Read(paletted, "b.dib");
  EXPECT_EQ(indexed.At(0, 0), (std::array<uint8_t, 4>{60, 50, 40, 255}));
  EXPECT_EQ(indexed.At(1, 0), (std::array<uint8_t, 4>{30, 20, 10, 255}));

  // 2^30 entries of 4 bytes make 2^32, which is 0 in 32-bit arithmetic, so this count checks that
  // the palette's size is not wrapped.
  ExpectFormatError(Concat(InfoHeader(2, 1, 8, 1u << 30), {0, 0}), 40, "palette");
  // Rows that are not there are refused before any pixels are allocated.
  ExpectFormatError(Concat(InfoHeader(16384, -16384, 32, 0), {0, 0, 0, 0}), 40, "pixel rows");
  ExpectFormatError(Concat(InfoHeader(0, 1, 24, 0), {0, 0, 0, 0}), 4, "bitmap size 0 x 1");
  auto rle = Concat(InfoHeader(1, 1, 8, 1), {0, 0, 0, 0, 0, 0, 0, 0});
  // Changes the compression field in place, and the error must point at that same offset.
  rle[16] = 1;  // BI_RLE8
  ExpectFormatError(rle, 16, "compressed bitmaps");
}

TEST(ImageFile, UnknownAndDamagedFiles) {
  // These 12 bytes match no signature and are shorter than the 18 of a TGA header.
  ExpectFormatError(Bytes("hello, world"), 0, "not an image file");
  auto png = ImageFile::Write(Testing::SmoothGradient(8, 8), ImageFileFormat::PNG);
  // The first half keeps the signature, so the file is still detected as PNG and the failure comes
  // from the decoder.
  png.resize(png.size() / 2);
  ExpectFormatError(png, 0, "cannot decode");
  EXPECT_THROW(ImageFile::Write(Image(), ImageFileFormat::PNG), Error);
  // A picture larger than we take is refused from its header, before stb allocates it.
  auto huge = ImageFile::Write(Testing::SmoothGradient(1, 1), ImageFileFormat::BMP);
  for (size_t offset : {18, 22}) {  // width and height of the bitmap header
    // Little-endian, so 0x20 0x4E is 0x4E20, which is 20000 and above the limit of 16384.
    huge[offset] = 0x20;            // 20000
    huge[offset + 1] = 0x4E;
  }
  ExpectFormatError(huge, 0, "20000 x 20000 pixels is outside");
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
