#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/archives/AssetEntryHeader.h"
#include "myrel/archives/FileCursor.h"

namespace Myrel::Archives {

// The entry header records of a loaded bank, kept as the bytes read from its file. Opening
// checks every record as a full read would, but builds nothing: the bank makes an entry object
// when one is first asked for and answers lookups from these bytes until then (internal).
class LoadedEntryTable {
 public:
  // Passes over `count` records at the cursor, which must be keeping the bytes it reads, and
  // takes those bytes over. Raises FormatError for a damaged record.
  LoadedEntryTable(FileCursor& cursor, uint32_t count);

  size_t Count() const { return m_RecordStarts.size(); }
  uint32_t RecordStart(size_t index) const { return m_RecordStarts[index]; }
  uint32_t RecordLength(size_t index) const;

  uint32_t ID(size_t index) const { return Field(index, 4); }
  uint32_t Type(size_t index) const { return Field(index, 8); }
  // True when the record's symbol name is exactly `bytes` (8-bit form).
  bool SymbolNameIs(size_t index, std::string_view bytes) const;

  AssetEntryHeader ReadHeader(size_t index) const;

 private:
  std::span<const uint8_t> Record(size_t index) const;
  uint32_t Field(size_t index, size_t at) const;

  std::string m_Path;
  std::vector<uint32_t> m_RecordStarts;  // absolute offsets in the file
  uint64_t m_End = 0;                    // where the last record ends
  FileCursor::Kept m_Bytes;
};

}  // namespace Myrel::Archives
