#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "myrel/common/ArchivesExport.h"
#include "myrel/databases/GameBINEntry.h"
#include "myrel/databases/NamesBINArchive.h"

namespace Myrel::Archives {

// A game definition database file, PC or XBox format, loaded whole: every block is inflated and
// every record's definition and name resolved through the names table given at load, which must
// outlive the database. The file is not kept open, so saving over it is allowed.
//
// The loaded blocks and records, and a save's working buffers, take memory in 2 MiB pieces (huge
// pages where the system offers them); the last 32 MiB of such pieces released stay with the
// process for the next load or save.
//
// Lookups return the first match in record order, as a scan would, through indexes built on
// first use and kept in step by AddEntry and by renaming a record.
class MYREL_ARCHIVES_API GameBINArchive {
 public:
  // The 9 bytes that open the file; byte 1 tells the format (0xAA: XBox, anything else: PC).
  static constexpr size_t kHeaderSize = 9;
  using Header = std::array<uint8_t, kHeaderSize>;
  static bool IsXBoxHeader(const Header& header);

  // Loads a file; FormatError when it is damaged (it names the file and the offset).
  GameBINArchive(const std::filesystem::path& filename, NamesBINArchive& names);
  // Loads a file image held in memory; `source` names it in errors and becomes OriginalFileName.
  GameBINArchive(std::span<const uint8_t> image, std::string source, NamesBINArchive& names);
  // A new database without records; header byte 1 chooses the format (0xAA: XBox).
  GameBINArchive(const Header& header, NamesBINArchive& names);
  ~GameBINArchive();
  GameBINArchive(const GameBINArchive&) = delete;
  GameBINArchive& operator=(const GameBINArchive&) = delete;

  // nullptr when `index` is not less than the number of records; std::out_of_range when negative.
  std::shared_ptr<GameBINEntry> Entries(int32_t index) const;
  const std::string& OriginalFileName() const { return m_OriginalFileName; }
  int32_t EntryCount() const { return m_Count; }
  // Records were added, or a record's data replaced.
  bool HasBeenModified() const;
  bool IsXBox() const;
  bool IsPC() const { return !IsXBox(); }
  // The 9 header bytes as loaded.
  const Header& HeaderBytes() const;
  NamesBINArchive& Names() const { return *m_Names; }

  // The record's index, -1 when this database does not list it.
  int32_t GetEntryIndex(const std::shared_ptr<GameBINEntry>& ent) const;
  std::shared_ptr<GameBINEntry> GetEntryByEnum(uint32_t enumval) const;
  std::shared_ptr<GameBINEntry> GetEntryByName(const std::string& name) const;
  // Every record of the definition, in record order.
  std::vector<std::shared_ptr<GameBINEntry>> GetEntriesByDefinition(const std::string& Definition) const;

  // Appends a record in the database's format, keyed by the name CRC of `Name`, with a copy of
  // the data.
  std::shared_ptr<GameBINEntry> AddEntry(const std::string& Name, const std::string& Definition, const uint8_t* data,
                                         uint32_t datalen);
  std::shared_ptr<GameBINEntry> AddEntry(const std::string& Name, const std::string& Definition,
                                         std::span<const uint8_t> data);
  // The same with the key given, to restore a record whose key is not its name's CRC.
  std::shared_ptr<GameBINEntry> AddEntryWithEnum(const std::string& Name, uint32_t nameEnum,
                                                 const std::string& Definition, std::span<const uint8_t> data);

  // Writes the database atomically (a failure leaves an existing file as it was), appending to
  // `names` the record and definition names it lacks; the caller saves `names` too. Everything
  // is laid out and compressed before the file is created, and names are appended only once
  // the file is written, so a record that cannot be stored (Myrel::Error) changes nothing.
  void Save(const std::filesystem::path& filename, NamesBINArchive& names);
  void Save(const std::filesystem::path& filename);
  // The bytes Save writes (appending missing names to `names` as Save does).
  std::vector<uint8_t> SaveToBytes(NamesBINArchive& names);

  // Empties the list and frees the header; records that callers hold stay valid. May be called twice.
  void Dispose();

 private:
  friend class GameBINEntry;

  void Load(std::span<const uint8_t> image);
  void RequireHeader() const;
  void Append(GameBINEntry& entry, size_t keeper);
  std::shared_ptr<GameBINEntry> Shared(size_t index) const;
  void EntryRenamed(const GameBINEntry& entry, const std::string& oldName, uint32_t oldEnum);
  void BuildIndexes() const;
  void IndexEntry(const GameBINEntry& entry) const;

  bool m_Modified = false;
  std::string m_OriginalFileName;
  NamesBINArchive* m_Names;
  std::optional<Header> m_Header;
  // The records in order, each kept alive by one of the keepers: the loaded block it lies in
  // (shared by the block's records, so that loading a record counts no reference), or itself.
  std::vector<GameBINEntry*> m_Entries;
  std::vector<uint32_t> m_KeeperOf;
  std::vector<std::shared_ptr<const void>> m_Keepers;
  int32_t m_Count = 0;

  // Record indexes of every name and key, in record order.
  mutable bool m_Indexed = false;
  mutable std::unordered_map<std::string, std::vector<uint32_t>> m_ByName;
  mutable std::unordered_map<uint32_t, std::vector<uint32_t>> m_ByEnum;
};

}  // namespace Myrel::Archives
