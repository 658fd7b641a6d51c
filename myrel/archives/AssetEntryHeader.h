#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "myrel/common/ArchivesExport.h"

namespace Myrel {
class ByteReader;
class ByteWriter;
}  // namespace Myrel

namespace Myrel::Archives {

class FileCursor;

// One name of the development sources an entry was built from. `Text` holds the 8-bit bytes as
// stored; `TextLength` counts them.
struct MYREL_ARCHIVES_API DevSourceEntry {
  uint32_t TextLength = 0;
  std::string Text;

  bool operator==(const DevSourceEntry&) const = default;
};

// The header record of an archive entry, in both archive formats. Text fields hold the 8-bit
// bytes exactly as stored; AssetEntry converts them to and from UTF-8. Copies are deep.
//
// On disk, little-endian without alignment: MagicNumber, ID, Type, Length, StartOffset,
// DevFileType, DevSymbolNameLength, the name bytes, DevCRC, DevSourceCount, each source as a
// length and its bytes, SubHeaderLength and the sub-header bytes. No text carries a terminator.
struct MYREL_ARCHIVES_API AssetEntryHeader {
  uint32_t MagicNumber = 0;
  uint32_t ID = 0;
  uint32_t Type = 0;
  uint32_t Length = 0;
  uint32_t StartOffset = 0;
  uint32_t DevFileType = 0;
  uint32_t DevSymbolNameLength = 0;
  std::string DevSymbolName;
  uint32_t DevCRC = 0;
  uint32_t DevSourceCount = 0;
  std::vector<DevSourceEntry> DevSources;
  uint32_t SubHeaderLength = 0;
  std::vector<uint8_t> SubHeader;

  bool operator==(const AssetEntryHeader&) const = default;

  // The smallest record: every number, empty texts, no sources, no sub-header.
  static constexpr uint32_t kMinimumLength = 40;

  // Reads one record at the cursor, leaving it at the end of the record.
  MYREL_ARCHIVES_LOCAL static AssetEntryHeader Read(FileCursor& in);
  // The same from bytes already in memory; FormatError when they end inside the record.
  static AssetEntryHeader Read(ByteReader& in);
  // Appends the record in its on-disk layout.
  void Write(ByteWriter& out) const { Write(out, StartOffset); }
  // The same with another StartOffset.
  void Write(ByteWriter& out, uint32_t startOffset) const;
  // The length of the record on disk.
  uint64_t RecordLength() const;

  void SetSymbolName(std::string bytes);
  void SetSources(const std::vector<std::string>& bytes);
  void SetSubHeader(std::vector<uint8_t> bytes);
};

}  // namespace Myrel::Archives
