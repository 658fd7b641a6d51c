#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/AssetBank.h"
#include "myrel/common/ArchivesExport.h"

namespace Myrel::Archives {

class ArchiveFile;
class FileCursor;

// How an archive holds its source file open. Editing never writes the source file; ReadWrite
// is the classic mode (it fails on read-only files), ReadOnly serves inspection.
enum class OpenMode { ReadWrite, ReadOnly };

// One archive file: an ordered list of banks, each a list of entries. Everything is read from
// the file at opening except entry data, which is read on first use; edits stay in memory until
// Recompile writes a complete new file (never the source file itself).
class MYREL_ARCHIVES_API AssetArchive {
 public:
  virtual ~AssetArchive();
  AssetArchive(const AssetArchive&) = delete;
  AssetArchive& operator=(const AssetArchive&) = delete;

  int32_t Count() const { return static_cast<int32_t>(m_Banks.size()); }
  // The bank at `index` (0-based); std::out_of_range outside 0..Count()-1.
  AssetBank& operator[](int32_t index) const;
  const std::string& OriginalFileName() const { return m_OriginalFileName; }
  virtual int32_t ContentType() const = 0;
  // True when a bank had entries added or an entry was edited.
  bool HasBeenModified() const;

  // Takes ownership of the bank (constructed for this archive), appends it and returns its index.
  virtual int32_t AddBank(std::unique_ptr<AssetBank> ent);

  // Closes the source file and releases every bank and entry. Calling it again does nothing.
  void Close();

  // Writes the whole archive as the new file `newfile`, atomically: a failure leaves no file
  // behind and an existing file of that name untouched. Refuses the archive's own source file.
  virtual void Recompile(const std::string& newfile) = 0;

  virtual void Dispose();

  // Library-internal.
  MYREL_ARCHIVES_LOCAL const ArchiveFile* SourceFile() const { return m_ArchiveFile.get(); }
  // Accounts for `count` entry records about to be read at the cursor. The records of every bank
  // together cannot be larger than the file, so damaged counts fail here instead of making an
  // archive of a few bytes load millions of entries.
  MYREL_ARCHIVES_LOCAL void ClaimEntryRecords(uint64_t count, const FileCursor& cursor);

 protected:
  AssetArchive() = default;

  void OpenSource(const std::string& filename, OpenMode mode);
  // What every recompile checks before it creates anything: banks, the output path, and each
  // bank's own conditions.
  void CheckCanRecompile(const std::string& newfile) const;
  // Offsets are 32-bit: fails unless an output of `size` bytes can be addressed.
  static void CheckOutputSize(uint64_t size);

  std::unique_ptr<ArchiveFile> m_ArchiveFile;
  std::string m_OriginalFileName;
  std::vector<std::unique_ptr<AssetBank>> m_Banks;

 private:
  uint64_t m_UnclaimedRecordBytes = 0;
};

// The smallest multiple of `blockSize` (not 0) that is at least `size`.
MYREL_ARCHIVES_API uint64_t RoundUpToBlock(uint64_t size, uint32_t blockSize);

}  // namespace Myrel::Archives
