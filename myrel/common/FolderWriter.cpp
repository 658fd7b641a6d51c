/*
 * Stages a batch of files as hidden temporaries and puts them in place together. Write checks the
 * name, makes its folder, fills a temporary without holding the lock and only then lists it in
 * m_Pending; Commit flushes the file systems, renames each listed file and flushes the folders. An
 * entry whose temporary path is empty has been renamed, which both a repeated Commit and Discard
 * rely on.
 */
#include "myrel/common/FolderWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "myrel/common/Error.h"
#include "myrel/common/internal/TemporaryFiles.h"

namespace Myrel {

namespace fs = std::filesystem;
using internal::SyncDirectory;
using internal::ThrowSystemError;

namespace {

// A name inside the folder: relative, with no part that could climb out or stand for the folder.
void CheckNameInsideFolder(const fs::path& name) {
  // Iterating "bank/" yields "bank" and an empty last part, so a trailing slash is refused too.
  // Parts are compared whole: "..hidden.." passes.
  bool inside = !name.empty() && !name.has_root_path();
  for (const fs::path& part : name) inside = inside && !part.empty() && part != "." && part != "..";
  if (!inside) {
    throw Error("cannot write '" + name.string() +
                "': a file in the folder needs a relative name without '.' or '..' parts");
  }
}

// Writes `bytes` to a new hidden file beside `destination` and returns its path, or removes it and
// raises.
fs::path WriteTemporaryBeside(const fs::path& destination, std::span<const uint8_t> bytes) {
  fs::path name;
  const int fd = internal::CreateTemporaryFile(destination, name);
  try {
    internal::WriteFully(fd, bytes, destination);
  } catch (...) {
    ::close(fd);
    ::unlink(name.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    // Saved first, since unlink may overwrite errno.
    const int error = errno;
    ::unlink(name.c_str());
    ThrowSystemError(error, "cannot close", destination);
  }
  return name;
}

}  // namespace

FolderWriter::FolderWriter(fs::path folder) : m_Folder(std::move(folder)) {
  // stat follows links, so a link to a folder is accepted.
  struct stat st {};
  if (::stat(m_Folder.c_str(), &st) != 0) ThrowSystemError(errno, "cannot write into", m_Folder);
  if (!S_ISDIR(st.st_mode)) ThrowSystemError(ENOTDIR, "cannot write into", m_Folder);
}

FolderWriter::~FolderWriter() { Discard(); }

// Takes no lock, so no Write may still be running. Folders made on the way stay.
void FolderWriter::Discard() noexcept {
  for (const Pending& file : m_Pending) {
    if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
  }
  m_Pending.clear();
  m_Folders.clear();
}

size_t FolderWriter::PendingCount() const {
  const std::lock_guard lock(m_Mutex);
  return m_Pending.size();
}

fs::path FolderWriter::PrepareFolderOf(const fs::path& relativeName) {
  const fs::path parent = relativeName.parent_path();
  fs::path folder = parent.empty() ? m_Folder : m_Folder / parent;
  const std::lock_guard lock(m_Mutex);
  // Each folder is created once per batch. It is recorded only after creation succeeded, so
  // SyncFileSystems never opens one that could not be made.
  if (m_Folders.count(folder) == 0) {
    if (!parent.empty()) fs::create_directories(folder);
    m_Folders.insert(folder);
  }
  return folder;
}

void FolderWriter::Write(const fs::path& relativeName, std::span<const uint8_t> bytes) {
  CheckNameInsideFolder(relativeName);
  const fs::path destination = PrepareFolderOf(relativeName) / relativeName.filename();
  fs::path temporary = WriteTemporaryBeside(destination, bytes);
  try {
    // Until it is listed, Discard does not know the temporary; if the list cannot grow, it must be
    // removed here.
    const std::lock_guard lock(m_Mutex);
    m_Pending.push_back({temporary, destination});
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

// One syncfs per file system flushes the data and inodes of every temporary file at once, where
// an fsync per file would wait for the disk once per file.
void FolderWriter::SyncFileSystems() const {
  std::set<dev_t> synced;
  for (const fs::path& folder : m_Folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) ThrowSystemError(errno, "cannot open for flushing", folder);
    struct stat st {};
    // Three folders on one device cause a single syncfs; a folder on another mount adds a second.
    // If fstat fails the device is unknown, so the flush is done anyway.
    const bool unseen = ::fstat(fd, &st) != 0 || synced.insert(st.st_dev).second;
    if (unseen && ::syncfs(fd) != 0) {
      const int error = errno;
      ::close(fd);
      ThrowSystemError(error, "cannot flush the file system of", folder);
    }
    ::close(fd);
  }
}

void FolderWriter::Commit() {
  const std::lock_guard lock(m_Mutex);
  if (m_Pending.empty()) return;
  SyncFileSystems();
  for (Pending& file : m_Pending) {
    // After a Commit that failed at the third of five files, the first two are empty here and a
    // new Commit resumes at the third.
    if (file.temporary.empty()) continue;
    if (::rename(file.temporary.c_str(), file.destination.c_str()) != 0) {
      ThrowSystemError(errno, "cannot replace", file.destination);
    }
    file.temporary.clear();
  }
  for (const fs::path& folder : m_Folders) SyncDirectory(folder);
  m_Pending.clear();
  m_Folders.clear();
}

}  // namespace Myrel
