/*
 * Builds small pictures in several formats as starting inputs for the dds and image_files targets.
 * Most begin as a synthetic picture that goes through the library's own writers; layouts those
 * writers are not asked for are made by patching the bytes of a finished DDS file or by spelling
 * the file out by hand. The two registration objects at the end hand over the functions during
 * static initialization, and the seeds are made only when main calls them.
 */
#include <string>

#include "fuzz/seeds/Seeds.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "myrel/graphics/gfx/internal/DDS.h"
#include "myrel/graphics/gfx/internal/DIB.h"
#include "myrel/graphics/gfx/internal/MipChain.h"
#include "myrel/graphics/gfx/internal/PFM.h"
#include "myrel/graphics/gfx/internal/PPM.h"

namespace Myrel::Fuzz {

namespace {

using namespace ContentManagement::gfx;

// The casts keep the low eight bits, so larger pictures wrap: at x = 7 red is 280, stored as 24.
// Alpha alternates by column, starting with 100 at x = 0, so a picture one pixel wide has no
// opaque pixel.
Image Picture(uint32_t width, uint32_t height) {
  Image image(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      image.Set(x, y, {uint8_t(x * 40), uint8_t(y * 60), uint8_t((x + y) * 20), uint8_t(x % 2 ? 255 : 100)});
    }
  }
  return image;
}

// One encoded level is pushed for each image MipChain::Build returns, in its order, so the
// surface's level count follows the chain and not the levels argument.
Seed Surface(PixelFormat format, uint32_t width, uint32_t height, uint32_t levels) {
  DDS::Surface surface{format, width, height, {}};
  for (const Image& level : MipChain::Build(Picture(width, height), levels)) {
    surface.Levels.push_back(EncodeLevel(format, level));
  }
  return DDS::Write(surface);
}

// The header a texture entry is decoded through (volume flag, depth 0), with a 4 x 4 DXT1 level.
Seed EntryImage() {
  Seed file = Surface(PixelFormat::DXT1, 4, 4, 1);
  const uint32_t flags = 0x000A1007, mipCount = 1, caps = 0x00401008, caps2 = 0x00200000;
  // Stores the value low byte first at an offset from the start of the file, magic included: caps2
  // becomes 00 00 20 00 at bytes 112 to 115.
  auto put = [&file](size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  put(8, flags);
  put(28, mipCount);
  put(108, caps);
  put(112, caps2);
  return file;
}

// 2 x 1 R5G6B5, a layout the reader converts.
Seed MaskedImage() {
  Seed file = Surface(PixelFormat::X8R8G8B8, 2, 1, 1);
  // Cuts the file back to its header, so that the 32-bit pixels do not remain ahead of the 16-bit
  // ones appended below.
  file.resize(DDS::kHeaderSize);
  const uint32_t fields[][2] = {{88, 16}, {92, 0xF800}, {96, 0x07E0}, {100, 0x001F}};
  for (const auto& [offset, value] : fields) {
    for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  // Two little-endian pixels: 0xF81F has full red and blue, 0x07E0 full green.
  for (uint8_t b : {0x1F, 0xF8, 0xE0, 0x07}) file.push_back(b);
  return file;
}

std::vector<Seed> DDSSeeds() {
  return {Surface(PixelFormat::DXT1, 8, 8, 0),
          Surface(PixelFormat::DXT3, 4, 4, 1),
          Surface(PixelFormat::A8R8G8B8, 3, 2, 0),
          Surface(PixelFormat::R8G8B8, 2, 2, 1),
          Surface(PixelFormat::X8B8G8R8, 1, 4, 0),
          EntryImage(),
          MaskedImage()};
}

// Copies the characters without a terminating zero, so binary samples can be appended directly
// behind a text header.
Seed Text(const std::string& text) { return {text.begin(), text.end()}; }

Seed Paletted() {
  ByteWriter w;
  // A bitmap info header with no file header before it: 40 bytes long, 2 wide, 1 high.
  for (uint32_t v : {40u, 2u, 1u}) w.WriteU32(v);
  w.WriteU16(1);
  w.WriteU16(8);
  for (uint32_t v : {0u, 0u, 2835u, 2835u, 2u, 0u}) w.WriteU32(v);
  // Two four-byte palette entries, blue first, then one row of indices padded to four bytes. Pixel
  // 0 uses entry 1 (40, 50, 60) and pixel 1 uses entry 0.
  for (uint8_t b : {10, 20, 30, 0, 40, 50, 60, 0, 1, 0, 0, 0}) w.WriteU8(b);
  return w.Take();
}

std::vector<Seed> ImageFileSeeds() {
  Seed sixteenBit = Text("P6\n1 1\n65535\n");
  // With a maximum above 255 each sample takes two bytes, high byte first: 65535, 32768 and 1.
  for (uint8_t b : {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x01}) sixteenBit.push_back(b);
  Seed grey = Text("P5 2 1 255 ");
  grey.push_back(7);
  grey.push_back(200);
  // A positive scale marks the floats as big-endian, so the four bytes 3F 00 00 00 below are 0.5.
  Seed bigEndianGrey = Text("Pf\n1 1\n1.0\n");
  for (uint8_t b : {0x3F, 0x00, 0x00, 0x00}) bigEndianGrey.push_back(b);
  return {PPM::Write(Picture(3, 2)),
          Text("P3 # comment\n2 1\n255\n1 2 3\n4 5 6\n"),
          Text("P2\n1 2\n15\n0\n15\n"),
          grey,
          sixteenBit,
          PFM::Write(FloatImage::FromImage(Picture(2, 2))),
          bigEndianGrey,
          DIB::Write(Picture(3, 2)),
          DIB::Write(ImageFile::Read(PPM::Write(Picture(2, 3)), "opaque")),
          Paletted()};
}

const RegisterSeeds kDDS("dds", DDSSeeds);
const RegisterSeeds kImageFiles("image_files", ImageFileSeeds);

}  // namespace

}  // namespace Myrel::Fuzz
