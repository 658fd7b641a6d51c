#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/archives/internal/ArchiveFile.h"

namespace Myrel::Archives {

// A little-endian uint32 at `p`, whatever the host's byte order.
inline uint32_t LittleEndianU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void StoreLittleEndianU32(uint32_t value, uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A buffered little-endian cursor over an archive file, for reading bank records and entry
// tables: one system call fills a window, and the fields are taken from it. The window starts
// small and doubles with each refill, so that a cursor reading a few fields reads little and
// one passing over a long table does so in a few large reads. Every read is
// checked against the end of the file; running out raises FormatError naming the file, the
// offset and `what` was being read.
class FileCursor {
 public:
  FileCursor(const ArchiveFile& file, uint64_t position);

  const ArchiveFile& File() const { return m_File; }
  uint64_t Position() const { return m_Position; }
  uint64_t Remaining() const { return m_Position <= m_File.Size() ? m_File.Size() - m_Position : 0; }

  void Seek(uint64_t position) { m_Position = position; }
  // The cursor will likely pass over about `count` bytes (a length a file states, trusted for
  // nothing else): the next refill reads that much at once, within the usual window's limit.
  void ExpectToRead(uint64_t count);
  // The bytes from the current position to the end of the window already read (maybe none),
  // and a move forward within them.
  std::span<const uint8_t> Buffered() const {
    if (m_Position < m_WindowStart || m_Position - m_WindowStart >= m_WindowSize) return {};
    const size_t at = static_cast<size_t>(m_Position - m_WindowStart);
    return std::span<const uint8_t>(m_Window.get() + at, m_WindowSize - at);
  }
  // The same, holding at least `count` bytes when the file has them: the window is refilled
  // from the current position when it holds fewer.
  std::span<const uint8_t> Fill(size_t count);
  void Advance(size_t count) {
    if (count > Buffered().size()) Fail("internal: advancing past the bytes read");
    m_Position += count;
  }
  void Skip(uint64_t count, std::string_view what) {
    Require(count, what);
    m_Position += count;
  }

  uint32_t ReadU32(std::string_view what) {
    const uint8_t* p;
    if (m_Position >= m_WindowStart && m_Position - m_WindowStart + 4 <= m_WindowSize) {
      p = m_Window.get() + (m_Position - m_WindowStart);  // the common case
    } else {
      p = Window(4, what);
    }
    m_Position += 4;
    return LittleEndianU32(p);
  }
  void ReadInto(std::span<uint8_t> out, std::string_view what);
  // The next `count` bytes (at most kMaxView) without copying them; valid until the next read.
  std::span<const uint8_t> ReadView(size_t count, std::string_view what) {
    if (m_Position >= m_WindowStart && m_Position - m_WindowStart + count <= m_WindowSize) {
      const uint8_t* bytes = m_Window.get() + (m_Position - m_WindowStart);  // the common case
      m_Position += count;
      return std::span<const uint8_t>(bytes, count);
    }
    return ReadViewRefilling(count, what);
  }
  static constexpr size_t kMaxView = 64 << 10;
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

 private:
  [[noreturn]] void FailRequire(uint64_t count, std::string_view what) const;
  [[noreturn]] void FailRequireCount(uint64_t count, std::string_view what) const;
  // Makes the window start at the current position and hold at least `count` bytes (which the
  // file has), more when the file has them.
  void Refill(size_t count);
  const uint8_t* Window(size_t count, std::string_view what);
  std::span<const uint8_t> ReadViewRefilling(size_t count, std::string_view what);

  const ArchiveFile& m_File;
  uint64_t m_Position;
  std::unique_ptr<uint8_t[]> m_Window;
  size_t m_WindowCapacity = 0;
  size_t m_NextRead = 0;  // how much the next refill reads, unless it needs more
  uint64_t m_WindowStart = 0;
  size_t m_WindowSize = 0;
};

}  // namespace Myrel::Archives
