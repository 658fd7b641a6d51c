/*
 * Opens, builds and rewrites archives that start with a file header and a bank table, followed by
 * the content of the banks and then their entry tables. Opening walks the header and table with
 * one cursor. Recompile works out the total size, reserves the front with zeros, writes content
 * and entry tables, and only then fills in the front and commits.
 */
#include "myrel/archives/BBBArchive.h"

#include <array>
#include <span>
#include "myrel/archives/internal/FileCursor.h"
#include "myrel/common/AtomicFileWriter.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"

namespace Myrel::Archives {

namespace {
constexpr uint32_t kBankTableOffset = BBBHeader::kSize;
}

BBBArchive::BBBArchive(int32_t type) {
  BBBHeader header;
  header.ContentType = type;
  m_Header.SetSource(header);
}

BBBArchive::BBBArchive(const std::string& filename, OpenMode mode) {
  OpenSource(filename, mode);
  FileCursor in(*m_ArchiveFile, 0);
  BBBHeader header;
  header.Magic = in.ReadU32("the file header");
  header.Version = in.ReadU32("the file header");
  header.ContentType = static_cast<int32_t>(in.ReadU32("the file header"));
  m_Header.SetSource(header);
  const uint32_t count = in.ReadU32("the bank count of the bank table");
  m_Banks.reserve(in.RequireCount(count, BBBBankHeader::kSize, "bank headers"));
  // The banks share the cursor, so they must be built in table order.
  for (uint32_t i = 0; i < count; ++i) m_Banks.push_back(std::make_unique<BBBBank>(*this, in));
}

BBBArchive::~BBBArchive() { BBBArchive::Dispose(); }

void BBBArchive::Dispose() {
  AssetArchive::Dispose();
  m_Header.ForgetRecompiled();
}

// The cast relies on the loading constructor and AddBank letting in no other kind of bank.
BBBBank& BBBArchive::operator[](int32_t index) const { return static_cast<BBBBank&>(AssetArchive::operator[](index)); }

int32_t BBBArchive::AddBank(std::unique_ptr<AssetBank> ent) {
  // Null passes this check and is left to the base class.
  if (ent && dynamic_cast<BBBBank*>(ent.get()) == nullptr) throw Error("a BBB archive holds only BBB banks");
  return AssetArchive::AddBank(std::move(ent));
}

void BBBArchive::Recompile(const std::string& newfile) {
  CheckCanRecompile(newfile);
  // The header and the bank table are written into this area once everything else is known.
  const uint64_t tableSize = 4 + uint64_t{BBBBankHeader::kSize} * m_Banks.size();
  // Rounded up so that content starts on a block boundary: with blocks of 512, a table ending at
  // 700 gives an area of 1024.
  const uint64_t headerArea = RoundUpToBlock(kBankTableOffset + tableSize, Bank(0).BlockSize());
  uint64_t size = headerArea;
  for (size_t i = 0; i < m_Banks.size(); ++i) {
    const BBBBank& bank = Bank(i);
    size += bank.RecompileContentSize(bank.BlockSize()) + bank.RecompileEntryTableSize();
  }
  // Checked before the writer exists, so an oversized archive fails before any output is started.
  CheckOutputSize(size);

  AtomicFileWriter out(newfile);
  out.WriteZeros(headerArea);
  // Content goes first because the entry records written next carry the offsets at which the data
  // was placed.
  for (size_t i = 0; i < m_Banks.size(); ++i) Bank(i).RecompileWriteContent(out);
  for (size_t i = 0; i < m_Banks.size(); ++i) Bank(i).RecompileWriteEntries(out);

  ByteWriter table(tableSize);
  table.WriteU32(static_cast<uint32_t>(m_Banks.size()));
  for (size_t i = 0; i < m_Banks.size(); ++i) Bank(i).RecompileWriteHeader(table);
  out.WriteAt(kBankTableOffset, table.Data());

  ByteWriter header(BBBHeader::kSize);
  // The header written is also kept as the recompiled one, until Dispose forgets it.
  m_Header.SetRecompiled(Header()).Write(header);
  out.WriteAt(0, header.Data());
  // Must stay last: an exception in any step above skips the commit.
  out.Commit();
}

}  // namespace Myrel::Archives
