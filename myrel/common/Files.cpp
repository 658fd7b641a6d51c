/*
 * Reads files through POSIX descriptors and hands writing to AtomicFileWriter and the internal
 * helpers. The plain way in opens whatever a path names except a folder; the checked way accepts
 * regular files alone and, when a folder is given, only targets inside it once links are resolved.
 * Contents are read by ReadFully, which fills the buffer it is given or throws. On the reading
 * paths a failed system call goes out through ThrowSystemError, a refusal as Error and an early
 * end of file as FormatError.
 */
#include "myrel/common/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "myrel/common/AtomicFileWriter.h"
#include "myrel/common/Error.h"
#include "myrel/common/internal/LargeBuffer.h"
#include "myrel/common/internal/TemporaryFiles.h"

namespace Myrel {

namespace fs = std::filesystem;
using internal::ThrowSystemError;

namespace {

int OpenForReading(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowSystemError(errno, "cannot open", path);
  struct stat st {};
  // A folder can be opened read-only without an error, so it is turned away here and not at the
  // first read.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // Picked before the descriptor is closed, since close may change errno.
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
  // pread may return fewer bytes than asked, so it is repeated from where it stopped. An empty
  // `out` makes no call.
  while (done < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      // A signal interrupted the call before it read anything, so the same read is tried again.
      if (errno == EINTR) continue;
      ThrowSystemError(errno, "cannot read", path);
    }
    if (n == 0) {
      // The file holds fewer bytes than were asked for; the offset reported is the one where the
      // data ran out.
      throw FormatError(path.string(), offset + done,
                        "file ended while reading " + std::to_string(out.size()) + " bytes");
    }
    done += static_cast<size_t>(n);
  }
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
  // Errors name `shown`, the path the caller knows, which may differ from the one being resolved.
  if (::realpath(path.c_str(), resolved) == nullptr) ThrowSystemError(errno, "cannot open", shown);
  return resolved;
}

// Compares text, so both paths must be resolved already. The separator check keeps /data/ab from
// passing as inside /data/a, and a folder does not lie inside itself. The root already ends in its
// separator and needs a case of its own.
bool LiesInside(const std::string& path, const std::string& folder) {
  if (folder == "/") return path.size() > 1;
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Opens the file RELATIVE of FOLDER for reading after the checks ReadRegularFileInFolder
// describes; `st` is what lstat found there before it was opened.
int OpenRegularFileInFolder(const fs::path& folder, const fs::path& relative, struct stat& st) {
  // An absolute `relative` replaces `folder` in this join; the check on the resolved target covers
  // that as well.
  const fs::path path = folder / relative;
  const std::string inside = Resolved(folder, path);
  const std::string target = Resolved(path, path);
  if (!LiesInside(target, inside)) RefuseReading(path, "it leads outside " + folder.string());
  // The kind is checked before opening, because merely opening a FIFO or a device can block or
  // have effects.
  if (::lstat(target.c_str(), &st) != 0) ThrowSystemError(errno, "cannot open", path);
  RequireRegular(st, path);
  // O_NOFOLLOW fails the call if the last part of the path has become a link since it was
  // resolved, and O_NONBLOCK keeps it from waiting if a FIFO has taken the file's place. Callers
  // then compare the opened file with `st` through CheckedRegularFileSize.
  const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowSystemError(errno, "cannot open", path);
  return fd;
}

// The size of an open regular file, which must still be the file `expected` describes.
uint64_t CheckedRegularFileSize(int fd, const struct stat* expected, const fs::path& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowSystemError(errno, "cannot stat", path);
  RequireRegular(st, path);
  // Device and inode number together identify a file, so a different one now found under the same
  // path is refused. Null means that there was no earlier look to compare with.
  if (expected != nullptr && (st.st_dev != expected->st_dev || st.st_ino != expected->st_ino)) {
    RefuseReading(path, "it changed while it was being opened");
  }
  return static_cast<uint64_t>(st.st_size);
}

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_Fd(fd) {}
  ~FileDescriptor() { ::close(m_Fd); }
  // A copy would close the same number twice, the second time perhaps on a descriptor opened
  // since.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_Fd; }

 private:
  int m_Fd;
};

// Reads the whole of an open regular file, which must still be the file `expected` describes.
std::vector<uint8_t> ReadOpenedRegularFile(int fd, const struct stat* expected, const fs::path& path) {
  // Takes over the descriptor first, so that it is closed even when a check or the read below
  // throws.
  const FileDescriptor owned(fd);
  std::vector<uint8_t> bytes(CheckedRegularFileSize(fd, expected, path));
  ReadFully(fd, 0, bytes, path);
  return bytes;
}

// The pieces a stream passes on: large enough for few system calls, small enough that packing
// an archive from files never holds much of their data.
constexpr size_t kStreamPiece = 1 << 20;

// One overload for each buffer type lets ReadWholeFileInto fill either in the same way.
std::span<uint8_t> WritableBytes(std::vector<uint8_t>& bytes) { return bytes; }
std::span<uint8_t> WritableBytes(internal::LargeBuffer& bytes) { return {bytes.Data(), bytes.Size()}; }

// The whole of a file, whatever it is, into a buffer of its size.
template <class Buffer>
Buffer ReadWholeFileInto(const fs::path& path) {
  const FileDescriptor fd(OpenForReading(path));
  // The size is taken once: bytes appended later are left out, and a file that shrinks meanwhile
  // makes ReadFully throw.
  Buffer bytes(FileSize(fd.Get(), path));
  ReadFully(fd.Get(), 0, WritableBytes(bytes), path);
  return bytes;
}

}  // namespace

std::vector<uint8_t> ReadRegularFileInFolder(const fs::path& folder, const fs::path& relative) {
  struct stat st {};
  const int fd = OpenRegularFileInFolder(folder, relative, st);
  return ReadOpenedRegularFile(fd, &st, folder / relative);
}

uint64_t RegularFileInFolderSize(const fs::path& folder, const fs::path& relative) {
  struct stat st {};
  const FileDescriptor fd(OpenRegularFileInFolder(folder, relative, st));
  return CheckedRegularFileSize(fd.Get(), &st, folder / relative);
}

void StreamRegularFileInFolder(const fs::path& folder, const fs::path& relative, uint64_t size,
                               const std::function<void(std::span<const uint8_t>)>& sink) {
  const fs::path path = folder / relative;
  struct stat st {};
  const FileDescriptor fd(OpenRegularFileInFolder(folder, relative, st));
  const uint64_t now = CheckedRegularFileSize(fd.Get(), &st, path);
  // Compared before the first piece goes out, so that a file of another size gives the sink
  // nothing.
  if (now != size) {
    RefuseReading(path, "it changed size since it was listed (" + std::to_string(size) + " bytes, now " +
                            std::to_string(now) + ")");
  }
  // For 2.5 MiB the buffer is 1 MiB and the sink gets pieces of 1, 1 and 0.5 MiB. A size of 0
  // never calls the sink.
  std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(size, kStreamPiece)));
  for (uint64_t done = 0; done < size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size - done, piece.size()));
    ReadFully(fd.Get(), done, std::span<uint8_t>(piece.data(), n), path);
    // The span views a buffer that the next round overwrites, so the sink must use or copy the
    // bytes before it returns.
    sink(std::span<const uint8_t>(piece.data(), n));
    done += n;
  }
}

std::vector<uint8_t> ReadRegularFile(const fs::path& path) {
  // Links are followed here, as no folder bounds the read. O_NONBLOCK lets the opening of a FIFO
  // return without waiting for a writer, so that the check for a regular file can refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowSystemError(errno, "cannot open", path);
  return ReadOpenedRegularFile(fd, nullptr, path);
}

fs::path CreateTemporaryFileBeside(const fs::path& destination) {
  // Filled in by CreateTemporaryFile, whose descriptor is not needed here and is closed at once.
  fs::path path;
  ::close(internal::CreateTemporaryFile(destination, path));
  return path;
}

fs::path CreateTemporaryFolderBeside(const fs::path& destination) {
  return internal::CreateTemporaryFolder(destination);
}

std::vector<uint8_t> ReadWholeFile(const fs::path& path) { return ReadWholeFileInto<std::vector<uint8_t>>(path); }

internal::LargeBuffer internal::ReadWholeFileToLargeBuffer(const fs::path& path) {
  return ReadWholeFileInto<LargeBuffer>(path);
}

void WriteFileAtomically(const fs::path& path, std::span<const uint8_t> bytes) {
  AtomicFileWriter writer(path);
  writer.Write(bytes);
  // Comes last, so that an exception from Write leaves it uncalled.
  writer.Commit();
}

void SyncFolder(const fs::path& folder) { internal::SyncDirectory(folder); }

// Two names linked to one file count as the same, since stat follows links and hard links share an
// inode. If either path cannot be examined the answer is false, even for two equal paths.
bool IsSameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace Myrel
