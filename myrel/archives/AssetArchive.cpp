/*
 * Keeps the banks of one archive together with its source file and guards the loading and writing
 * around them. OpenSource has to run before ClaimEntryRecords, because it sets the byte budget
 * that each claim draws down as banks load. CheckCanRecompile and CheckOutputSize throw before
 * output begins. Close destroys the banks, so a reference obtained from operator[] must not be
 * used after it.
 */
#include "myrel/archives/AssetArchive.h"

#include <stdexcept>

#include "myrel/archives/internal/FileCursor.h"
#include "myrel/common/Error.h"

namespace Myrel::Archives {

AssetArchive::~AssetArchive() { AssetArchive::Close(); }

AssetBank& AssetArchive::operator[](int32_t index) const {
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("bank index " + std::to_string(index) + " outside 0.." + std::to_string(Count() - 1));
  }
  return *m_Banks[static_cast<size_t>(index)];
}

bool AssetArchive::HasBeenModified() const {
  for (const auto& bank : m_Banks) {
    if (bank->HasBeenModified() || bank->HasNewEntry()) return true;
  }
  return false;
}

int32_t AssetArchive::AddBank(std::unique_ptr<AssetBank> ent) {
  if (!ent) throw Error("cannot add a missing bank to an archive");
  m_Banks.push_back(std::move(ent));
  return Count() - 1;
}

void AssetArchive::Close() {
  m_ArchiveFile.reset();
  for (auto& bank : m_Banks) bank->Dispose();
  m_Banks.clear();
}

void AssetArchive::Dispose() { Close(); }

void AssetArchive::OpenSource(const std::string& filename, OpenMode mode) {
  m_OriginalFileName = filename;
  m_ArchiveFile = std::make_unique<ArchiveFile>(filename, mode == OpenMode::ReadWrite);
  m_UnclaimedRecordBytes = m_ArchiveFile->Size();
}

void AssetArchive::ClaimEntryRecords(uint64_t count, const FileCursor& cursor) {
  // This product can wrap for a huge count, so the check below divides the remaining bytes
  // instead, and the product is used only once that check has passed.
  const uint64_t bytes = count * AssetEntryHeader::kMinimumLength;
  if (count > m_UnclaimedRecordBytes / AssetEntryHeader::kMinimumLength) {
    cursor.Fail("the banks claim more entry header records (" + std::to_string(count) +
                " more here) than the file has room for");
  }
  m_UnclaimedRecordBytes -= bytes;
}

void AssetArchive::CheckCanRecompile(const std::string& newfile) const {
  if (m_Banks.empty()) throw std::out_of_range("cannot recompile an archive without banks: bank 0 sets the block size");
  if (m_ArchiveFile && m_ArchiveFile->IsSameFileAs(newfile)) {
    throw Error("cannot recompile " + m_OriginalFileName + " onto itself (" + newfile +
                " is its source file); write a new file instead");
  }
  for (int32_t i = 0; i < Count(); ++i) m_Banks[static_cast<size_t>(i)]->RecompileCheck(i);
}

void AssetArchive::CheckOutputSize(uint64_t size) {
  if (size > UINT32_MAX) {
    throw Error("cannot recompile: the archive would take " + std::to_string(size) +
                " bytes, more than the 4 GiB its offsets can address");
  }
}

// Size 10 with block size 4 gives 13 / 4 * 4 = 12, while 8 stays 8. The sum is taken in 64 bits.
uint64_t RoundUpToBlock(uint64_t size, uint32_t blockSize) { return (size + blockSize - 1) / blockSize * blockSize; }

}  // namespace Myrel::Archives
