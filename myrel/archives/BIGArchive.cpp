/*
 * Loads a BIG archive by following the header to the bank table and letting each bank read its own
 * record and entries. Recompile writes in the opposite direction: space for the header, the
 * content of the banks, their entry tables, the bank table, and finally the header, once the
 * table's offset is known. Lookups and the writing steps treat stored banks as BIGBank without
 * checking, which AddBank makes possible by refusing other types.
 */
#include "myrel/archives/BIGArchive.h"

#include <array>
#include <span>
#include "myrel/archives/internal/FileCursor.h"
#include "myrel/common/AtomicFileWriter.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"

namespace Myrel::Archives {

namespace {
// The smallest bank record: an empty name's zero byte and the 20-byte header.
constexpr size_t kMinimumBankRecord = 1 + BIGBankHeader::kSize;
}  // namespace

// The built header is stored as the source, since SourceHeader dereferences that pointer even when
// there is no file.
BIGArchive::BIGArchive(int32_t type) {
  BIGHeader header;
  header.ContentType = type;
  m_Header.SetSource(header);
}

BIGArchive::BIGArchive(const std::string& filename, OpenMode mode) {
  OpenSource(filename, mode);
  FileCursor in(*m_ArchiveFile, 0);
  BIGHeader header;
  header.Magic = in.ReadU32("the file header");
  header.Version = in.ReadU32("the file header");
  header.BankTableOffset = in.ReadU32("the file header");
  header.ContentType = static_cast<int32_t>(in.ReadU32("the file header"));
  m_Header.SetSource(header);

  FileCursor table(*m_ArchiveFile, header.BankTableOffset);
  const uint32_t count = table.ReadU32("the bank count of the bank table");
  // The count comes from the file, so it is checked against 21 bytes per record before memory is
  // reserved for it.
  m_Banks.reserve(table.RequireCount(count, kMinimumBankRecord, "bank records"));
  // Each BIGBank leaves the cursor at the end of its record, so the banks must be built in table
  // order.
  for (uint32_t i = 0; i < count; ++i) m_Banks.push_back(std::make_unique<BIGBank>(*this, table));
}

BIGArchive::~BIGArchive() { BIGArchive::Dispose(); }

void BIGArchive::Dispose() {
  AssetArchive::Dispose();
  m_Header.ForgetRecompiled();
}

BIGBank& BIGArchive::operator[](int32_t index) const { return static_cast<BIGBank&>(AssetArchive::operator[](index)); }

BIGBank* BIGArchive::operator[](const std::string& name) const {
  const std::string bytes = CodePage::FromUtf8(name);
  // A name that changes on the way to the code page and back is turned away here, as its converted
  // bytes might equal some other bank's name.
  if (CodePage::ToUtf8(bytes) != name) return nullptr;  // has characters no stored name can hold
  for (size_t i = 0; i < m_Banks.size(); ++i) {
    if (Bank(i).NameBytes() == bytes) return &Bank(i);
  }
  return nullptr;
}

BIGBank* BIGArchive::FindBankByID(uint32_t id) const {
  for (size_t i = 0; i < m_Banks.size(); ++i) {
    if (Bank(i).ID() == id) return &Bank(i);
  }
  return nullptr;
}

BIGBank* BIGArchive::FindBankByName(const std::string& name) const {
  // Names are compared as text, character for character and case-sensitively.
  for (size_t i = 0; i < m_Banks.size(); ++i) {
    if (Bank(i).Name() == name) return &Bank(i);
  }
  return nullptr;
}

int32_t BIGArchive::AddBank(std::unique_ptr<AssetBank> ent) {
  // A null pointer skips the type check and is left to the base class.
  if (ent && dynamic_cast<BIGBank*>(ent.get()) == nullptr) throw Error("a BIG archive holds only BIG banks");
  return AssetArchive::AddBank(std::move(ent));
}

void BIGArchive::WriteBankTable(ByteWriter& out) {
  out.WriteU32(static_cast<uint32_t>(m_Banks.size()));
  for (size_t i = 0; i < m_Banks.size(); ++i) Bank(i).RecompileWriteHeader(out);
}

void BIGArchive::Recompile(const std::string& newfile) {
  CheckCanRecompile(newfile);
  // Bank 0 sets the alignment of the header area: 16 bytes stay 16 with block size 1 and become
  // 2048 with block size 2048.
  const uint64_t headerArea = RoundUpToBlock(BIGHeader::kSize, Bank(0).BlockSize());
  // Starts at 4 for the bank count. One bank named "b" adds 1 + 1 + 20, giving 26.
  uint64_t tableSize = 4;
  uint64_t size = headerArea;
  for (size_t i = 0; i < m_Banks.size(); ++i) {
    const BIGBank& bank = Bank(i);
    size += bank.RecompileContentSize(bank.BlockSize()) + bank.RecompileEntryTableSize();
    tableSize += bank.NameBytes().size() + 1 + BIGBankHeader::kSize;
  }
  // The size is checked before the output is opened, so an archive that is too large fails without
  // writing.
  CheckOutputSize(size + tableSize);

  AtomicFileWriter out(newfile);
  out.WriteZeros(headerArea);
  for (size_t i = 0; i < m_Banks.size(); ++i) Bank(i).RecompileWriteContent(out);
  // A separate pass, because entry records hold the data offsets that the content pass has just
  // settled.
  for (size_t i = 0; i < m_Banks.size(); ++i) Bank(i).RecompileWriteEntries(out);

  if (out.Position() > UINT32_MAX) throw Error("cannot write " + newfile + ": the archive would exceed 4 GiB");
  BIGHeader& recompiled = m_Header.SetRecompiled(Header());
  recompiled.BankTableOffset = static_cast<uint32_t>(out.Position());
  ByteWriter table(static_cast<size_t>(tableSize));
  WriteBankTable(table);
  out.Write(table.Data());

  ByteWriter header(BIGHeader::kSize);
  recompiled.Write(header);
  // Overwrites the zeros reserved at the start. An exception before Commit leaves the output
  // uncommitted.
  out.WriteAt(0, header.Data());
  out.Commit();
}

}  // namespace Myrel::Archives
