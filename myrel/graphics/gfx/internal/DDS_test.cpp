/*
 * Tests the DDS reader and writer against each other and also separately. Round trips alone would
 * miss a mistake made the same way on both sides, so the header bytes are checked at fixed
 * offsets, and reader tests use headers assembled here without the writer. Further tests cover
 * volumes, channel conversion, mip counts, error offsets and refused surfaces. The last one
 * compares pixels with another library and is skipped where that is not installed.
 */
#include "myrel/graphics/gfx/internal/DDS.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/graphics/gfx/internal/MipChain.h"
#include "testing/TempDir.h"
#include "testing/TestImages.h"

namespace Myrel::ContentManagement::gfx {
namespace {

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
  // The top byte is widened to unsigned before its shift, since a value of 128 or more shifted by
  // 24 would not fit a signed int. The caller must keep offset + 3 inside the vector.
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | uint32_t{bytes[offset + 3]} << 24;
}

void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A level count of 0 asks MipChain for the full chain. Levels are encoded one by one, so they can
// be compared as bytes with what the reader returns.
DDS::Surface Chain(PixelFormat format, uint32_t width, uint32_t height, uint32_t levels = 0) {
  DDS::Surface surface{format, width, height, {}};
  for (const Image& level : MipChain::Build(Testing::AlphaShapes(width, height), levels)) {
    surface.Levels.push_back(EncodeLevel(format, level));
  }
  return surface;
}

// A header with the given fields and every other byte 0, as the texture decoder and other
// writers build them.
struct HeaderFields {
  // The defaults describe a valid 4 x 4 DXT1 surface with one level, which needs 8 bytes of data.
  // A test changes just the fields it is about.
  uint32_t flags = 0x1007, height = 4, width = 4, linearSize = 0, depth = 0, mipMapCount = 0;
  uint32_t pixelFlags = 4, fourCC = 0x31545844, bitCount = 0;
  std::array<uint32_t, 4> masks{};
  uint32_t caps = 0x1000, caps2 = 0;
};

// The pieces add up to 128 bytes: 8 for signature and size, 24 of fields, 44 zeros, 32 of pixel
// format, 8 of caps and 12 zeros.
std::vector<uint8_t> Header(const HeaderFields& f) {
  ByteWriter w;
  w.WriteU32(0x20534444);
  w.WriteU32(124);
  for (uint32_t v : {f.flags, f.height, f.width, f.linearSize, f.depth, f.mipMapCount}) w.WriteU32(v);
  w.WriteZeros(44);
  w.WriteU32(32);
  for (uint32_t v : {f.pixelFlags, f.fourCC, f.bitCount}) w.WriteU32(v);
  for (uint32_t v : f.masks) w.WriteU32(v);
  w.WriteU32(f.caps);
  w.WriteU32(f.caps2);
  w.WriteZeros(12);
  return w.Take();
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Encoded bytes are compared, not pixels, so the loss in DXT compression does not matter. Width
// and height differ so that swapping them would show.
TEST(DDS, WrittenSurfacesReadBackUnchanged) {
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3, PixelFormat::A8R8G8B8, PixelFormat::X8R8G8B8,
                             PixelFormat::A8B8G8R8, PixelFormat::X8B8G8R8, PixelFormat::R8G8B8}) {
    // One run has a single level and no mip-map fields in the header, the other the full chain of
    // 16 x 8, which has five levels.
    for (uint32_t levels : {1u, 0u}) {
      const DDS::Surface surface = Chain(format, 16, 8, levels);
      const DDS::Surface back = DDS::Read(DDS::Write(surface), "test.dds");
      EXPECT_EQ(back.Format, format) << PixelFormatName(format);
      EXPECT_EQ(back.Width, 16u);
      EXPECT_EQ(back.Height, 8u);
      EXPECT_EQ(back.Levels, surface.Levels) << PixelFormatName(format) << " levels " << levels;
    }
  }
}

TEST(DDS, WriterFillsTheStandardHeaderFields) {
  const auto dxt = DDS::Write(Chain(PixelFormat::DXT1, 256, 256));
  // The last three levels (4 x 4, 2 x 2 and 1 x 1) take 8 bytes each, because a DXT1 block covers
  // 4 x 4 pixels and cannot be split.
  EXPECT_EQ(dxt.size(), 128u + 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8);
  EXPECT_EQ(U32At(dxt, 8), 0x000A1007u);  // caps, height, width, pixel format, mip-map count, linear size
  EXPECT_EQ(U32At(dxt, 20), 32768u);
  EXPECT_EQ(U32At(dxt, 28), 9u);
  EXPECT_EQ(U32At(dxt, 80), 4u);
  EXPECT_EQ(U32At(dxt, 84), 0x31545844u);
  EXPECT_EQ(U32At(dxt, 108), 0x00401008u);  // complex, texture, mip-map

  const auto argb = DDS::Write(Chain(PixelFormat::A8R8G8B8, 3, 2, 1));
  EXPECT_EQ(U32At(argb, 8), 0x0000100Fu);  // pitch instead of linear size, no mip-map count
  // The pitch is 3 pixels of 4 bytes, without the height.
  EXPECT_EQ(U32At(argb, 20), 12u);
  EXPECT_EQ(U32At(argb, 28), 0u);
  // RGB (0x40) together with the alpha flag (0x1).
  EXPECT_EQ(U32At(argb, 80), 0x41u);
  EXPECT_EQ(U32At(argb, 88), 32u);
  EXPECT_EQ(U32At(argb, 92), 0x00FF0000u);
  EXPECT_EQ(U32At(argb, 104), 0xFF000000u);
  EXPECT_EQ(U32At(argb, 108), 0x1000u);
}

TEST(DDS, ReadsTheHeaderATextureEntryIsDecodedThrough) {
  // 256 x 256 DXT1 with the 7 levels an entry stores, behind the header the decoder assembles:
  // flags 0x000A1007, the volume flag in caps2 and the entry's depth, which may be anything.
  const DDS::Surface full = Chain(PixelFormat::DXT1, 256, 256);
  std::vector<uint8_t> frame;
  for (size_t i = 0; i < 7; ++i) frame.insert(frame.end(), full.Levels[i].begin(), full.Levels[i].end());
  // 32768 + 8192 + 2048 + 512 + 128 + 32 + 8, the seven levels from 256 down to 4 pixels a side.
  ASSERT_EQ(frame.size(), 43688u);
  // The flags lack the depth bit, so even a depth of 5 must not start slice skipping. If it did,
  // the reader would look for four more slices after level 0 and run out of data.
  for (uint32_t depth : {0u, 1u, 5u}) {
    HeaderFields f;
    f.flags = 0x000A1007;
    f.height = f.width = 256;
    f.linearSize = 32768;
    f.depth = depth;
    f.mipMapCount = 7;
    f.caps = 0x00401008;
    f.caps2 = 0x00200000;
    const DDS::Surface surface = DDS::Read(Concat(Header(f), frame), "entry");
    EXPECT_EQ(surface.Format, PixelFormat::DXT1);
    ASSERT_EQ(surface.Levels.size(), 7u) << "depth " << depth;
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(surface.Levels[i], full.Levels[i]) << "level " << i;
  }
}

TEST(DDS, ReadsTheFirstSliceOfARealVolume) {
  HeaderFields f;
  f.flags = 0x00821007;  // with depth and mip-map count
  f.width = f.height = 2;
  f.depth = 2;
  f.mipMapCount = 2;
  f.pixelFlags = 0x41;
  f.fourCC = 0;
  f.bitCount = 32;
  f.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  f.caps2 = 0x00200000;
  // Level 0: two 2 x 2 slices; level 1: one 1 x 1 slice.
  std::vector<uint8_t> data(16 * 2 + 4);
  // Each byte holds its own position, so a level read from the wrong slice is noticed. Level 0 is
  // bytes 0 to 15, its second slice 16 to 31, and level 1 is 32 to 35, as the depth has halved to
  // 1.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  const DDS::Surface surface = DDS::Read(Concat(Header(f), data), "volume.dds");
  ASSERT_EQ(surface.Levels.size(), 2u);
  EXPECT_EQ(surface.Levels[0], std::vector<uint8_t>(data.begin(), data.begin() + 16));
  EXPECT_EQ(surface.Levels[1], std::vector<uint8_t>(data.begin() + 32, data.end()));
}

// The first three layouts are absent from the known masks and get widened; the last one matches
// X8R8G8B8 once its alpha mask is ignored, and keeps its bytes.
TEST(DDS, ConvertsOtherRgbLayouts) {
  struct Case {
    const char* name;
    uint32_t pixelFlags, bitCount;
    std::array<uint32_t, 4> masks;
    std::vector<uint8_t> pixel;
    PixelFormat format;
    std::array<uint8_t, 4> rgba;
  };
  // A worked case: the A1R5G5B5 bytes E0 03 make 0x03E0, where all five green bits are set and the
  // alpha bit is clear, giving {0, 255, 0, 0}. The final case stores 9 in the fourth byte, yet
  // must decode as opaque.
  const Case cases[] = {
      {"R5G6B5", 0x40, 16, {0xF800, 0x07E0, 0x001F, 0}, {0x1F, 0xF8}, PixelFormat::X8R8G8B8, {255, 0, 255, 255}},
      {"A1R5G5B5", 0x41, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0xE0, 0x03}, PixelFormat::A8R8G8B8, {0, 255, 0, 0}},
      {"B8G8R8", 0x40, 24, {0xFF, 0xFF00, 0xFF0000, 0}, {1, 2, 3}, PixelFormat::X8R8G8B8, {1, 2, 3, 255}},
      {"alpha mask without the flag",
       0x40,
       32,
       {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
       {3, 2, 1, 9},
       PixelFormat::X8R8G8B8,
       {1, 2, 3, 255}},
  };
  for (const auto& c : cases) {
    HeaderFields f;
    f.width = f.height = 1;
    f.pixelFlags = c.pixelFlags;
    f.fourCC = 0;
    f.bitCount = c.bitCount;
    f.masks = c.masks;
    const DDS::Surface surface = DDS::Read(Concat(Header(f), c.pixel), "masks.dds");
    EXPECT_EQ(surface.Format, c.format) << c.name;
    // Decoding first makes the comparison independent of the byte order the surface is kept in.
    EXPECT_EQ(DecodeLevel(surface.Format, surface.Levels[0], 1, 1).At(0, 0), c.rgba) << c.name;
  }
}

TEST(DDS, MipCountIsTakenFromTheFlagAndLimitedToAFullChain) {
  HeaderFields f;
  f.mipMapCount = 5;  // without its flag: one level
  // Data for five blocks is present, so the lower counts expected below come from the header rules
  // and not from running out of bytes.
  const std::vector<uint8_t> blocks(8 * 5, 0);
  EXPECT_EQ(DDS::Read(Concat(Header(f), blocks), "a.dds").Levels.size(), 1u);
  f.flags |= 0x20000;  // 5 levels asked of a 4 x 4 surface, which has 3
  EXPECT_EQ(DDS::Read(Concat(Header(f), blocks), "a.dds").Levels.size(), 3u);
}

TEST(DDS, DamagedFilesNameTheOffset) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    uint64_t offset;
    const char* words;
  };
  // The file made from this has 8 bytes for level 0 and 3 of the 8 for level 1, so the error is
  // expected where level 1 starts: 128 + 8 = 136.
  HeaderFields twoLevels;
  twoLevels.flags |= 0x20000;
  twoLevels.mipMapCount = 2;
  HeaderFields dxt5;
  dxt5.fourCC = 0x35545844;
  HeaderFields luminance;
  luminance.pixelFlags = 0x20000;
  HeaderFields eightBit;
  eightBit.pixelFlags = 0x40;
  eightBit.bitCount = 8;
  HeaderFields wideMask;
  wideMask.pixelFlags = 0x40;
  wideMask.bitCount = 16;
  // The red mask needs 24 bits but the pixel has 16.
  wideMask.masks = {0xFF0000, 0xFF00, 0xFF, 0};
  HeaderFields noWidth;
  // The error names offset 12, the height field, because both sides are checked together.
  noWidth.width = 0;
  auto badMagic = Header({});
  badMagic[0] = 'X';
  auto shortHeader = Header({});
  shortHeader.resize(100);
  auto badSize = Header({});
  PutU32(badSize, 4, 100);
  // Most entries are bare headers: the reader has to reject them before it asks for pixel data.
  const Case cases[] = {
      {"magic", badMagic, 0, "signature"},
      {"description size", badSize, 4, "124"},
      {"short header", shortHeader, 0, "header"},
      {"no width", Header(noWidth), 12, "0 x"},
      {"DXT5", Header(dxt5), 84, "'DXT5'"},
      {"luminance", Header(luminance), 80, "neither"},
      {"8 bits", Header(eightBit), 88, "bit count 8"},
      {"mask outside the pixel", Header(wideMask), 92, "mask"},
      {"second level missing", Concat(Header(twoLevels), std::vector<uint8_t>(8 + 3)), 136, "data ends"},
  };
  for (const auto& c : cases) {
    // A try block is used because the source, offset and message of the exception are examined,
    // not just its type.
    try {
      DDS::Read(c.file, "bad.dds");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.Source(), "bad.dds");
      EXPECT_EQ(e.Offset(), c.offset) << c.name;
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(DDS, WriterRefusesInconsistentSurfaces) {
  DDS::Surface surface = Chain(PixelFormat::DXT1, 8, 8);
  // One byte missing from the second level is enough for refusal, which shows that the check goes
  // beyond level 0.
  surface.Levels[1].pop_back();
  EXPECT_THROW(DDS::Write(surface), Error);
  EXPECT_THROW(DDS::Write({PixelFormat::Unknown, 1, 1, {{0, 0, 0, 0}}}), Error);
  EXPECT_THROW(DDS::Write({PixelFormat::DXT1, 4, 4, {}}), Error);
}

// Another program's DDS reader (Pillow, where it is installed) must see the pixels we decode.
TEST(DDS, AnotherReaderSeesTheSamePixels) {
  const char* python = "/usr/bin/python3";
  // The command fails both when the interpreter is absent and when the import fails; either way
  // the test is skipped.
  if (std::system((std::string(python) + " -c 'import PIL.Image' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "Pillow is not installed";
  }
  Testing::TempDir dir;
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3, PixelFormat::A8R8G8B8}) {
    const DDS::Surface surface = Chain(format, 64, 32);
    const std::string name = PixelFormatName(format);
    WriteFileAtomically(dir / (name + ".dds"), DDS::Write(surface));
    // The comparison covers level 0 alone, the picture an image reader opens by default.
    const Image ours = DecodeLevel(format, surface.Levels[0], 64, 32);
    WriteFileAtomically(dir / (name + ".rgba"), ours.Pixels());
    const std::string script =
        "import PIL.Image,sys; d=sys.argv[1]; im=PIL.Image.open(d+'.dds').convert('RGBA'); "
        "ok = im.size==(64,32) and im.tobytes()==open(d+'.rgba','rb').read(); "
        "sys.exit(0 if ok else 1)";
    // The script stands in double quotes and the path in single quotes for the shell, so the
    // script text must contain no double quote or dollar sign.
    const std::string command = std::string(python) + " -c \"" + script + "\" '" + (dir / name).string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << name;
  }
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
