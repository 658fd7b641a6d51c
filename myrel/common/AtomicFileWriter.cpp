#include "myrel/common/AtomicFileWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "myrel/common/internal/TemporaryFiles.h"

namespace Myrel {

namespace fs = std::filesystem;
using internal::FolderOf;
using internal::SyncDirectory;
using internal::ThrowSystemError;

namespace {

constexpr size_t kWriteBufferSize = 1 << 20;

}  // namespace

AtomicFileWriter::AtomicFileWriter(fs::path destination) : m_Destination(std::move(destination)) {
  m_Fd = internal::CreateTemporaryFile(m_Destination, m_TempPath);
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

}  // namespace Myrel
