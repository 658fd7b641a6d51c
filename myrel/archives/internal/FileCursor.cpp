/*
 * Reads a file forward through a window of bytes that Refill loads at the current position. Small
 * reads go through Window, which checks the range against the file, refills when the window lacks
 * the bytes and returns a pointer into it. The position moves only after the bytes are obtained,
 * so a failed read reports the offset where it began. Seeking leaves the window alone, and whether
 * it still serves is decided at the next read.
 */
#include "myrel/archives/internal/FileCursor.h"

#include <algorithm>
#include <cstring>

#include "myrel/common/Error.h"

namespace Myrel::Archives {

namespace {
constexpr size_t kFirstRead = 4 << 10;
constexpr size_t kWindowSize = 256 << 10;
}  // namespace

FileCursor::FileCursor(const ArchiveFile& file, uint64_t position) : m_File(file), m_Position(position) {}

void FileCursor::Fail(std::string_view detail) const {
  throw FormatError(m_File.Path().string(), m_Position, std::string(detail));
}

void FileCursor::FailRequire(uint64_t count, std::string_view what) const {
  Fail("the file ends inside " + std::string(what) + " (" + std::to_string(count) + " bytes needed, " +
       std::to_string(Remaining()) + " left)");
}

void FileCursor::FailRequireCount(uint64_t count, std::string_view what) const {
  Fail("count " + std::to_string(count) + " of " + std::string(what) + " cannot fit the " +
       std::to_string(Remaining()) + " bytes left in the file");
}

void FileCursor::ExpectToRead(uint64_t count) {
  // Refill doubles what it read last.
  m_NextRead = static_cast<size_t>(std::clamp<uint64_t>(count, kFirstRead, kWindowSize) / 2);
}

void FileCursor::Refill(size_t count) {
  // Successive refills read 4, 8, 16 KiB and so on up to 256 KiB. A larger `count` enlarges only
  // the current read, not this progression.
  m_NextRead = m_NextRead == 0 ? kFirstRead : std::min(2 * m_NextRead, kWindowSize);
  const size_t size = static_cast<size_t>(std::min<uint64_t>(Remaining(), std::max(count, m_NextRead)));
  if (size > m_WindowCapacity) {
    m_Window = std::make_unique_for_overwrite<uint8_t[]>(size);  // what it held is read again
    m_WindowCapacity = size;
  }
  m_WindowSize = 0;  // until the read succeeds
  m_File.ReadInto(m_Position, std::span<uint8_t>(m_Window.get(), size));
  m_WindowStart = m_Position;
  m_WindowSize = size;
}

std::span<const uint8_t> FileCursor::Fill(size_t count) {
  const std::span<const uint8_t> buffered = Buffered();
  // A `count` of 0 still asks for one byte, so the result is empty only at the end of the file.
  const uint64_t wanted = std::min<uint64_t>(std::max<size_t>(count, 1), Remaining());
  if (buffered.size() >= wanted) return buffered;
  Refill(static_cast<size_t>(wanted));
  return Buffered();
}

const uint8_t* FileCursor::Window(size_t count, std::string_view what) {
  Require(count, what);
  if (m_Position < m_WindowStart || m_Position - m_WindowStart + count > m_WindowSize) Refill(count);
  return m_Window.get() + (m_Position - m_WindowStart);
}

void FileCursor::ReadInto(std::span<uint8_t> out, std::string_view what) {
  // Large reads go straight to the destination and leave the window as it was, sparing a second
  // copy.
  if (out.size() > kWindowSize / 2) {
    Require(out.size(), what);
    m_File.ReadInto(m_Position, out);
  } else if (!out.empty()) {
    std::memcpy(out.data(), Window(out.size(), what), out.size());
  }
  m_Position += out.size();
}

std::span<const uint8_t> FileCursor::ReadViewRefilling(size_t count, std::string_view what) {
  static_assert(kMaxView <= kWindowSize);
  if (count > kMaxView) Fail("internal: a view of " + std::to_string(count) + " bytes is larger than the window");
  const uint8_t* bytes = count == 0 ? nullptr : Window(count, what);
  m_Position += count;
  return std::span<const uint8_t>(bytes, count);
}

std::string FileCursor::ReadString(size_t count, std::string_view what) {
  // Checked before the string is allocated, so a damaged length fails here instead of requesting
  // that much memory.
  Require(count, what);
  if (count <= kWindowSize / 2) {
    std::string text(reinterpret_cast<const char*>(Window(count, what)), count);
    m_Position += count;
    return text;
  }
  std::string text(count, '\0');
  ReadInto(std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data()), count), what);
  return text;
}

std::string FileCursor::ReadZString(std::string_view what) {
  std::string text;
  const uint64_t start = m_Position;
  for (;;) {
    if (Remaining() == 0) {
      // Earlier passes may have moved the position, so it goes back for the failure to name the
      // start of the text.
      m_Position = start;
      Fail(std::string(what) + " has no terminating zero byte before the end of the file");
    }
    const uint8_t* p = Window(1, what);
    // Window only promises one byte, but the search covers all that is loaded. Text that crosses
    // the window's end is gathered piece by piece, each pass refilling where the last stopped.
    const size_t inWindow = m_WindowSize - static_cast<size_t>(m_Position - m_WindowStart);
    const auto* zero = static_cast<const uint8_t*>(std::memchr(p, 0, inWindow));
    const size_t length = zero != nullptr ? static_cast<size_t>(zero - p) : inWindow;
    text.append(reinterpret_cast<const char*>(p), length);
    m_Position += length;
    if (zero != nullptr) {
      ++m_Position;
      return text;
    }
  }
}

}  // namespace Myrel::Archives
