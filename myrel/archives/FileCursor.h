#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/archives/ArchiveFile.h"

namespace Myrel::Archives {

// A buffered little-endian cursor over an archive file, for reading bank records and entry
// tables: one system call fills a large window, and the fields are taken from it. Every read is
// checked against the end of the file; running out raises FormatError naming the file, the
// offset and `what` was being read.
class FileCursor {
 public:
  FileCursor(const ArchiveFile& file, uint64_t position);

  const ArchiveFile& File() const { return m_File; }
  uint64_t Position() const { return m_Position; }
  uint64_t Remaining() const { return m_Position <= m_File.Size() ? m_File.Size() - m_Position : 0; }

  void Seek(uint64_t position) { m_Position = position; }
  void Skip(uint64_t count, std::string_view what);

  uint32_t ReadU32(std::string_view what) {
    uint32_t value;
    if (m_Position >= m_WindowStart && m_Position - m_WindowStart + 4 <= m_WindowSize) {
      std::memcpy(&value, m_Window.get() + (m_Position - m_WindowStart), 4);  // the common case
    } else {
      std::memcpy(&value, Window(4, what), 4);
    }
    m_Position += 4;
    return value;
  }
  void ReadInto(std::span<uint8_t> out, std::string_view what);
  // `count` bytes as a string, one char per byte.
  std::string ReadString(size_t count, std::string_view what);
  // Bytes up to (not including) the next zero byte, which is consumed.
  std::string ReadZString(std::string_view what);

  // Fails unless `count` more bytes are in the file.
  void Require(uint64_t count, std::string_view what) const {
    if (count > Remaining()) FailRequire(count, what);
  }
  // For sizing an allocation from a count read from the file: fails unless `count` elements of
  // at least `minElementSize` bytes each can still follow.
  size_t RequireCount(uint64_t count, size_t minElementSize, std::string_view what) const {
    if (count > Remaining() / minElementSize) FailRequireCount(count, what);
    return static_cast<size_t>(count);
  }

  [[noreturn]] void Fail(std::string_view detail) const;

  // From here on the cursor keeps every byte from the current position to wherever it reads or
  // skips, in one buffer that grows as needed (starting at `expected` bytes, at most what the
  // file holds), instead of a sliding window.
  void KeepFromHere(uint64_t expected);
  bool IsKeeping() const { return m_Keeping; }
  // The bytes kept from where KeepFromHere was called up to the current position; stops keeping.
  struct Kept {
    uint64_t start = 0;
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
  };
  Kept TakeKept();

 private:
  [[noreturn]] void FailRequire(uint64_t count, std::string_view what) const;
  [[noreturn]] void FailRequireCount(uint64_t count, std::string_view what) const;
  // Makes the window start at the current position (and hold as much as the file has after it).
  void Refill();
  // Grows the kept buffer so that it holds at least the bytes up to `end`.
  void KeepUpTo(uint64_t end);
  const uint8_t* Window(size_t count, std::string_view what);

  const ArchiveFile& m_File;
  uint64_t m_Position;
  std::unique_ptr<uint8_t[]> m_Window;  // never zero-filled: every byte used is read first
  size_t m_WindowCapacity = 0;
  uint64_t m_WindowStart = 0;
  size_t m_WindowSize = 0;
  bool m_Keeping = false;
  uint64_t m_KeepExpected = 0;
};

}  // namespace Myrel::Archives
