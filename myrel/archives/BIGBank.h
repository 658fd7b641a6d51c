#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "myrel/archives/AssetBank.h"
#include "myrel/archives/BIGBankHeader.h"
#include "myrel/archives/CopyOnWriteHeader.h"
#include "myrel/common/ArchivesExport.h"

namespace Myrel::Archives {

// A named bank of a BIG archive. Its record in the bank table is the name, a zero byte and a
// BIGBankHeader; its entry table is a type table followed by the entries' header records.
class MYREL_ARCHIVES_API BIGBank : public AssetBank {
 public:
  // Loads the bank record at the cursor (left at the record's end) and the bank's entries
  // (internal).
  MYREL_ARCHIVES_LOCAL BIGBank(AssetArchive& archive, FileCursor& bankTable);
  // A new, empty bank; not yet added to `archive` (call archive.AddBank).
  BIGBank(const std::string& name, uint32_t id, uint32_t blocksize, AssetArchive& archive);
  ~BIGBank() override;

  // Renaming is not an edit of the bank's contents: it sets no modified flag.
  std::string Name() const;
  void SetName(const std::string& value);
  uint32_t ID() const { return CurrentHeader().ID; }
  void SetID(uint32_t value) { Editable().ID = value; }
  uint32_t BlockSize() const { return CurrentHeader().BlockSize; }
  void SetBlockSize(uint32_t value) { Editable().BlockSize = value; }
  // Where the entry table lay in the source file and its length (0 for a bank made in memory).
  uint32_t Length() const { return CurrentHeader().Length; }
  uint32_t EntryStartOffset() const { return CurrentHeader().EntryStartOffset; }

  int32_t AddEntry(std::unique_ptr<AssetEntry> ent) override;

  // The bank's name exactly as stored, in 8-bit form.
  const std::string& NameBytes() const { return m_Name; }
  const BIGBankHeader& CurrentHeader() const { return m_Header.Current(); }
  const BIGBankHeader* SourceHeader() const { return m_Header.Source(); }
  const std::optional<BIGBankHeader>& RecompileHeader() const { return m_Header.Recompiled(); }

  void RecompileCheck(int32_t index) const override;
  void RecompileWriteContent(AtomicFileWriter& out) override;
  void RecompileWriteEntries(AtomicFileWriter& out) override;
  void RecompileWriteHeader(ByteWriter& out) override;
  void Dispose() override;

 private:
  BIGBankHeader& Editable() { return m_Header.Edit(); }

  std::string m_Name;
  CopyOnWriteHeader<BIGBankHeader> m_Header;
};

}  // namespace Myrel::Archives
