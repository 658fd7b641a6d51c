/*
 * Turns an animation entry's data into a CompiledAnimation. FromEntry names the entry for error
 * messages, FromEntryData unpacks its LZO stream, and Parse walks the unpacked header and body,
 * handing each chunk to AOBJ::Read or HLPR::Read through a reader limited to that chunk.
 */
#include "myrel/animation/CompiledAnimation.h"

#include <algorithm>

#include "myrel/archives/AssetEntry.h"
#include "myrel/codecs/LZO.h"
#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

namespace {

// A reader over a chunk's `length` bytes after its length field, whose errors name the chunk.
ByteReader ChunkReader(ByteReader& in, uint32_t length, const std::string& source, const char* tag) {
  // Taken before the bytes are read, so the new reader's errors still count from the start of the
  // unpacked data.
  const uint64_t at = in.AbsoluteOffset();
  in.Require(length, tag);
  return ByteReader(in.ReadBytes(length), source + " " + tag + " chunk", at);
}

}  // namespace

CompiledAnimation CompiledAnimation::FromEntryData(std::span<const uint8_t> data, const std::string& source) {
  if (data.size() < 4) throw FormatError(source, 0, "animation data of " + std::to_string(data.size()) + " bytes");
  std::vector<uint8_t> unpacked(kMaxUnpackedSize);
  // Goes in as the room available and comes back as the number of bytes unpacked.
  uint32_t length = kMaxUnpackedSize;
  try {
    LZO::DecompressRaw(data.data() + 4, static_cast<uint32_t>(data.size() - 4), unpacked.data(), &length);
  } catch (const Error& e) {
    // Raised again to say which entry failed.
    throw Error(source + ": the packed animation does not unpack: " + e.what());
  }
  unpacked.resize(length);
  return Parse(unpacked, source);
}

CompiledAnimation CompiledAnimation::FromEntry(Archives::AssetEntry& entry) {
  const std::string source = "animation entry '" + entry.DevSymbolName() + "' (ID " + std::to_string(entry.ID()) + ")";
  return FromEntryData(entry.Data(), source);
}

CompiledAnimation CompiledAnimation::Parse(std::span<const uint8_t> unpacked, const std::string& source) {
  ByteReader in(unpacked, source);
  in.Skip(12);
  in.ReadZString();
  in.Skip(4);
  const uint32_t bodyLength = in.ReadU32();
  ByteReader body = ChunkReader(in, bodyLength, source, "animation body");
  CompiledAnimation animation;
  const auto reserved = body.ReadBytes(5);
  std::copy(reserved.begin(), reserved.end(), animation.reserved.begin());
  while (!body.AtEnd()) {
    const size_t at = body.Position();
    const std::string tag = body.ReadCountedString(4);
    if (tag == "AOBJ") {
      // body is passed by reference, so its length field is already read when ChunkReader takes
      // the offset.
      ByteReader chunk = ChunkReader(body, body.ReadU32(), source, "AOBJ");
      animation.objects.push_back(AOBJ::Read(chunk));
    } else if (tag == "HLPR") {
      ByteReader chunk = ChunkReader(body, body.ReadU32(), source, "HLPR");
      animation.helpers.push_back(HLPR::Read(chunk));
    } else {
      body.FailAt(at, "unknown chunk tag");
    }
  }
  return animation;
}

}  // namespace Myrel::ContentManagement
