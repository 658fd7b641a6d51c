#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <span>
#include <vector>

#include "myrel/common/ArchivesExport.h"

namespace Myrel {

// Writes many files into one folder (and folders below it) as safely as WriteFileAtomically, but
// with one flush to disk for the whole batch instead of one per file and per folder, for
// extracting or exporting thousands of files:
//
//   FolderWriter out(folder);                    // the folder must exist
//   for (...) out.Write("bank/entry.bin", bytes); // nothing visible yet
//   out.Commit();                                 // every file in place, on disk
//
// Write puts the bytes in a new temporary file beside the destination (with the destination's
// permissions when it exists, otherwise those of any new file) and returns without flushing; the
// destination is untouched until Commit. Commit flushes the file systems the files lie on once
// (syncfs), then renames every temporary file over its destination in the order written, then
// flushes each folder that received one. So at any moment, a crash included, a destination holds
// either its old bytes or all of its new ones: a file is renamed only after its data reached the
// disk. A writer destroyed without Commit (a failure part-way) removes its temporary files and
// leaves every destination as it was. When Commit fails part-way, the destinations renamed so far
// hold their new bytes and the others their old ones; the remaining temporary files go with the
// writer. After Commit the writer takes a new batch. The same name written twice in one batch
// ends with the bytes written last.
//
// Names are relative paths inside the folder ("name.png", "bank/name.png"); folders missing on
// the way are made. A name that is empty, absolute or has a "." or ".." part raises Myrel::Error
// before anything is written, so that no name can reach outside the folder (links already inside
// the folder are followed). File-system failures raise std::system_error with the path.
//
// Write may be called from several threads at once (for exporting many textures in parallel);
// Commit, and destroying the writer, only once those calls have returned.
class MYREL_ARCHIVES_API FolderWriter {
 public:
  explicit FolderWriter(std::filesystem::path folder);
  ~FolderWriter();
  FolderWriter(const FolderWriter&) = delete;
  FolderWriter& operator=(const FolderWriter&) = delete;

  const std::filesystem::path& Folder() const { return m_Folder; }
  // Files written since the last Commit.
  size_t PendingCount() const;

  void Write(const std::filesystem::path& relativeName, std::span<const uint8_t> bytes);
  void Commit();

 private:
  struct Pending {
    std::filesystem::path temporary;  // empty once renamed
    std::filesystem::path destination;
  };

  std::filesystem::path PrepareFolderOf(const std::filesystem::path& relativeName);
  void SyncFileSystems() const;
  void Discard() noexcept;

  std::filesystem::path m_Folder;
  mutable std::mutex m_Mutex;  // guards the members below
  std::vector<Pending> m_Pending;
  std::set<std::filesystem::path> m_Folders;  // the folders the pending files go into
};

}  // namespace Myrel
