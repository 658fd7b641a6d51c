/*
 * Converts between DDS file bytes and a surface holding one byte vector per mip level. Reading
 * parses the fixed header, chooses a layout from its pixel format fields, then walks the levels in
 * file order, either copying the bytes or widening them to a 32-bit format. Writing validates the
 * whole surface before it emits a header and the level bytes. Both directions share one table of
 * channel masks, which is why an uncompressed surface comes back in the format it was written in.
 */
#include "myrel/graphics/gfx/internal/DDS.h"

#include <algorithm>
#include <array>
#include <bit>

#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/internal/MipChain.h"

namespace Myrel::ContentManagement::gfx {

namespace {

constexpr uint32_t kMagic = 0x20534444;  // "DDS "
constexpr uint32_t kDescriptionSize = 124;
constexpr uint32_t kPixelFormatSize = 32;

// Surface description flags.
constexpr uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormatFlag = 0x1000,
                   kMipMapCount = 0x20000, kLinearSize = 0x80000, kDepth = 0x800000;
// Pixel format flags.
constexpr uint32_t kAlphaPixels = 0x1, kFourCC = 0x4, kRGB = 0x40;
// Caps and caps2.
constexpr uint32_t kComplex = 0x8, kTexture = 0x1000, kMipMap = 0x400000;
constexpr uint32_t kVolume = 0x200000;

// The masks stand in the order red, green, blue, alpha; an alpha mask of 0 means the pixel has no
// alpha.
struct Masks {
  uint32_t bitCount;
  std::array<uint32_t, 4> rgba;
};

// Values as the file gives them. ReadHeader checks the range of width and height, but depth and
// mipMapCount stay raw until IsVolume and LevelCountOf interpret them.
struct Header {
  uint32_t flags, height, width, depth, mipMapCount;
  uint32_t pixelFlags, fourCC;
  Masks masks;
  uint32_t caps2;
};

// LayoutOf searches this table by masks and WritePixelFormat by format. WritePixelFormat uses the
// entry it finds directly, so an uncompressed format accepted for writing must be listed here.
constexpr std::array<std::pair<PixelFormat, Masks>, 5> kKnownLayouts = {{
    {PixelFormat::A8R8G8B8, {32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}},
    {PixelFormat::X8R8G8B8, {32, {0xFF0000, 0xFF00, 0xFF, 0}}},
    {PixelFormat::A8B8G8R8, {32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}}},
    {PixelFormat::X8B8G8R8, {32, {0xFF, 0xFF00, 0xFF0000, 0}}},
    {PixelFormat::R8G8B8, {24, {0xFF0000, 0xFF00, 0xFF, 0}}},
}};

// The first character is the lowest byte, so 0x35545844 gives DXT5. Bytes outside printable ASCII
// become question marks to keep the error message readable.
std::string FourCCText(uint32_t code) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

Header ReadHeader(ByteReader& reader) {
  // Asking for all 128 bytes first makes a short file fail at offset 0 with one message, not in
  // the middle of some field.
  reader.Require(DDS::kHeaderSize, "the DDS header");
  if (reader.ReadU32() != kMagic) reader.FailAt(0, "not a DDS file (no \"DDS \" signature)");
  if (reader.ReadU32() != kDescriptionSize) reader.FailAt(4, "DDS surface description size is not 124");
  Header h{};
  h.flags = reader.ReadU32();
  h.height = reader.ReadU32();
  h.width = reader.ReadU32();
  reader.ReadU32();  // pitch or linear size: recomputed
  h.depth = reader.ReadU32();
  h.mipMapCount = reader.ReadU32();
  // The eight fields read so far end at offset 32; the next 44 bytes are skipped to reach the
  // pixel format.
  reader.Seek(76);
  if (reader.ReadU32() != kPixelFormatSize) reader.FailAt(76, "DDS pixel format size is not 32");
  h.pixelFlags = reader.ReadU32();
  h.fourCC = reader.ReadU32();
  h.masks.bitCount = reader.ReadU32();
  for (auto& mask : h.masks.rgba) mask = reader.ReadU32();
  reader.ReadU32();  // caps
  h.caps2 = reader.ReadU32();
  reader.Seek(DDS::kHeaderSize);
  // Level sizes and allocations derive from these two numbers, so they are bounded before anything
  // uses them. The reported offset is that of the height, whichever side is wrong.
  if (h.width == 0 || h.height == 0 || h.width > Image::kMaxSide || h.height > Image::kMaxSide) {
    reader.FailAt(12, "DDS size " + std::to_string(h.width) + " x " + std::to_string(h.height) + " is outside 1 ... " +
                          std::to_string(Image::kMaxSide) + " on a side");
  }
  return h;
}

// A channel of an uncompressed pixel: where its bits are and how to widen them to 8 bits.
struct Channel {
  uint32_t mask;
  int shift;
  uint32_t maximum;
};

Channel ChannelOf(uint32_t mask) {
  // An absent channel must leave here: countr_zero(0) is 32, and shifting a 32-bit value by 32 is
  // undefined. For a present one such as 0x07E0 the shift is 5 and the maximum 63.
  if (mask == 0) return {0, 0, 0};
  const int shift = std::countr_zero(mask);
  return {mask, shift, mask >> shift};
}

uint8_t Widen(uint32_t pixel, const Channel& channel, uint8_t absent) {
  if (channel.mask == 0) return absent;
  // 64 bits are needed because a wide mask times 255 overflows 32. Half the maximum is added to
  // round to nearest: 16 of 31 gives (4080 + 15) / 31 = 132, and 31 gives 255.
  const uint64_t value = (pixel & channel.mask) >> channel.shift;
  return static_cast<uint8_t>((value * 255 + channel.maximum / 2) / channel.maximum);
}

// Any uncompressed RGB layout to A8R8G8B8 (or X8R8G8B8 without alpha).
std::vector<uint8_t> ConvertMasked(std::span<const uint8_t> in, const Masks& masks, PixelFormat target, uint32_t width,
                                   uint32_t height) {
  const size_t bytesPerPixel = masks.bitCount / 8;
  std::array<Channel, 4> channels;
  for (size_t c = 0; c < 4; ++c) channels[c] = ChannelOf(masks.rgba[c]);
  Image image(width, height);
  auto out = image.Pixels();
  for (size_t pixel = 0; pixel < image.PixelCount(); ++pixel) {
    uint32_t value = 0;
    // Pixels are little-endian and packed without row padding. The bytes 1F F8 make 0xF81F, which
    // under 5-6-5 masks is full red, no green and full blue.
    for (size_t b = 0; b < bytesPerPixel; ++b) value |= uint32_t{in[pixel * bytesPerPixel + b]} << (8 * b);
    for (size_t c = 0; c < 4; ++c) out[pixel * 4 + c] = Widen(value, channels[c], c == 3 ? 255 : 0);
  }
  return EncodeLevel(target, image);
}

// The format the surface is kept in, and the masks to convert from when they are not its own.
struct Layout {
  PixelFormat format;
  bool convert;
  Masks masks;
};

Layout LayoutOf(const Header& h, const ByteReader& reader) {
  // The four-character code is tested first, so it wins when a header also sets the RGB flag. The
  // DXT enumerators have their file codes as values, hence the casts.
  if (h.pixelFlags & kFourCC) {
    if (h.fourCC == static_cast<uint32_t>(PixelFormat::DXT1)) return {PixelFormat::DXT1, false, {}};
    if (h.fourCC == static_cast<uint32_t>(PixelFormat::DXT3)) return {PixelFormat::DXT3, false, {}};
    reader.FailAt(84, "DDS four-character code '" + FourCCText(h.fourCC) + "' is not supported");
  }
  if (!(h.pixelFlags & kRGB)) reader.FailAt(80, "DDS pixel format is neither a four-character code nor RGB");
  Masks masks = h.masks;
  // This must come before the table search: a 32-bit layout with an alpha mask but no alpha flag
  // then matches X8R8G8B8 and keeps its bytes.
  if (!(h.pixelFlags & kAlphaPixels)) masks.rgba[3] = 0;
  if (masks.bitCount != 16 && masks.bitCount != 24 && masks.bitCount != 32) {
    reader.FailAt(88, "DDS RGB bit count " + std::to_string(masks.bitCount) + " is not supported");
  }
  for (const auto& [format, known] : kKnownLayouts) {
    if (known.bitCount == masks.bitCount && known.rgba == masks.rgba) return {format, false, masks};
  }
  // The highest value a mask may have, for example 0xFFFF for 16 bits, so a mask of 0xFF0000 is
  // refused there.
  const uint64_t limit = masks.bitCount == 32 ? UINT32_MAX : (uint64_t{1} << masks.bitCount) - 1;
  for (uint32_t mask : masks.rgba) {
    if (mask > limit) reader.FailAt(92, "DDS channel mask lies outside the pixel's bits");
  }
  return {masks.rgba[3] ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8, true, masks};
}

size_t StoredLevelSize(const Layout& layout, uint32_t width, uint32_t height) {
  // The size in the file follows the stored bit count, not the target format: a 4 x 4 level of
  // 16-bit pixels takes 32 bytes here although it is widened afterwards.
  if (layout.convert) return size_t{width} * height * (layout.masks.bitCount / 8);
  return LevelByteSize(layout.format, width, height);
}

uint32_t LevelCountOf(const Header& h) {
  // A count without its flag, or a count of 0, means a single level. The cap then cuts 5 claimed
  // levels of a 4 x 4 surface to 3 (4, 2, 1).
  const uint32_t stored = (h.flags & kMipMapCount) && h.mipMapCount > 0 ? h.mipMapCount : 1;
  return std::min(stored, MipChain::FullChainLength(h.width, h.height));
}

bool IsVolume(const Header& h) { return (h.caps2 & kVolume) && (h.flags & kDepth) && h.depth > 1; }

// Runs before any output. The format is checked first because the size calculations depend on it,
// and the level count before the loop shifts by level number.
void CheckSurface(const DDS::Surface& surface) {
  if (!IsSupported(surface.Format))
    throw Error("cannot write pixel format " + PixelFormatName(surface.Format) + " to DDS");
  Image::CheckSize(surface.Width, surface.Height, "DDS surface");
  if (surface.Levels.empty() || surface.Levels.size() > MipChain::FullChainLength(surface.Width, surface.Height)) {
    throw Error("a DDS surface of " + std::to_string(surface.Width) + " x " + std::to_string(surface.Height) +
                " cannot have " + std::to_string(surface.Levels.size()) + " levels");
  }
  for (size_t i = 0; i < surface.Levels.size(); ++i) {
    const size_t expected =
        LevelByteSize(surface.Format, std::max(1u, surface.Width >> i), std::max(1u, surface.Height >> i));
    // The size must match exactly: levels are stored back to back without lengths, so one short
    // level would move all later ones for a reader.
    if (surface.Levels[i].size() != expected) {
      throw Error("DDS level " + std::to_string(i) + " holds " + std::to_string(surface.Levels[i].size()) +
                  " bytes, not " + std::to_string(expected));
    }
  }
}

void WritePixelFormat(ByteWriter& writer, PixelFormat format) {
  writer.WriteU32(kPixelFormatSize);
  if (IsCompressed(format)) {
    writer.WriteU32(kFourCC);
    writer.WriteU32(static_cast<uint32_t>(format));
    // Bit count and four masks are unused for compressed formats; 12 + 20 bytes keep the block at
    // 32, as in the uncompressed branch.
    writer.WriteZeros(20);
    return;
  }
  const auto known = std::find_if(kKnownLayouts.begin(), kKnownLayouts.end(),
                                  [format](const auto& entry) { return entry.first == format; });
  const Masks& masks = known->second;
  writer.WriteU32(kRGB | (masks.rgba[3] ? kAlphaPixels : 0));
  writer.WriteU32(0);
  writer.WriteU32(masks.bitCount);
  for (uint32_t mask : masks.rgba) writer.WriteU32(mask);
}

}  // namespace

bool DDS::HasSignature(std::span<const uint8_t> file) {
  return file.size() >= 4 && file[0] == 'D' && file[1] == 'D' && file[2] == 'S' && file[3] == ' ';
}

DDS::Surface DDS::Read(std::span<const uint8_t> file, const std::string& source) {
  ByteReader reader(file, source);
  const Header h = ReadHeader(reader);
  const Layout layout = LayoutOf(h, reader);
  const uint32_t levelCount = LevelCountOf(h);
  Surface surface{layout.format, h.width, h.height, {}};
  surface.Levels.reserve(levelCount);
  for (uint32_t i = 0; i < levelCount; ++i) {
    // A side stops at 1 while the other goes on halving: 16 x 4 runs 8 x 2, 4 x 1, 2 x 1, 1 x 1.
    const uint32_t width = std::max(1u, h.width >> i);
    const uint32_t height = std::max(1u, h.height >> i);
    const size_t size = StoredLevelSize(layout, width, height);
    // Taking the bytes before converting means a truncated level fails before its image is
    // allocated.
    const auto bytes = reader.ReadBytes(size);
    if (layout.convert) {
      surface.Levels.push_back(ConvertMasked(bytes, layout.masks, layout.format, width, height));
    } else {
      surface.Levels.emplace_back(bytes.begin(), bytes.end());
    }
    // The slices of a level lie together and their number halves with each level: a depth of 5
    // skips 4, then 1, then 0. Without the skip, the next level would be read from the second
    // slice.
    if (IsVolume(h)) {
      // The other slices of this level: only the first slice is kept.
      const uint64_t slices = std::max(1u, h.depth >> i);
      reader.Skip(reader.RequireCount(slices - 1, size, "DDS volume slices") * size);
    }
  }
  return surface;
}

std::vector<uint8_t> DDS::Write(const Surface& surface) {
  CheckSurface(surface);
  const bool compressed = IsCompressed(surface.Format);
  const bool mipMapped = surface.Levels.size() > 1;
  size_t total = kHeaderSize;
  for (const auto& level : surface.Levels) total += level.size();
  ByteWriter writer(total);
  writer.WriteU32(kMagic);
  writer.WriteU32(kDescriptionSize);
  writer.WriteU32(kCaps | kHeight | kWidth | kPixelFormatFlag | (compressed ? kLinearSize : kPitch) |
                  (mipMapped ? kMipMapCount : 0));
  writer.WriteU32(surface.Height);
  writer.WriteU32(surface.Width);
  // Compressed surfaces store the byte size of level 0, others the bytes of one row: 32768 for 256
  // x 256 DXT1, 12 for A8R8G8B8 that is 3 wide.
  writer.WriteU32(
      static_cast<uint32_t>(compressed ? surface.Levels[0].size() : LevelByteSize(surface.Format, surface.Width, 1)));
  writer.WriteU32(0);  // depth
  // A single level is written as 0, to agree with the flag left out above; LevelCountOf turns that
  // back into 1.
  writer.WriteU32(mipMapped ? static_cast<uint32_t>(surface.Levels.size()) : 0);
  writer.WriteZeros(44);
  WritePixelFormat(writer, surface.Format);
  writer.WriteU32(kTexture | (mipMapped ? kComplex | kMipMap : 0));
  // These bytes end the header at 128, where Read expects level 0.
  writer.WriteZeros(16);  // caps2, caps3, caps4, reserved
  for (const auto& level : surface.Levels) writer.WriteBytes(level);
  return writer.Take();
}

}  // namespace Myrel::ContentManagement::gfx
