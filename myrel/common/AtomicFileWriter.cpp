/*
 * Collects appended bytes in a buffer and writes them to a temporary file at explicit offsets,
 * until Commit moves that file into place. Between calls m_Position equals m_BufferStart +
 * m_Buffered, where m_BufferStart is the file offset of the buffer's first byte. A negative m_Fd
 * marks a writer that accepts no more data.
 */
#include "myrel/common/AtomicFileWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "myrel/common/internal/TemporaryFiles.h"

namespace Myrel {

namespace fs = std::filesystem;
using internal::FolderOf;
using internal::SyncDirectory;
using internal::ThrowSystemError;

AtomicFileWriter::AtomicFileWriter(fs::path destination) : m_Destination(std::move(destination)) {
  m_Fd = internal::CreateTemporaryFile(m_Destination, m_TempPath);
  m_Buffer = std::make_unique_for_overwrite<uint8_t[]>(kBufferSize);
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
  if (bytes.size() >= kBufferSize) {
    // Earlier buffered bytes go out first; the large run then bypasses the buffer, and
    // m_BufferStart must follow it.
    Flush();
    WriteAll(bytes.data(), bytes.size(), m_Position);
    m_Position += bytes.size();
    m_BufferStart = m_Position;
    return;
  }
  if (!bytes.empty()) std::memcpy(Append(bytes.size()).data(), bytes.data(), bytes.size());
}

// Counts the room as written before the caller fills it, so a flush in between would store
// unfilled bytes. A later flush lets the same memory be reused.
std::span<uint8_t> AtomicFileWriter::Append(size_t count) {
  if (m_Fd < 0) FailWith(EBADF, "write after commit to");
  if (count > kBufferSize) FailWith(EINVAL, "internal: more room asked than the write buffer holds for");
  if (m_Buffered + count > kBufferSize) Flush();
  const std::span<uint8_t> room(m_Buffer.get() + m_Buffered, count);
  m_Buffered += count;
  m_Position += count;
  return room;
}

void AtomicFileWriter::WriteZeros(uint64_t count) {
  while (count > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, kBufferSize));
    const std::span<uint8_t> room = Append(n);
    std::memset(room.data(), 0, room.size());
    count -= n;
  }
}

void AtomicFileWriter::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  if (m_Fd < 0) FailWith(EBADF, "write after commit to");
  // Subtracting after the first test avoids the overflow that offset + size could have.
  if (offset > m_Position || m_Position - offset < bytes.size()) {
    FailWith(EINVAL, "overwrite past the written end of");
  }
  // The target may still be in the buffer, and flushing it later would undo the overwrite.
  Flush();
  WriteAll(bytes.data(), bytes.size(), offset);
}

void AtomicFileWriter::Flush() {
  if (m_Buffered == 0) return;
  // If this throws, the counters still describe the bytes as pending.
  WriteAll(m_Buffer.get(), m_Buffered, m_BufferStart);
  m_BufferStart += m_Buffered;
  m_Buffered = 0;
}

void AtomicFileWriter::WriteAll(const uint8_t* data, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    // pwrite may take fewer bytes than asked, so the loop resumes at the first unwritten one.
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
  // Syncing before the rename keeps the destination's name from pointing at data that has not
  // reached the disk.
  if (::fsync(m_Fd) != 0) FailWith(errno, "cannot flush");
  // Cleared before close, so a failed close is not followed by a second one in Discard.
  const int fd = std::exchange(m_Fd, -1);
  if (::close(fd) != 0) FailWith(errno, "cannot close");
  if (::rename(m_TempPath.c_str(), m_Destination.c_str()) != 0) FailWith(errno, "cannot replace");
  // Set right after the rename: from here the destructor has no temporary file to remove. A
  // failure above leaves it false, and Discard cleans up.
  m_Committed = true;
  m_TempPath.clear();
  SyncDirectory(FolderOf(m_Destination));
}

}  // namespace Myrel
