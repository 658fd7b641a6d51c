/*
 * Reads a bank's fixed 16-byte header and the entry table it points to, and writes both back
 * during a recompile. The writing steps depend on order: content first, then the entry table,
 * whose position goes into the recompile header, and last the header itself. Edits go to a copy of
 * the header, so the one read from the file stays available.
 */
#include "myrel/archives/BBBBank.h"

#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/AssetEntryHeader.h"
#include "myrel/archives/internal/FileCursor.h"
#include "myrel/common/AtomicFileWriter.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"

namespace Myrel::Archives {

BBBBank::BBBBank(AssetArchive& archive, FileCursor& bankTable) : AssetBank(archive) {
  const uint64_t start = bankTable.Position();
  const std::string record = "the bank header at offset " + std::to_string(start);
  m_SourceStartOffset = static_cast<uint32_t>(start);
  BBBBankHeader h;
  h.BlockSize = bankTable.ReadU32(record);
  h.Reserved = bankTable.ReadU32(record);
  h.EntryCount = bankTable.ReadU32(record);
  h.EntryStartOffset = bankTable.ReadU32(record);
  m_Header.SetSource(h);
  m_SourceLength = BBBBankHeader::kSize;

  // A second cursor reads the entry table, so bankTable stays right behind this header, where the
  // next bank's begins.
  FileCursor entries(bankTable.File(), h.EntryStartOffset);
  entries.ExpectToRead(uint64_t{h.EntryCount} * AssetEntryHeader::kMinimumLength);  // the table is at least this long
  const std::string table = "the entry table of " + record;
  const uint32_t types = entries.ReadU32(table);
  // Widening to 64 bits before multiplying matters: 0x20000000 pairs of 8 bytes would wrap to 0 in
  // 32 bits and skip nothing.
  entries.Skip(uint64_t{types} * 8, "the type table of " + record);
  LoadEntries(entries, h.EntryCount);
}

BBBBank::BBBBank(uint32_t blocksize, AssetArchive& archive) : AssetBank(archive) {
  m_Header.Edit().BlockSize = blocksize;
}

BBBBank::~BBBBank() { BBBBank::Dispose(); }

void BBBBank::Dispose() { AssetBank::Dispose(); }

int32_t BBBBank::AddEntry(std::unique_ptr<AssetEntry> ent) {
  const int32_t index = AssetBank::AddEntry(std::move(ent));
  // Taken after the base class has added the entry, so the header count includes it; if that call
  // throws, the count stays as it was.
  Editable().EntryCount = static_cast<uint32_t>(EntryCount());
  return index;
}

void BBBBank::RecompileCheck(int32_t index) const {
  if (index == 0 && BlockSize() == 0) throw Error("cannot recompile: bank 0 has block size 0");
  CheckEntriesCanBeWritten("bank " + std::to_string(index), BlockSize());
}

void BBBBank::RecompileWriteContent(AtomicFileWriter& out) { WriteContentWithFill(out, BlockSize()); }

void BBBBank::RecompileWriteEntries(AtomicFileWriter& out) {
  const uint64_t start = out.Position();
  if (start > UINT32_MAX)
    throw Error("cannot write " + out.Destination().string() + ": the archive would exceed 4 GiB");
  // Just the recompile copy gets the new offset; the current header still describes where the
  // source's table lies.
  m_Header.SetRecompiled(CurrentHeader()).EntryStartOffset = static_cast<uint32_t>(start);
  WriteTypeTableAndRecords(out);
}

void BBBBank::RecompileWriteHeader(ByteWriter& out) {
  // Without an earlier RecompileWriteEntries there is no recompile copy, and the current header is
  // written with its old EntryStartOffset.
  if (!m_Header.Recompiled()) m_Header.SetRecompiled(CurrentHeader());
  m_Header.Recompiled()->Write(out);
}

}  // namespace Myrel::Archives
