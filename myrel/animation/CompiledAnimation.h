#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "myrel/animation/AnimationRecords.h"
#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::Archives {
class AssetEntry;
}

namespace Myrel::ContentManagement {

// A compiled animation as an animation entry packs it: the entry's data is a uint32 (not read)
// and a raw LZO1X stream that unpacks to at most kMaxUnpackedSize bytes:
//   12 bytes, the animation's name, 4 bytes (none of them kept), a uint32 body length B,
//   then B bytes of body: 5 reserved bytes and AOBJ and HLPR chunks.
// Offsets in errors are offsets in the unpacked bytes.
class MYREL_CM_API CompiledAnimation {
 public:
  static constexpr uint32_t kMaxUnpackedSize = 1000000;

  CompiledAnimation() = default;
  // Unpacks and parses an entry's data. Raises Myrel::Error for data too short to hold the
  // stream, an LZO stream that is damaged or unpacks to more than kMaxUnpackedSize bytes, and the
  // errors of Parse.
  static CompiledAnimation FromEntryData(std::span<const uint8_t> data, const std::string& source);
  static CompiledAnimation FromEntry(Archives::AssetEntry& entry);
  // Parses unpacked bytes. Raises Myrel::FormatError, naming the chunk and offset, for a field or
  // chunk that runs past the data or the body length, an unknown chunk tag, and the index table
  // faults XSEQ::Read names.
  static CompiledAnimation Parse(std::span<const uint8_t> unpacked, const std::string& source);

  std::array<uint8_t, 5> reserved = {};
  std::vector<AOBJ> objects;
  std::vector<HLPR> helpers;

  bool operator==(const CompiledAnimation&) const = default;
};

}  // namespace Myrel::ContentManagement
