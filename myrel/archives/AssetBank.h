#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "myrel/archives/AssetArchiveItem.h"
#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/TypeCountEntry.h"
#include "myrel/common/ArchivesExport.h"

namespace Myrel {
class AtomicFileWriter;
class ByteWriter;
}  // namespace Myrel

namespace Myrel::Archives {

class ArchiveFile;
class FileCursor;
class LoadedEntryTable;

// An ordered list of entries inside an archive; the bank owns its entries. The formats derive
// their banks from it and add the bank record of their files.
class MYREL_ARCHIVES_API AssetBank : public AssetArchiveItem {
 public:
  ~AssetBank() override;

  // The entry at `index` (0-based); std::out_of_range outside 0..EntryCount()-1.
  AssetEntry& Entries(int32_t index) const;
  int32_t EntryCount() const { return static_cast<int32_t>(m_Count); }
  bool HasBeenModified() const { return m_Modified; }

  // An ID no entry of the bank uses: one more than the largest (1 for an empty bank). Nothing is
  // reserved: two calls without an AddEntry between them return the same value.
  uint32_t GetNewID() const;
  // The first entry, in list order, with the ID or the exact symbol name; nullptr when none.
  AssetEntry* FindEntryByID(uint32_t id) const;
  AssetEntry* FindEntryBySymbolName(const std::string& name) const;

  // Takes ownership of `ent`, appends it and returns its index. The entry keeps the bank it was
  // constructed for.
  virtual int32_t AddEntry(std::unique_ptr<AssetEntry> ent);

  // Library-internal: the parts of a recompile, called by the archive in this order. The check
  // runs before the output file is created, so that nothing is written when it fails.
  virtual void RecompileCheck(int32_t index) const = 0;
  virtual void RecompileWriteContent(AtomicFileWriter& out) = 0;
  virtual void RecompileWriteEntries(AtomicFileWriter& out) = 0;
  // Appends the bank's record of the bank table.
  virtual void RecompileWriteHeader(ByteWriter& out) = 0;

  virtual void Dispose();

  // Library-internal: true when an entry has a new header or new data (for the archive's
  // HasBeenModified); entries not built yet are as loaded.
  bool HasNewEntry() const;

  // Whether a recompile writes the bank's type table (one pair per distinct entry type, in order
  // of first appearance) ahead of its entry records. A bank loaded from a file does; a bank
  // created in memory writes an empty table unless this is set, which makes its file exactly
  // what a recompile of that file (opened again) writes.
  bool WritesTypeTable() const { return m_WritesTypeTable; }
  void SetWritesTypeTable(bool value) { m_WritesTypeTable = value; }

  // The type table a recompile writes when WritesTypeTable().
  std::vector<TypeCountEntry> BuildTypeTable() const;
  static constexpr size_t kTypeTableCapacity = 1024;

  // What a recompile will write for this bank: its entries' data with fill, and its entry table.
  uint64_t RecompileContentSize(uint32_t blockSize) const;
  uint64_t RecompileEntryTableSize() const;

 protected:
  explicit AssetBank(AssetArchive& archive);

  // Reads `count` entry header records back to back at the cursor. Every record is checked
  // now; the entry objects are built on first use. The bank then writes its type table.
  MYREL_ARCHIVES_LOCAL void LoadEntries(FileCursor& cursor, uint32_t count);
  // The checks every format shares: entries need a block size, data that can be written, and
  // (when it is written) a type table that fits.
  void CheckEntriesCanBeWritten(const std::string& bank, uint32_t blockSize) const;
  // Each entry's data followed by zero fill up to the next multiple of `blockSize`.
  void WriteContentWithFill(AtomicFileWriter& out, uint32_t blockSize);
  // The type table (empty unless WritesTypeTable()), then every entry's header record.
  void WriteTypeTableAndRecords(AtomicFileWriter& out);

  bool m_Modified = false;
  bool m_WritesTypeTable = false;
  // One slot per entry, made when the first entry is built or added (none until then): loaded
  // entries not asked for yet are empty slots, built from m_Loaded on first use.
  mutable std::vector<std::unique_ptr<AssetEntry>> m_Entries;
  size_t m_Count = 0;  // the entries, built or not

 private:
  // The entry at `index`, built from its loaded record when it does not exist yet.
  AssetEntry& Entry(size_t index) const;
  MYREL_ARCHIVES_LOCAL const ArchiveFile& SourceFileOfLoadedEntries() const;
  uint32_t IDOf(size_t index) const;
  uint32_t TypeOf(size_t index) const;

  // A recompile writes the loaded entries not built yet straight from their stored records and
  // data, and keeps where their data went for when they are built.
  bool WriteStoredData(size_t index, AtomicFileWriter& out, uint32_t& length);
  void WriteStoredRecord(size_t index, ByteWriter& records);
  // The same for a run of such entries from `first`, at once; each returns how many it wrote
  // (WriteStoredDataRun none when the usual way serves better).
  size_t WriteStoredDataRun(size_t first, AtomicFileWriter& out, uint32_t blockSize);
  size_t WriteStoredRecords(size_t first, AtomicFileWriter& out);

  // True while no entry is built or added: every pass can then take what it needs from the
  // loaded records alone.
  bool AllAsStored() const { return m_BuiltCount == 0; }
  // The entry at `index` when it is built or added, else nullptr.
  AssetEntry* Built(size_t index) const { return m_BuiltCount == 0 ? nullptr : m_Entries[index].get(); }

  std::unique_ptr<LoadedEntryTable> m_Loaded;
  mutable size_t m_BuiltCount = 0;  // entries of m_Entries that exist
  // By index of the loaded entries: the data offset the last recompile gave each that was not
  // built (none for those it has not reached).
  class RecompileStartOffsets {
   public:
    void Resize(size_t count) {
      m_Values.resize(count);
      m_Given.resize(count);
    }
    void Clear() {
      m_Values.clear();
      m_Given.clear();
    }
    void Give(size_t index, uint32_t offset) {
      m_Values[index] = offset;
      m_Given[index] = true;
    }
    std::optional<uint32_t> Of(size_t index) const {
      if (index >= m_Given.size() || !m_Given[index]) return std::nullopt;
      return m_Values[index];
    }

   private:
    std::vector<uint32_t> m_Values;
    std::vector<bool> m_Given;
  };
  RecompileStartOffsets m_RecompileStartOffsets;
};

}  // namespace Myrel::Archives
