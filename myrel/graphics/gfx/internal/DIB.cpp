/*
 * Reads and writes bitmaps that lack the BMP file header by adding or removing that header around
 * the stb codec. Before decoding, the bitmap header is walked to find where the pixel rows start,
 * an offset the added file header must state, and to confirm that the rows are present. Writing
 * lets stb make a complete BMP and cuts off its front.
 */
#include "myrel/graphics/gfx/internal/DIB.h"

#include <cstdlib>

#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/internal/StbImage.h"

namespace Myrel::ContentManagement::gfx {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kRGB = 0, kBitFields = 3, kAlphaBitFields = 6;

bool IsKnownHeaderSize(uint32_t size) {
  return size == kCoreHeaderSize || size == kInfoHeaderSize || size == 52 || size == 56 || size == 108 || size == 124;
}

// The pixel rows must all be there before anything is decoded: the decoder allocates the whole
// picture first, and a few bytes must not be able to ask for a gigabyte.
void CheckPixelRows(ByteReader& reader, int64_t width, int64_t height, size_t bitsPerPixel) {
  // A negative height is allowed, since BMP uses it for rows stored top to bottom, so its absolute
  // value is bounded. The 64-bit type keeps abs defined for the lowest 32-bit value.
  if (width <= 0 || height == 0 || width > Image::kMaxSide || std::abs(height) > Image::kMaxSide) {
    reader.FailAt(4, "bitmap size " + std::to_string(width) + " x " + std::to_string(height) + " is outside 1 ... " +
                         std::to_string(Image::kMaxSide) + " on a side");
  }
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which round up to 12 bytes.
  const uint64_t stride = (uint64_t(width) * bitsPerPixel + 31) / 32 * 4;
  reader.RequireCount(static_cast<uint64_t>(std::abs(height)), stride, "pixel rows");
}

// Where the pixel rows start inside the DIB: after the header, the masks that follow an info
// header and the palette.
size_t PixelOffset(ByteReader& reader) {
  const uint32_t headerSize = reader.ReadU32();
  if (!IsKnownHeaderSize(headerSize))
    reader.FailAt(0, "bitmap header size " + std::to_string(headerSize) + " is unknown");
  // Four bytes of the header, its size field, have already been read.
  reader.Require(headerSize - 4, "the bitmap header");
  size_t bitsPerPixel = 0, paletteEntries = 0, paletteEntrySize = 4, masks = 0;
  int64_t width = 0, height = 0;
  if (headerSize == kCoreHeaderSize) {
    width = reader.ReadU16();
    height = reader.ReadU16();
    reader.Seek(10);
    bitsPerPixel = reader.ReadU16();
    // Core headers have 3-byte palette entries and no colour count, so the palette length follows
    // from the bit depth.
    paletteEntrySize = 3;
    paletteEntries = bitsPerPixel <= 8 ? size_t{1} << bitsPerPixel : 0;
  } else {
    width = reader.ReadI32();
    height = reader.ReadI32();
    reader.Seek(14);
    bitsPerPixel = reader.ReadU16();
    const uint32_t compression = reader.ReadU32();
    if (compression != kRGB && compression != kBitFields && compression != kAlphaBitFields) {
      reader.FailAt(16, "compressed bitmaps (compression " + std::to_string(compression) + ") are not supported");
    }
    reader.Seek(32);
    const uint32_t coloursUsed = reader.ReadU32();
    // Only the 40-byte header has its masks after it; the longer headers contain them, and
    // counting them again would move the pixel offset.
    if (headerSize == kInfoHeaderSize && compression == kBitFields) masks = 12;
    if (headerSize == kInfoHeaderSize && compression == kAlphaBitFields) masks = 16;
    // An explicit count wins at any depth. With none, an 8-bit picture has 256 entries, which puts
    // the pixels at 40 + 1024 = 1064.
    paletteEntries = coloursUsed != 0 ? coloursUsed : (bitsPerPixel <= 8 ? size_t{1} << bitsPerPixel : 0);
  }
  reader.Seek(headerSize);
  reader.Require(masks, "the colour masks");
  reader.Skip(masks);
  reader.Skip(reader.RequireCount(paletteEntries, paletteEntrySize, "palette entries") * paletteEntrySize);
  const size_t offset = reader.Position();
  // The rows are counted from the current position, so this must follow the skips over masks and
  // palette.
  CheckPixelRows(reader, width, height, bitsPerPixel);
  return offset;
}

}  // namespace

bool DIB::LooksLikeDIB(std::span<const uint8_t> file) {
  if (file.size() < kCoreHeaderSize) return false;
  const uint32_t headerSize = file[0] | file[1] << 8 | file[2] << 16 | uint32_t{file[3]} << 24;
  // The second test also guarantees that the plane count read below lies inside the data.
  if (!IsKnownHeaderSize(headerSize) || file.size() < headerSize) return false;
  const size_t planes = headerSize == kCoreHeaderSize ? 8 : 12;
  return file[planes] == 1 && file[planes + 1] == 0;
}

Image DIB::Read(std::span<const uint8_t> file, const std::string& source) {
  ByteReader reader(file, source);
  // The size plus 14 has to fit the 32-bit fields of the file header built below.
  if (file.size() > UINT32_MAX / 2) reader.Fail("bitmap is too large to decode");
  const size_t pixels = PixelOffset(reader);
  // stb reads BMP files; give it the file header a BMP would have.
  ByteWriter bmp(kFileHeaderSize + file.size());
  bmp.WriteU8('B');
  bmp.WriteU8('M');
  bmp.WriteU32(static_cast<uint32_t>(kFileHeaderSize + file.size()));
  bmp.WriteU32(0);
  // Counted from the start of the file: 14 + 40 = 54 with an info header and no masks or palette.
  bmp.WriteU32(static_cast<uint32_t>(kFileHeaderSize + pixels));
  bmp.WriteBytes(file);
  return StbImage::Read(bmp.Data(), source);
}

std::vector<uint8_t> DIB::Write(const Image& image) {
  auto bmp = StbImage::Write(image, TextureFileType::BMP);
  bmp.erase(bmp.begin(), bmp.begin() + kFileHeaderSize);
  return bmp;
}

}  // namespace Myrel::ContentManagement::gfx
