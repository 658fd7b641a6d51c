/*
 * Converts the sub-header between its 34 stored bytes and its fields, and derives from the fields
 * the byte lengths that a decoder must find in the data. The constructor and ToBytes walk the
 * fields in the same order, so a change to one needs the same change in the other. The size
 * methods build on each other: StoredFrameLength uses FrameSize, which adds up StoredLevelSize.
 */
#include "myrel/graphics/TextureSubHeader.h"

#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

namespace {

constexpr uint32_t kFourCCDXT1 = 0x31545844, kFourCCDXT3 = 0x33545844;

// Writes low byte first whatever the host's byte order. The offset is not checked, so callers keep
// offset + 4 within 128.
void Put(std::array<uint8_t, 128>& header, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) header[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

TextureSubHeader::TextureSubHeader(std::span<const uint8_t> bytes, const std::string& source) {
  if (bytes.size() != kSize) {
    throw FormatError(
        source, 0,
        "a texture sub-header is " + std::to_string(kSize) + " bytes, this one " + std::to_string(bytes.size()));
  }
  ByteReader r(bytes, source);
  Width = r.ReadU16();
  Height = r.ReadU16();
  Depth = r.ReadU16();
  FrameWidth = r.ReadU16();
  FrameHeight = r.ReadU16();
  FrameCount = r.ReadU16();
  FormatCode = r.ReadU16();
  Reserved14 = r.ReadU16();
  AlphaChannels = r.ReadU8();
  MipLevels = r.ReadU8();
  Reserved18 = r.ReadU16();
  FirstLevelSize = r.ReadU32();
  FirstLevelPackedSize = r.ReadU32();
  FormatInfo = r.ReadU16();
  // This field starts at offset 30, which is not a multiple of 4, so copying the bytes over the
  // struct would misplace it; reading field by field avoids the padding.
  Reserved30 = r.ReadU32();
}

std::vector<uint8_t> TextureSubHeader::ToBytes() const {
  ByteWriter w(kSize);
  for (uint16_t v : {Width, Height, Depth, FrameWidth, FrameHeight, FrameCount, FormatCode, Reserved14}) w.WriteU16(v);
  w.WriteU8(AlphaChannels);
  w.WriteU8(MipLevels);
  w.WriteU16(Reserved18);
  w.WriteU32(FirstLevelSize);
  w.WriteU32(FirstLevelPackedSize);
  w.WriteU16(FormatInfo);
  w.WriteU32(Reserved30);
  return w.Take();
}

bool TextureSubHeader::IsDecodable() const {
  return FormatCode == kFormatCodeDXT1 || FormatCode == kFormatCodeDXT3 || FormatCode == kFormatCodeDXT3Alias;
}

// Every code but 31 gives DXT3, even one that IsDecodable refuses.
uint32_t TextureSubHeader::FourCC() const { return FormatCode == kFormatCodeDXT1 ? kFourCCDXT1 : kFourCCDXT3; }

uint64_t TextureSubHeader::StoredLevelSize(uint32_t level) const {
  // Level 16 would shift a 32-bit value by 32 bits, which is undefined, hence the cut-off. A first
  // level of 72 gives 18, then 4.
  return level >= 16 ? 0 : FirstLevelSize >> (2 * level);
}

uint64_t TextureSubHeader::FrameSize() const {
  uint64_t total = 0;
  for (uint32_t i = 0; i < MipLevels && i < 16; ++i) total += StoredLevelSize(i);
  return total;
}

uint64_t TextureSubHeader::StoredFrameLength(const std::string& source) const {
  if (FirstLevelPackedSize == 0) return FrameSize();
  // This happens when MipLevels is 0 and the first level is not. Without the check, a packed size
  // of 22 and a first level of 32 would wrap below zero.
  if (FrameSize() < FirstLevelSize) {
    throw FormatError(source, 0,
                      "the texture sub-header packs a top level of " + std::to_string(FirstLevelSize) +
                          " bytes into a frame of " + std::to_string(MipLevels) + " mip levels");
  }
  return uint64_t{FirstLevelPackedSize} + FrameSize() - FirstLevelSize;
}

std::array<uint8_t, 128> TextureSubHeader::DecodingDDSHeader() const {
  std::array<uint8_t, 128> header{};
  Put(header, 0, 0x20534444);  // "DDS "
  Put(header, 4, 124);
  Put(header, 8, 0x000A1007);  // caps, height, width, pixel format, mip-map count, linear size
  Put(header, 12, Height);
  Put(header, 16, Width);
  Put(header, 20, FirstLevelSize);
  Put(header, 24, Depth);
  Put(header, 28, MipLevels);
  Put(header, 76, 32);
  Put(header, 80, 4);  // four-character code present
  Put(header, 84, FourCC());
  Put(header, 108, 0x00401008);  // complex, texture, mip-map
  Put(header, 112, 0x00200000);  // volume
  return header;
}

}  // namespace Myrel::ContentManagement
