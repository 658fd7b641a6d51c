/*
 * Opens one regular file with POSIX calls and serves its bytes by absolute offset. The constructor
 * takes the size, device and inode from the open descriptor once, and later range checks and
 * identity tests use those values. CopyTo does its reading through ReadInto and keeps the last
 * stretch read in a window that lives on between calls, so a const copy still changes shared
 * state.
 */
#include "myrel/archives/internal/ArchiveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "myrel/common/AtomicFileWriter.h"
#include "myrel/common/Error.h"
#include "myrel/common/Files.h"

namespace Myrel::Archives {

namespace fs = std::filesystem;

namespace {

constexpr size_t kCopyBlock = 4 << 20;

[[noreturn]] void ThrowSystemError(int error, const std::string& what, const fs::path& path) {
  throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

}  // namespace

ArchiveFile::ArchiveFile(fs::path path, bool writable) : m_Path(std::move(path)), m_Writable(writable) {
  m_Fd = ::open(m_Path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (m_Fd < 0) ThrowSystemError(errno, writable ? "cannot open for reading and writing" : "cannot open", m_Path);
  struct stat st {};
  if (::fstat(m_Fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : (errno != 0 ? errno : EINVAL);
    ::close(m_Fd);
    ThrowSystemError(error, "cannot read", m_Path);
  }
  m_Size = static_cast<uint64_t>(st.st_size);
  m_Device = st.st_dev;
  m_Inode = st.st_ino;
}

ArchiveFile::~ArchiveFile() {
  if (m_Fd >= 0) ::close(m_Fd);
}

void ArchiveFile::ReadInto(uint64_t offset, std::span<uint8_t> out) const {
  if (!Contains(offset, out.size())) {
    throw FormatError(
        m_Path.string(), offset,
        std::to_string(out.size()) + " bytes run past the end of the file (size " + std::to_string(m_Size) + ")");
  }
  size_t done = 0;
  while (done < out.size()) {
    // One pread may deliver fewer bytes than asked, so the loop continues behind what has arrived.
    // The offset is passed explicitly, so no read depends on where an earlier one stopped.
    const ssize_t n = ::pread(m_Fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowSystemError(errno, "cannot read", m_Path);
    }
    // The range was checked against the size noted at opening, so a zero here means the file has
    // shrunk since.
    if (n == 0) throw FormatError(m_Path.string(), offset + done, "the file ended early (was it truncated?)");
    done += static_cast<size_t>(n);
  }
}

void ArchiveFile::CopyTo(uint64_t offset, uint64_t count, AtomicFileWriter& out) const {
  if (!Contains(offset, count)) {
    throw FormatError(
        m_Path.string(), offset,
        std::to_string(count) + " bytes run past the end of the file (size " + std::to_string(m_Size) + ")");
  }
  while (count > 0) {
    const bool buffered = offset >= m_CopyBufferStart && offset < m_CopyBufferStart + m_CopyBufferSize;
    if (!buffered) {
      // Copying 10 MiB from outside the window writes two 4 MiB blocks directly; the last 2 MiB
      // take the window path below.
      if (count >= kCopyBlock) {
        // Large data needs no window: read and write it in blocks of its own.
        m_CopyBufferSize = 0;
        const std::span<uint8_t> block(CopyBuffer(), kCopyBlock);
        ReadInto(offset, block);
        out.Write(block);
        offset += kCopyBlock;
        count -= kCopyBlock;
        continue;
      }
      // Reads beyond `count`, up to a full block, so that a following copy can find its bytes
      // here. The size is never zero: `count` is positive and in range, so `offset` lies before
      // the end.
      const size_t size = static_cast<size_t>(std::min<uint64_t>(kCopyBlock, m_Size - offset));
      m_CopyBufferSize = 0;  // until the read succeeds
      ReadInto(offset, std::span<uint8_t>(CopyBuffer(), size));
      m_CopyBufferStart = offset;
      m_CopyBufferSize = size;
    }
    const size_t at = static_cast<size_t>(offset - m_CopyBufferStart);
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, m_CopyBufferSize - at));
    out.Write(std::span<const uint8_t>(m_CopyBuffer.get() + at, n));
    offset += n;
    count -= n;
  }
}

uint8_t* ArchiveFile::CopyBuffer() const {
  if (!m_CopyBuffer) m_CopyBuffer = std::make_unique_for_overwrite<uint8_t[]>(kCopyBlock);
  return m_CopyBuffer.get();
}

bool ArchiveFile::IsSameFileAs(const fs::path& other) const {
  struct stat st {};
  // stat follows symbolic links, so a link to this file matches. A path that cannot be examined,
  // such as one not yet created, counts as a different file.
  if (::stat(other.c_str(), &st) != 0) return false;
  return st.st_dev == m_Device && st.st_ino == m_Inode;
}

}  // namespace Myrel::Archives
