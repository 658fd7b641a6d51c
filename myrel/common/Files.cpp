#include "myrel/common/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string_view>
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

// ---- Reading files from outside as files ----

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISDIR(mode)) return "a folder";
  return "something else";
}

[[noreturn]] void RefuseReading(const fs::path& path, const std::string& why) {
  throw Error("refusing to read " + path.string() + ": " + why);
}

void RequireRegular(const struct stat& st, const fs::path& path) {
  if (!S_ISREG(st.st_mode)) RefuseReading(path, std::string("it is ") + KindOf(st.st_mode) + ", not a regular file");
}

// The path with every link resolved; the file system's error when it (or what it leads to) is
// missing.
std::string Resolved(const fs::path& path, const fs::path& shown) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) ThrowSystemError(errno, "cannot open", shown);
  return resolved;
}

bool LiesInside(const std::string& path, const std::string& folder) {
  if (folder == "/") return path.size() > 1;
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Reads the whole of an open regular file, which must still be the file `expected` describes.
std::vector<uint8_t> ReadOpenedRegularFile(int fd, const struct stat* expected, const fs::path& path) {
  try {
    struct stat st {};
    if (::fstat(fd, &st) != 0) ThrowSystemError(errno, "cannot stat", path);
    RequireRegular(st, path);
    if (expected != nullptr && (st.st_dev != expected->st_dev || st.st_ino != expected->st_ino)) {
      RefuseReading(path, "it changed while it was being opened");
    }
    std::vector<uint8_t> bytes(static_cast<uint64_t>(st.st_size));
    ReadFully(fd, 0, bytes, path);
    ::close(fd);
    return bytes;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

// ---- Temporary names: ".NAME.myrel-PID-XXXXXX.tmp" ----

constexpr std::string_view kTemporaryMark = ".myrel-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr size_t kRandomLength = 6;

std::string TemporaryPrefix(const fs::path& destination) {
  return "." + destination.filename().string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-";
}

// The process that made a temporary of ours, by its name; none for any other name.
std::optional<pid_t> TemporaryOwner(std::string_view name) {
  if (name.empty() || name.front() != '.' || !name.ends_with(kTemporarySuffix)) return std::nullopt;
  name.remove_suffix(kTemporarySuffix.size());
  if (name.size() < kRandomLength + 1) return std::nullopt;
  name.remove_suffix(kRandomLength);
  if (!name.ends_with('-')) return std::nullopt;
  name.remove_suffix(1);
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view digits = name.substr(mark + kTemporaryMark.size());
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const long pid = std::stol(std::string(digits));
  if (pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// A zombie has ended too: only its parent has not collected it yet (or never will, where the
// process that inherits orphans does not).
bool IsZombie(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t end = line.rfind(')');  // the state follows the command name, which may hold anything
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'Z';
}

bool IsGone(pid_t pid) { return (::kill(pid, 0) == -1 && errno == ESRCH) || IsZombie(pid); }

// Removes the temporaries in `folder` whose process is gone.
void RemoveStaleTemporaries(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const auto owner = TemporaryOwner(entry->d_name);
    if (owner && IsGone(*owner)) stale.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) {
    const fs::path path = folder / name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    std::error_code ignored;
    if (S_ISDIR(st.st_mode)) {
      fs::remove_all(path, ignored);
    } else {
      ::unlink(path.c_str());
    }
  }
}

// Sweeping a folder reads all of it, so each folder is swept once per process: a verb that writes
// thousands of files into one folder must not read the folder thousands of times.
void RemoveStaleTemporariesOnce(const fs::path& folder) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  char resolved[PATH_MAX];
  struct stat st {};
  if (::realpath(folder.c_str(), resolved) == nullptr || ::stat(resolved, &st) != 0) return;
  const std::string key = std::string(resolved) + "\n" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  {
    const std::lock_guard lock(mutex);
    if (!swept.insert(key).second) return;
  }
  RemoveStaleTemporaries(folder);
}

std::string RandomName(size_t length) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  std::string name;
  for (size_t i = 0; i < length; ++i) name.push_back(kChars[pick(generator)]);
  return name;
}

// A new temporary file beside `destination`, open for writing; its path goes to `path`.
int CreateTemporaryFile(const fs::path& destination, fs::path& path) {
  if (destination.filename().empty()) ThrowSystemError(EISDIR, "cannot write", destination);
  const fs::path folder = FolderOf(destination);
  RemoveStaleTemporariesOnce(folder);
  std::string name =
      (folder / (TemporaryPrefix(destination) + std::string(kRandomLength, 'X') + std::string(kTemporarySuffix)))
          .string();
  const int fd = ::mkostemps(name.data(), static_cast<int>(kTemporarySuffix.size()), O_CLOEXEC);
  if (fd < 0) ThrowSystemError(errno, "cannot create a temporary file beside", destination);
  path = name;
  return fd;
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

// A new temporary file beside `destination`, open for writing, with the permissions the
// destination will have; its path goes to `name`.
int CreateTemporaryBeside(const fs::path& destination, std::string& name) {
  fs::path path;
  const int fd = CreateTemporaryFile(destination, path);
  name = path.string();
  if (::fchmod(fd, NewFileMode(destination)) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(name.c_str());
    ThrowSystemError(error, "cannot set the permissions of", name);
  }
  return fd;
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

std::vector<uint8_t> ReadRegularFileInFolder(const fs::path& folder, const fs::path& relative) {
  const fs::path path = folder / relative;
  const std::string inside = Resolved(folder, path);
  const std::string target = Resolved(path, path);
  if (!LiesInside(target, inside)) RefuseReading(path, "it leads outside " + folder.string());
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) ThrowSystemError(errno, "cannot open", path);
  RequireRegular(st, path);
  const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowSystemError(errno, "cannot open", path);
  return ReadOpenedRegularFile(fd, &st, path);
}

std::vector<uint8_t> ReadRegularFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowSystemError(errno, "cannot open", path);
  return ReadOpenedRegularFile(fd, nullptr, path);
}

fs::path CreateTemporaryFileBeside(const fs::path& destination) {
  fs::path path;
  ::close(CreateTemporaryFile(destination, path));
  return path;
}

fs::path CreateTemporaryFolderBeside(const fs::path& destination) {
  if (destination.filename().empty()) ThrowSystemError(EINVAL, "cannot make a folder beside", destination);
  const fs::path folder = FolderOf(destination);
  RemoveStaleTemporariesOnce(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path =
        folder / (TemporaryPrefix(destination) + RandomName(kRandomLength) + std::string(kTemporarySuffix));
    if (::mkdir(path.c_str(), 0777) == 0) return path;
    if (errno != EEXIST) ThrowSystemError(errno, "cannot make a temporary folder beside", destination);
  }
  ThrowSystemError(EEXIST, "cannot make a temporary folder beside", destination);
}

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
  m_Fd = CreateTemporaryFile(m_Destination, m_TempPath);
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

}  // namespace Myrel
