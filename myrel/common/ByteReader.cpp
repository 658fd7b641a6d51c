/*
 * Holds the reader's seeking, error reporting, byte runs and strings. Reads pass through Take or
 * the zero-byte search, both of which leave the cursor alone on failure, so an error reports where
 * the failed item began.
 */
#include "myrel/common/ByteReader.h"

#include <string>

#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"

namespace Myrel {

void ByteReader::Seek(size_t position) {
  // A position equal to the size is allowed and means the end. On failure the error's offset is
  // the old cursor; the target appears in the text.
  if (position > m_Data.size()) {
    Fail("seek to offset " + std::to_string(AbsoluteOffset(position)) + " past the end (size " +
         std::to_string(AbsoluteOffset(m_Data.size())) + ")");
  }
  m_Position = position;
}

void ByteReader::Skip(size_t count) { Take(count, "skipped bytes"); }

void ByteReader::FailRunningOut(size_t count, std::string_view what) const {
  Fail("data ends inside " + std::string(what) + " (" + std::to_string(count) + " bytes needed, " +
       std::to_string(Remaining()) + " left)");
}

size_t ByteReader::RequireCount(uint64_t count, size_t minElementSize, std::string_view what) const {
  // Dividing avoids overflow in count * size: 16 bytes left at 4 each allow 4 elements. A minimum
  // size of 0 sets no limit.
  const uint64_t available = minElementSize == 0 ? UINT64_MAX : Remaining() / minElementSize;
  if (count > available) {
    Fail("count " + std::to_string(count) + " of " + std::string(what) + " cannot fit the " +
         std::to_string(Remaining()) + " bytes left");
  }
  return static_cast<size_t>(count);
}

void ByteReader::Fail(std::string_view detail) const { FailAt(m_Position, detail); }

void ByteReader::FailAt(size_t position, std::string_view detail) const {
  throw FormatError(m_Source, AbsoluteOffset(position), std::string(detail));
}

std::span<const uint8_t> ByteReader::ReadBytes(size_t count) { return {Take(count, "a byte run"), count}; }

ByteReader ByteReader::ReadSub(size_t count) {
  // Taken before ReadBytes moves the cursor: with base 1000 and position 4 it is 1004, not the
  // offset after the run.
  const uint64_t base = AbsoluteOffset();
  return ByteReader(ReadBytes(count), m_Source, base);
}

std::string ByteReader::ReadZString() {
  const auto stored = TryReadZStringView();
  if (!stored) Fail("string without its terminating zero byte");
  return std::string(*stored);
}

std::string ByteReader::ReadCountedString(size_t count) {
  const uint8_t* p = Take(count, "a string");
  return std::string(reinterpret_cast<const char*>(p), count);
}

// Conversion follows the read, so `count` means stored bytes and the UTF-8 result can be longer.
std::string ByteReader::ReadZText() { return CodePage::ToUtf8(ReadZString()); }
std::string ByteReader::ReadCountedText(size_t count) { return CodePage::ToUtf8(ReadCountedString(count)); }

}  // namespace Myrel
