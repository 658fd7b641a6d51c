#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "myrel/common/ArchivesExport.h"

namespace Myrel {

// File helpers. Failures of the file system raise std::system_error with the path in the
// message; reads past the end of a file raise FormatError.

MYREL_ARCHIVES_API std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

// Writes `bytes` as the whole of `path`, atomically (see AtomicFileWriter).
MYREL_ARCHIVES_API void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// True when both paths name the same existing file (same device and inode), whatever their
// spelling; false when either does not exist.
MYREL_ARCHIVES_API bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Reads the file RELATIVE of FOLDER, which must be a regular file inside the folder: a link that
// leads outside it, a FIFO, a socket, a device or a folder raises Error "refusing to read
// FOLDER/RELATIVE: ..." before anything is read, and nothing can block the read (the file is
// opened without waiting and checked again once open). Links inside the folder are followed.
// A missing file raises std::system_error "cannot open FOLDER/RELATIVE".
MYREL_ARCHIVES_API std::vector<uint8_t> ReadRegularFileInFolder(const std::filesystem::path& folder,
                                                                const std::filesystem::path& relative);

// Reads `path` (through links), which must be a regular file: anything else raises Error
// "refusing to read PATH: ..." without blocking.
MYREL_ARCHIVES_API std::vector<uint8_t> ReadRegularFile(const std::filesystem::path& path);

// Temporary files and folders of our writers sit beside their destination and are named
// ".NAME.myrel-PID-XXXXXX.tmp", so that one a killed process left behind is known as ours: the first
// write of a process into a folder removes every such name whose process is gone (never one of a
// live process, nor any other file).

// Creates an empty file under a temporary name beside `destination` and returns its path.
MYREL_ARCHIVES_API std::filesystem::path CreateTemporaryFileBeside(const std::filesystem::path& destination);

// Creates an empty folder under a temporary name beside `destination` and returns its path.
MYREL_ARCHIVES_API std::filesystem::path CreateTemporaryFolderBeside(const std::filesystem::path& destination);

// Writes a new file under a temporary name in the destination's folder and renames it over the
// destination only on Commit, after the data reached the disk. Until then an existing file of
// that name is untouched; a writer destroyed without Commit removes its temporary file, so a
// failure part-way leaves nothing behind.
class MYREL_ARCHIVES_API AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path destination);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  const std::filesystem::path& Destination() const { return m_Destination; }
  uint64_t Position() const { return m_Position; }

  // Appends at the current position.
  void Write(std::span<const uint8_t> bytes);
  void WriteZeros(uint64_t count);
  // Overwrites bytes already written (a header completed last), leaving the position as it was.
  void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);

  void Commit();

 private:
  void Flush();
  void WriteAll(const uint8_t* data, size_t size, uint64_t offset);
  [[noreturn]] void FailWith(int error, const std::string& what) const;
  void Discard() noexcept;

  std::filesystem::path m_Destination;
  std::filesystem::path m_TempPath;
  int m_Fd = -1;
  uint64_t m_Position = 0;
  uint64_t m_BufferStart = 0;
  std::vector<uint8_t> m_Buffer;
  bool m_Committed = false;
};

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
