#include "myrel/common/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>
#include <utility>

#include "myrel/common/Error.h"

namespace Myrel {

namespace fs = std::filesystem;

namespace {

constexpr size_t kWriteBufferSize = 1 << 20;

[[noreturn]] void ThrowSystemError(int error, const std::string& what, const fs::path& path) {
  throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

int OpenForReading(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowSystemError(errno, "cannot open", path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    ThrowSystemError(error, "cannot read", path);
  }
  return fd;
}

uint64_t FileSize(int fd, const fs::path& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowSystemError(errno, "cannot stat", path);
  return static_cast<uint64_t>(st.st_size);
}

void ReadFully(int fd, uint64_t offset, std::span<uint8_t> out, const fs::path& path) {
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowSystemError(errno, "cannot read", path);
    }
    if (n == 0) {
      throw FormatError(path.string(), offset + done,
                        "file ended while reading " + std::to_string(out.size()) + " bytes");
    }
    done += static_cast<size_t>(n);
  }
}

// The process's umask, read without changing it where the kernel shows it (setting it to read it
// back would race with files made by other threads meanwhile).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

mode_t NewFileMode(const fs::path& destination) {
  struct stat st {};
  if (::stat(destination.c_str(), &st) == 0) return st.st_mode & 07777;
  return 0666 & ~CurrentUmask();
}

void SyncDirectory(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // The rename is done; a folder we cannot open for syncing is not a failure.
  ::fsync(fd);
  ::close(fd);
}

fs::path FolderOf(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

void WriteFully(int fd, std::span<const uint8_t> bytes, const fs::path& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowSystemError(errno, "cannot write", path);
    }
    done += static_cast<size_t>(n);
  }
}

// A name inside the folder: relative, with no part that could climb out or stand for the folder.
void CheckNameInsideFolder(const fs::path& name) {
  bool inside = !name.empty() && !name.has_root_path();
  for (const fs::path& part : name) inside = inside && !part.empty() && part != "." && part != "..";
  if (!inside) {
    throw Error("cannot write '" + name.string() +
                "': a file in the folder needs a relative name without '.' or '..' parts");
  }
}

// A new hidden file beside `destination` under a name no other file has, open for writing. It is
// made with the permissions of the destination when that exists, otherwise as any new file (0666
// less the umask), without a chmod of its own.
int CreateTemporaryBeside(const fs::path& destination, std::string& name) {
  thread_local std::mt19937_64 random(std::random_device{}());
  struct stat existing {};
  const bool replacing = ::stat(destination.c_str(), &existing) == 0;
  const std::string prefix = (destination.parent_path() / ("." + destination.filename().string() + ".")).string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    name = prefix + suffix;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) ThrowSystemError(errno, "cannot create a temporary file beside", destination);
    if (replacing && ::fchmod(fd, existing.st_mode & 07777) != 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(name.c_str());
      ThrowSystemError(error, "cannot set the permissions of", name);
    }
    return fd;
  }
  ThrowSystemError(EEXIST, "cannot create a temporary file beside", destination);
}

// Writes `bytes` to a new hidden file beside `destination` and returns its path, or removes it and
// raises.
fs::path WriteTemporaryBeside(const fs::path& destination, std::span<const uint8_t> bytes) {
  std::string name;
  const int fd = CreateTemporaryBeside(destination, name);
  try {
    WriteFully(fd, bytes, destination);
  } catch (...) {
    ::close(fd);
    ::unlink(name.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(name.c_str());
    ThrowSystemError(error, "cannot close", destination);
  }
  return name;
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const fs::path& path) {
  const int fd = OpenForReading(path);
  try {
    std::vector<uint8_t> bytes(FileSize(fd, path));
    ReadFully(fd, 0, bytes, path);
    ::close(fd);
    return bytes;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

void WriteFileAtomically(const fs::path& path, std::span<const uint8_t> bytes) {
  AtomicFileWriter writer(path);
  writer.Write(bytes);
  writer.Commit();
}

bool IsSameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

AtomicFileWriter::AtomicFileWriter(fs::path destination) : m_Destination(std::move(destination)) {
  if (m_Destination.filename().empty()) ThrowSystemError(EISDIR, "cannot write", m_Destination);
  std::string hidden = ".";
  hidden.append(m_Destination.filename().string()).append(".XXXXXX");
  std::string name = (FolderOf(m_Destination) / hidden).string();
  m_Fd = ::mkstemp(name.data());
  if (m_Fd < 0) ThrowSystemError(errno, "cannot create a temporary file beside", m_Destination);
  m_TempPath = name;
  if (::fchmod(m_Fd, NewFileMode(m_Destination)) != 0) {
    const int error = errno;
    Discard();
    ThrowSystemError(error, "cannot set the permissions of", m_TempPath);
  }
  m_Buffer.reserve(kWriteBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!m_Committed) Discard();
}

void AtomicFileWriter::Discard() noexcept {
  if (m_Fd >= 0) ::close(m_Fd);
  m_Fd = -1;
  if (!m_TempPath.empty()) ::unlink(m_TempPath.c_str());
  m_TempPath.clear();
}

void AtomicFileWriter::FailWith(int error, const std::string& what) const {
  ThrowSystemError(error, what, m_Destination);
}

void AtomicFileWriter::Write(std::span<const uint8_t> bytes) {
  if (m_Fd < 0) FailWith(EBADF, "write after commit to");
  if (bytes.size() >= kWriteBufferSize) {
    Flush();
    WriteAll(bytes.data(), bytes.size(), m_Position);
    m_Position += bytes.size();
    m_BufferStart = m_Position;
    return;
  }
  if (m_Buffer.size() + bytes.size() > kWriteBufferSize) Flush();
  m_Buffer.insert(m_Buffer.end(), bytes.begin(), bytes.end());
  m_Position += bytes.size();
}

void AtomicFileWriter::WriteZeros(uint64_t count) {
  static const std::vector<uint8_t> zeros(64 * 1024, 0);
  while (count > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, zeros.size()));
    Write({zeros.data(), n});
    count -= n;
  }
}

void AtomicFileWriter::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  if (m_Fd < 0) FailWith(EBADF, "write after commit to");
  if (offset > m_Position || m_Position - offset < bytes.size()) {
    FailWith(EINVAL, "overwrite past the written end of");
  }
  Flush();
  WriteAll(bytes.data(), bytes.size(), offset);
}

void AtomicFileWriter::Flush() {
  if (m_Buffer.empty()) return;
  WriteAll(m_Buffer.data(), m_Buffer.size(), m_BufferStart);
  m_BufferStart += m_Buffer.size();
  m_Buffer.clear();
}

void AtomicFileWriter::WriteAll(const uint8_t* data, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(m_Fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWith(errno, "cannot write");
    }
    done += static_cast<size_t>(n);
  }
}

void AtomicFileWriter::Commit() {
  if (m_Fd < 0) FailWith(EBADF, "commit twice to");
  Flush();
  if (::fsync(m_Fd) != 0) FailWith(errno, "cannot flush");
  const int fd = std::exchange(m_Fd, -1);
  if (::close(fd) != 0) FailWith(errno, "cannot close");
  if (::rename(m_TempPath.c_str(), m_Destination.c_str()) != 0) FailWith(errno, "cannot replace");
  m_Committed = true;
  m_TempPath.clear();
  SyncDirectory(FolderOf(m_Destination));
}

FolderWriter::FolderWriter(fs::path folder) : m_Folder(std::move(folder)) {
  struct stat st {};
  if (::stat(m_Folder.c_str(), &st) != 0) ThrowSystemError(errno, "cannot write into", m_Folder);
  if (!S_ISDIR(st.st_mode)) ThrowSystemError(ENOTDIR, "cannot write into", m_Folder);
}

FolderWriter::~FolderWriter() { Discard(); }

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

RandomAccessFile::RandomAccessFile(fs::path path) : m_Path(std::move(path)) {
  m_Fd = OpenForReading(m_Path);
  try {
    m_Size = FileSize(m_Fd, m_Path);
  } catch (...) {
    ::close(m_Fd);
    throw;
  }
}

RandomAccessFile::~RandomAccessFile() {
  if (m_Fd >= 0) ::close(m_Fd);
}

void RandomAccessFile::CheckRange(uint64_t offset, uint64_t count) const {
  if (offset > m_Size || m_Size - offset < count) {
    throw FormatError(
        m_Path.string(), offset,
        std::to_string(count) + " bytes run past the end of the file (size " + std::to_string(m_Size) + ")");
  }
}

std::vector<uint8_t> RandomAccessFile::ReadAt(uint64_t offset, size_t count) const {
  CheckRange(offset, count);
  std::vector<uint8_t> bytes(count);
  ReadFully(m_Fd, offset, bytes, m_Path);
  return bytes;
}

void RandomAccessFile::ReadInto(uint64_t offset, std::span<uint8_t> out) const {
  CheckRange(offset, out.size());
  ReadFully(m_Fd, offset, out, m_Path);
}

}  // namespace Myrel
