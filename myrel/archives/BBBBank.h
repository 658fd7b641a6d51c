#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "myrel/archives/AssetBank.h"
#include "myrel/archives/BBBBankHeader.h"
#include "myrel/archives/CopyOnWriteHeader.h"
#include "myrel/common/ArchivesExport.h"

namespace Myrel::Archives {

// An unnamed bank of a BBB archive: a BBBBankHeader in the bank table and an entry table (type
// table and header records) at its EntryStartOffset.
class MYREL_ARCHIVES_API BBBBank : public AssetBank {
 public:
  // Loads the bank header at the cursor (left at its end) and the bank's entries (internal).
  MYREL_ARCHIVES_LOCAL BBBBank(AssetArchive& archive, FileCursor& bankTable);
  // A new, empty bank; not yet added to `archive` (call archive.AddBank).
  BBBBank(uint32_t blocksize, AssetArchive& archive);
  ~BBBBank() override;

  uint32_t BlockSize() const { return CurrentHeader().BlockSize; }
  void SetBlockSize(uint32_t value) { Editable().BlockSize = value; }
  uint32_t EntryStartOffset() const { return CurrentHeader().EntryStartOffset; }
  // Not interpreted: carried over from the file, 0 in a bank made in memory unless it is set.
  uint32_t Reserved() const { return CurrentHeader().Reserved; }
  void SetReserved(uint32_t value) { Editable().Reserved = value; }

  int32_t AddEntry(std::unique_ptr<AssetEntry> ent) override;

  const BBBBankHeader& CurrentHeader() const { return m_Header.Current(); }
  const BBBBankHeader* SourceHeader() const { return m_Header.Source(); }
  const std::optional<BBBBankHeader>& RecompileHeader() const { return m_Header.Recompiled(); }

  void RecompileCheck(int32_t index) const override;
  void RecompileWriteContent(AtomicFileWriter& out) override;
  void RecompileWriteEntries(AtomicFileWriter& out) override;
  void RecompileWriteHeader(ByteWriter& out) override;
  void Dispose() override;

 private:
  BBBBankHeader& Editable() { return m_Header.Edit(); }

  CopyOnWriteHeader<BBBBankHeader> m_Header;
};

}  // namespace Myrel::Archives
