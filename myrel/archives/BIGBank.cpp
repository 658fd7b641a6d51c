/*
 * Reads one named record of the bank table together with the entries it points to, and produces
 * both again for a recompile. The name is held in the code page bytes of the file and converted to
 * UTF-8 at the interface, so an untouched name is written back exactly as read. During a
 * recompile, the entry table must be written before the record, because its offset and length are
 * stored there.
 */
#include "myrel/archives/BIGBank.h"

#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/internal/FileCursor.h"
#include "myrel/common/AtomicFileWriter.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"

namespace Myrel::Archives {

BIGBank::BIGBank(AssetArchive& archive, FileCursor& bankTable) : AssetBank(archive) {
  const uint64_t start = bankTable.Position();
  const std::string record = "the bank record at offset " + std::to_string(start);
  m_SourceStartOffset = static_cast<uint32_t>(start);
  m_Name = bankTable.ReadZString("the name of " + record);
  BIGBankHeader h;
  h.ID = bankTable.ReadU32(record);
  h.EntryCount = bankTable.ReadU32(record);
  h.EntryStartOffset = bankTable.ReadU32(record);
  h.Length = bankTable.ReadU32(record);
  h.BlockSize = bankTable.ReadU32(record);
  m_Header.SetSource(h);
  // The name's length varies, so the size of the record is measured from the cursor and not taken
  // from a constant.
  m_SourceLength = static_cast<uint32_t>(bankTable.Position() - start);

  // The entry table lies elsewhere in the file; using its own cursor keeps bankTable at the start
  // of the next record.
  FileCursor entries(bankTable.File(), h.EntryStartOffset);
  entries.ExpectToRead(h.Length);
  const uint32_t types = entries.ReadU32("the type count of the entry table of bank '" + Name() + "'");
  // Each pair takes 8 bytes, and the 64-bit product keeps a large count from wrapping. The pairs
  // can be skipped because a recompile derives them from the entries.
  entries.Skip(uint64_t{types} * 8, "the type table of bank '" + Name() + "'");
  LoadEntries(entries, h.EntryCount);
}

BIGBank::BIGBank(const std::string& name, uint32_t id, uint32_t blocksize, AssetArchive& archive)
    : AssetBank(archive), m_Name(CodePage::FromUtf8(name)) {
  BIGBankHeader& header = m_Header.Edit();
  header.ID = id;
  header.BlockSize = blocksize;
}

BIGBank::~BIGBank() { BIGBank::Dispose(); }

void BIGBank::Dispose() { AssetBank::Dispose(); }

std::string BIGBank::Name() const { return CodePage::ToUtf8(m_Name); }

// Goes around the header, so a rename makes no edited copy of it.
void BIGBank::SetName(const std::string& value) { m_Name = CodePage::FromUtf8(value); }

int32_t BIGBank::AddEntry(std::unique_ptr<AssetEntry> ent) {
  const int32_t index = AssetBank::AddEntry(std::move(ent));
  // Must follow the base call, which changes the number of entries; an exception there leaves the
  // header count untouched.
  Editable().EntryCount = static_cast<uint32_t>(EntryCount());
  return index;
}

void BIGBank::RecompileCheck(int32_t index) const {
  const std::string bank = "bank " + std::to_string(index) + " ('" + Name() + "')";
  // A std::string can hold zero bytes, but the stored name ends at the first one. Given "a", zero,
  // "b", a reader would take "a" as the name and start the bank header at "b".
  if (m_Name.find('\0') != std::string::npos) {
    throw Error("cannot recompile: the name of " + bank + " holds a zero byte, which would end it early");
  }
  // Bank 0 is singled out because its block size also determines the size of the archive's header
  // area.
  if (index == 0 && BlockSize() == 0) throw Error("cannot recompile: bank 0 has block size 0");
  CheckEntriesCanBeWritten(bank, BlockSize());
}

void BIGBank::RecompileWriteContent(AtomicFileWriter& out) { WriteContentWithFill(out, BlockSize()); }

void BIGBank::RecompileWriteEntries(AtomicFileWriter& out) {
  const uint64_t start = out.Position();
  if (start > UINT32_MAX)
    throw Error("cannot write " + out.Destination().string() + ": the archive would exceed 4 GiB");
  BIGBankHeader& recompiled = m_Header.SetRecompiled(CurrentHeader());
  recompiled.EntryStartOffset = static_cast<uint32_t>(start);
  WriteTypeTableAndRecords(out);
  // Covers the type table as well as the records: a table from 21 to 67 has length 46, and that of
  // an empty bank has 4.
  const uint64_t length = out.Position() - start;
  if (length > UINT32_MAX) throw Error("cannot write " + out.Destination().string() + ": an entry table exceeds 4 GiB");
  recompiled.Length = static_cast<uint32_t>(length);
}

void BIGBank::RecompileWriteHeader(ByteWriter& out) {
  // If no entry table has been written, the record falls back on the current header with its
  // existing offset and length.
  if (!m_Header.Recompiled()) m_Header.SetRecompiled(CurrentHeader());
  out.WriteZString(m_Name);
  m_Header.Recompiled()->Write(out);
}

}  // namespace Myrel::Archives
