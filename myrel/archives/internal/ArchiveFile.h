#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace Myrel {
class AtomicFileWriter;
}

namespace Myrel::Archives {

// The source file an archive was opened from, held open for its whole life so that entry data
// can be read lazily. Opened for reading and writing (as the archive classes promise their
// callers), or for reading only, for inspection on read-only media.
class ArchiveFile {
 public:
  ArchiveFile(std::filesystem::path path, bool writable);
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  const std::filesystem::path& Path() const { return m_Path; }
  uint64_t Size() const { return m_Size; }
  bool IsWritable() const { return m_Writable; }

  // True when the bytes [offset, offset + count) lie inside the file.
  bool Contains(uint64_t offset, uint64_t count) const { return offset <= m_Size && m_Size - offset >= count; }

  // Fills `out` from `offset`; raises FormatError when the bytes run past the end of the file.
  void ReadInto(uint64_t offset, std::span<uint8_t> out) const;
  // Streams `count` bytes from `offset` into `out` in large blocks, without holding them all.
  void CopyTo(uint64_t offset, uint64_t count, AtomicFileWriter& out) const;

  // True when `other` names this very file (same device and inode), whatever its spelling.
  bool IsSameFileAs(const std::filesystem::path& other) const;

 private:
  // The buffer of CopyTo, made on first use and never cleared: only bytes read are copied from it.
  uint8_t* CopyBuffer() const;

  std::filesystem::path m_Path;
  int m_Fd = -1;
  uint64_t m_Size = 0;
  bool m_Writable = false;
  dev_t m_Device = 0;
  ino_t m_Inode = 0;
  // The stretch of the file CopyTo read last: consecutive entries usually lie back to back, so
  // one large read serves many of them.
  mutable std::unique_ptr<uint8_t[]> m_CopyBuffer;
  mutable uint64_t m_CopyBufferStart = 0;
  mutable size_t m_CopyBufferSize = 0;
};

}  // namespace Myrel::Archives
