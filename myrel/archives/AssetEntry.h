#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "myrel/archives/AssetArchiveItem.h"
#include "myrel/archives/AssetEntryHeader.h"
#include "myrel/archives/CopyOnWriteHeader.h"
#include "myrel/archives/EntryDataSource.h"
#include "myrel/common/ArchivesExport.h"

namespace Myrel {
class AtomicFileWriter;
class ByteWriter;
}  // namespace Myrel

namespace Myrel::Archives {

class AssetBank;
class FileCursor;

// One asset of a bank: a header record and a block of data. Header records are copy-on-write:
// the record read from the file (source) is never changed; the first edit creates the new
// record as a copy of it, and reads use the new record when there is one. Data is read from the
// archive's file on first use and kept until Purge, a recompile (unless it was set in memory)
// or release.
class MYREL_ARCHIVES_API AssetEntry : public AssetArchiveItem {
 public:
  // Loads the entry whose header record starts at `startpos` of the archive's file (internal).
  // `archive` must be the bank's archive.
  AssetEntry(AssetArchive& archive, AssetBank& bank, uint32_t startpos);
  // The same, reading the record at the cursor, which is left at the record's end (internal).
  MYREL_ARCHIVES_LOCAL AssetEntry(AssetArchive& archive, AssetBank& bank, FileCursor& cursor);
  // A new entry with empty data; not yet added to `bank` (call bank.AddEntry).
  AssetEntry(const std::string& symbolname, uint32_t id, uint32_t type, AssetBank& bank);
  // A copy of `ent`'s current header and data bound to `bank`; not yet added to it. Reads
  // `ent`'s data from its archive when it is not in memory.
  AssetEntry(AssetEntry& ent, AssetBank& bank);
  ~AssetEntry() override;

  AssetBank& Bank() const { return *m_Bank; }
  bool IsNew() const { return m_Header.IsNew() || m_DataIsNew; }

  uint32_t MagicNumber() const { return CurrentHeader().MagicNumber; }
  // Entries made in memory have 0 unless it is set; loaded ones carry theirs.
  void SetMagicNumber(uint32_t value) { Editable().MagicNumber = value; }
  uint32_t ID() const { return CurrentHeader().ID; }
  void SetID(uint32_t value) { Editable().ID = value; }
  uint32_t Type() const { return CurrentHeader().Type; }
  void SetType(uint32_t value) { Editable().Type = value; }
  // Changing the length neither truncates nor extends the data held.
  uint32_t Length() const { return CurrentHeader().Length; }
  void SetLength(uint32_t value) { Editable().Length = value; }
  uint32_t StartOffset() const { return CurrentHeader().StartOffset; }
  uint32_t DevFileType() const { return CurrentHeader().DevFileType; }
  void SetDevFileType(uint32_t value) { Editable().DevFileType = value; }
  std::string DevSymbolName() const;
  void SetDevSymbolName(const std::string& value);
  uint32_t DevCRC() const { return CurrentHeader().DevCRC; }
  void SetDevCRC(uint32_t value) { Editable().DevCRC = value; }
  std::vector<std::string> DevSources() const;
  void SetDevSources(const std::vector<std::string>& value);
  std::vector<uint8_t> SubHeader() const { return CurrentHeader().SubHeader; }
  void SetSubHeader(std::span<const uint8_t> value);

  // The current header's sub-header bytes, owned by the entry; valid until the sub-header is
  // replaced or the entry released.
  const uint8_t* GetSubHeader() const { return CurrentHeader().SubHeader.data(); }
  uint32_t GetSubHeaderLength() const { return CurrentHeader().SubHeaderLength; }
  void SetSubHeader(const uint8_t* data, uint32_t len);

  // The entry's data (Length bytes), read from the archive's file when not in memory; owned by
  // the entry and valid until the next SetData, Purge, recompile or release.
  const uint8_t* GetData();
  std::vector<uint8_t> Data();
  // Stores a copy of the bytes as the entry's new data and sets Length to their count. The copy
  // is made first, so the entry's own data may be passed.
  void SetData(const uint8_t* data, uint32_t len);
  void SetData(std::span<const uint8_t> value);
  // Makes `source` the entry's new data and sets Length to its size; the bytes are read only
  // when they are needed: GetData reads them whole, a recompile passes them to the new file
  // piece by piece without holding them. Error for a source of more than 4 GiB.
  void SetDataSource(std::shared_ptr<const EntryDataSource> source);
  // Drops the data held, so that the next GetData reads the file (or the data source) again.
  void Purge();

  void Dispose();

  // The records as they stand (for inspection and tests).
  const AssetEntryHeader* SourceHeader() const { return m_Header.Source(); }
  // The header the last recompile wrote: a copy of the current header of that moment with the
  // new StartOffset. It is made when first asked for, or when the current header is about to
  // change.
  const AssetEntryHeader* RecompileHeader() const;
  bool DataIsNew() const { return m_DataIsNew; }
  bool HoldsData() const { return m_Data.has_value(); }

  // Library-internal: the parts of a recompile.
  static uint32_t GetHeaderLength(const AssetEntryHeader& header);
  MYREL_ARCHIVES_LOCAL void LoadFromArchive(FileCursor& cursor);
  // Fails unless RecompileWriteData can write Length bytes: held in memory, or inside the file.
  void CheckDataCanBeWritten() const;
  void RecompileWriteData(AtomicFileWriter& out);
  // Appends the header record that the recompile writes.
  void RecompileWriteHeader(ByteWriter& records);

  // The new header when there is one, else the source header.
  const AssetEntryHeader& CurrentHeader() const;

 private:
  friend class AssetBank;
  // An entry whose header record the bank has already read from its file.
  AssetEntry(AssetBank& bank, uint32_t startpos, uint32_t length, AssetEntryHeader source);

  AssetEntryHeader& Editable();
  // For an entry the bank wrote without building it: where the recompile put its data.
  void SetRecompileStartOffset(uint32_t offset);
  std::vector<uint8_t> ReadSource() const;
  // Writes the first `length` bytes of the data source.
  void StreamSource(AtomicFileWriter& out, uint32_t length) const;
  std::string Describe() const;

  AssetBank* m_Bank;  // not owned
  bool m_DataIsNew = false;
  // The source record is held inline and the others on the heap: tens of thousands of entries
  // are loaded at once, and most are never edited. Mutable because the recompile record is made
  // when first asked for.
  mutable CopyOnWriteHeader<AssetEntryHeader, std::unique_ptr<AssetEntryHeader>> m_Header;
  std::optional<uint32_t> m_RecompileStartOffset;  // set by a recompile
  std::optional<std::vector<uint8_t>> m_Data;
  std::shared_ptr<const EntryDataSource> m_Source;  // new data not read yet, or none
};

}  // namespace Myrel::Archives
