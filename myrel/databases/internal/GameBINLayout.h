#pragma once

#include <cstddef>
#include <cstdint>

// The layout of the game definition database file:
//
//   9-byte header (byte 1 is 0xAA in the XBox format), N, N main table records,
//   M, M block records (the last a terminator), the compressed length, M - 1 zlib streams.
//
// A block inflates to K uint16 offsets of its K records (counted from the block's start), then
// the records' bytes back to back. In the XBox format each record's bytes begin with its
// zero-terminated name.
namespace Myrel::Archives {

struct GameBINMainTableEntry {
  static constexpr size_t kSize = 12;
  uint32_t DefinitionOffset;  // names table Offset of the definition name
  uint32_t NameKey;           // PC: names table Offset of the record name (or kNoName); XBox: NameEnum
  uint32_t DefinitionIndex;   // the record's number among the records of its definition
};
static_assert(sizeof(GameBINMainTableEntry) == GameBINMainTableEntry::kSize);

struct GameBINSecondTableEntry {
  static constexpr size_t kSize = 8;
  uint32_t FirstEntry;        // index of the block's first record
  uint32_t CompressedOffset;  // of its stream, from the start of the compressed area
};
static_assert(sizeof(GameBINSecondTableEntry) == GameBINSecondTableEntry::kSize);

namespace GameBINLimits {
constexpr size_t kHeaderSize = 9;
constexpr size_t kPlatformByte = 1;
constexpr uint8_t kXBoxMarker = 0xAA;
constexpr uint32_t kNoName = 0xFFFFFFFF;
// What the game's reader has room for: a written block inflates to at most kBlockBytes (its
// offsets included) and holds at most kBlockRecords records; its stream takes at most
// kCompressedBlockBytes; the block table holds kMaxBlocks blocks and the terminator.
constexpr size_t kBlockBytes = 32768;
constexpr size_t kBlockRecords = 2048;
constexpr size_t kCompressedBlockBytes = 32768;
constexpr size_t kMaxBlocks = 1023;
// A loaded block may inflate to this much.
constexpr size_t kInflatedBlockBytes = 65536;
}  // namespace GameBINLimits

}  // namespace Myrel::Archives
