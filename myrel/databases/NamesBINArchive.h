#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "myrel/common/ArchivesExport.h"
#include "myrel/databases/NamesBINEntry.h"
#include "myrel/databases/NamesBINHeader.h"

namespace Myrel::Archives {

class NameOffsetIndex;
class NameTextIndex;

// The names table file: the names of database records and definition types, each with its key.
// The whole table is held in memory; the file is not kept open, so saving over it is allowed.
//
// Lookups return the first match in list order, as a scan would, but through hash indexes kept in
// step by AddEntry: by offset (offsets are unique) from the start, as every database load needs
// it; by key and by text built on first use. Entries keep their addresses until the table is released.
class MYREL_ARCHIVES_API NamesBINArchive {
 public:
  // Loads a file; FormatError when it ends before its counted names.
  explicit NamesBINArchive(const std::filesystem::path& filename);
  // Loads a file image held in memory; `source` names it in errors and becomes OriginalFileName.
  NamesBINArchive(std::span<const uint8_t> image, std::string source);
  ~NamesBINArchive();
  NamesBINArchive(const NamesBINArchive&) = delete;
  NamesBINArchive& operator=(const NamesBINArchive&) = delete;

  // std::out_of_range when `index` is not a name's index. Inline: database loads call it per record.
  const NamesBINEntry& Entries(int32_t index) const {
    if (index < 0 || index >= m_Count) ThrowIndexOutOfRange(index);
    return m_Entries[static_cast<size_t>(index)];
  }
  const std::string& OriginalFileName() const { return m_OriginalFileName; }
  int32_t EntryCount() const { return m_Count; }
  bool HasBeenModified() const { return m_Modified; }
  // The header as loaded; Save updates its count and next offset.
  const NamesBINHeader& Header() const;

  const NamesBINEntry* GetEntryByEnum(uint32_t enumval) const;
  const NamesBINEntry* GetEntryByOffset(uint32_t offset) const;
  const NamesBINEntry* GetEntryByName(const std::string& name) const;
  // The index of a name held by this table, or -1.
  int32_t GetEntryIndex(const NamesBINEntry* entry) const;

  // Appends a name keyed by its name CRC, without looking for duplicates. std::out_of_range on
  // a table with no names (there is no last name to continue from); Myrel::Error for a name
  // with a zero byte, which would cut the table's record in two.
  const NamesBINEntry& AddEntry(const std::string& name);
  // The Offset the next appended name receives; std::out_of_range on a table with no names.
  uint32_t NextOffset() const;

  // Writes the table atomically (a failure leaves an existing file as it was), with the
  // header's count and next offset recomputed. std::out_of_range on a table with no names.
  void Save(const std::filesystem::path& filename);
  // The bytes Save writes.
  std::vector<uint8_t> SaveToBytes();

  // Empties the list and frees the header; may be called twice.
  void Dispose();

 private:
  void Load(std::span<const uint8_t> image);
  void RequireHeader() const;
  [[noreturn]] void ThrowIndexOutOfRange(int32_t index) const;
  const NamesBINEntry& LastEntry() const;
  void IndexEntry(uint32_t index) const;
  void BuildIndexes() const;

  bool m_Modified = false;
  std::string m_OriginalFileName;
  std::optional<NamesBINHeader> m_Header;
  std::deque<NamesBINEntry> m_Entries;
  int32_t m_Count = 0;

  std::unique_ptr<NameOffsetIndex> m_ByOffset;

  mutable bool m_Indexed = false;
  mutable std::unordered_map<uint32_t, uint32_t> m_FirstByEnum;
  std::unique_ptr<NameTextIndex> m_FirstByName;
};

// The length of a name as stored: its 8-bit form.
MYREL_ARCHIVES_API uint32_t StoredNameLength(const std::string& utf8Name);

}  // namespace Myrel::Archives
