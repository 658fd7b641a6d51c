#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "myrel/archives/AssetEntryHeader.h"

namespace Myrel {
class ByteWriter;
}

namespace Myrel::Archives {

class ArchiveFile;
class FileCursor;

// The entry header records of a loaded bank, as a compact index: where each record lies, and
// the fields that lookups compare (symbol names only from the first lookup by name on). Opening checks every record as
// a full read would, but builds no header record; the bank builds an entry when one is first asked for, reading its
// record from the file again, and answers lookups from the index until then (internal).
class LoadedEntryTable {
 public:
  // Passes over `count` records at the cursor. Raises FormatError for a damaged record.
  LoadedEntryTable(FileCursor& cursor, uint32_t count);

  size_t Count() const { return m_Count; }
  uint32_t RecordStart(size_t index) const { return m_Records[index].start; }
  uint32_t RecordLength(size_t index) const { return static_cast<uint32_t>(RecordEnd(index) - m_Records[index].start); }
  // The records lie back to back: each ends where the next starts.
  uint64_t RecordEnd(size_t index) const { return index + 1 < m_Count ? m_Records[index + 1].start : m_End; }

  uint32_t ID(size_t index) const { return m_Records[index].id; }
  uint32_t Type(size_t index) const { return m_Records[index].type; }
  // False when the record's symbol name cannot have `key` (NameKey of the name sought); true
  // when it may, which the caller confirms on the built entry. The first call reads every
  // record's name from `file` (the one the table was indexed from) once.
  bool SymbolNameMayHaveKey(size_t index, uint32_t key, const ArchiveFile& file) const;

  // Reads the record from `file` (the one it was indexed from) and builds its header.
  AssetEntryHeader ReadHeader(size_t index, const ArchiveFile& file) const;

  // Where the entry's data lies: the Length and StartOffset fields of its record. The first call
  // reads them for every record from `file` (the one the table was indexed from) once.
  struct DataPlace {
    uint32_t length;
    uint32_t startOffset;
  };
  DataPlace Data(size_t index, const ArchiveFile& file) const { return DataPlaces(file)[index]; }
  // The same for every record, by index, for passes over them all.
  std::span<const DataPlace> DataPlaces(const ArchiveFile& file) const {
    if (!m_DataPlaces) ReadDataPlaces(file);
    return std::span<const DataPlace>(m_DataPlaces.get(), m_Count);
  }
  // Appends the record as stored with another StartOffset: what AssetEntryHeader::Write makes
  // of the header read from it, without building that header.
  void WriteRecord(size_t index, uint32_t startOffset, const ArchiveFile& file, ByteWriter& out) const;

  // Equal names have equal keys.
  static uint32_t NameKey(std::string_view bytes);

 private:
  struct Record {
    uint32_t start;  // absolute offset in the file
    uint32_t id;
    uint32_t type;
  };

  void ReadNameKeys(const ArchiveFile& file) const;
  void ReadDataPlaces(const ArchiveFile& file) const;
  // Calls visit(index, bytes) with each record's bytes in order, read through the window. The
  // records were checked at opening, so only their fixed fields and names are taken from them.
  template <typename Visit>
  void ForEachRecord(const ArchiveFile& file, Visit visit) const;

  std::span<const uint8_t> RecordBytes(size_t index, const ArchiveFile& file) const;

  std::unique_ptr<Record[]> m_Records;
  size_t m_Count = 0;
  uint64_t m_End = 0;                                 // where the last record ends
  mutable std::vector<uint32_t> m_NameKeys;           // built by the first symbol lookup
  mutable std::unique_ptr<DataPlace[]> m_DataPlaces;  // built by the first recompile
  // The stretch of the table read last: entries are usually built in order, and one read then
  // serves many of them.
  mutable std::unique_ptr<uint8_t[]> m_Window;
  mutable size_t m_WindowCapacity = 0;
  mutable uint64_t m_WindowStart = 0;
  mutable size_t m_WindowSize = 0;
};

}  // namespace Myrel::Archives
