#include "myrel/common/internal/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

namespace Myrel::internal {

namespace fs = std::filesystem;

namespace {

// ---- Temporary names: ".NAME.myrel-PID-XXXXXX.tmp" ----

constexpr std::string_view kTemporaryMark = ".myrel-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr size_t kRandomLength = 6;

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

std::string TemporaryPrefix(const fs::path& destination) {
  return "." + destination.filename().string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-";
}

std::string RandomName(size_t length) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  std::string name;
  for (size_t i = 0; i < length; ++i) name.push_back(kChars[pick(generator)]);
  return name;
}

// Sweeping a folder reads all of it, so each folder is swept once per process: a verb that writes
// thousands of files into one folder must not read the folder thousands of times. A folder is
// known by its path as well as its inode, since a folder removed and another made elsewhere may
// be given the same inode number, and that new folder must still be swept.
void RemoveStaleTemporariesOnce(const fs::path& folder) {
  static std::mutex mutex;
  static std::set<std::tuple<dev_t, ino_t, std::string>> swept;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return;
  {
    const std::lock_guard lock(mutex);
    if (!swept.insert({st.st_dev, st.st_ino, folder.string()}).second) return;
  }
  RemoveStaleTemporaries(folder);
}

}  // namespace

void ThrowSystemError(int error, const std::string& what, const fs::path& path) {
  throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

fs::path FolderOf(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

void SyncDirectory(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // The rename is done; a folder we cannot open for syncing is not a failure.
  ::fsync(fd);
  ::close(fd);
}

int CreateTemporaryFile(const fs::path& destination, fs::path& path) {
  if (destination.filename().empty()) ThrowSystemError(EISDIR, "cannot write", destination);
  const fs::path folder = FolderOf(destination);
  RemoveStaleTemporariesOnce(folder);
  struct stat existing {};
  const bool replacing = ::stat(destination.c_str(), &existing) == 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name =
        folder / (TemporaryPrefix(destination) + RandomName(kRandomLength) + std::string(kTemporarySuffix));
    // A new file gets 0666 less the umask from the kernel itself; a replacement the mode of the
    // file it replaces, set before any byte is written.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) ThrowSystemError(errno, "cannot create a temporary file beside", destination);
    if (replacing && ::fchmod(fd, existing.st_mode & 07777) != 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(name.c_str());
      ThrowSystemError(error, "cannot set the permissions of", name);
    }
    path = name;
    return fd;
  }
  ThrowSystemError(EEXIST, "cannot create a temporary file beside", destination);
}

fs::path CreateTemporaryFolder(const fs::path& destination) {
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

}  // namespace Myrel::internal
