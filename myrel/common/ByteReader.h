#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "myrel/common/ArchivesExport.h"

namespace Myrel {

// A little-endian cursor over bytes that came from outside (a file, an archive entry). Every
// read is checked against the end of the span; running out raises FormatError naming the
// source and the absolute offset (the span's offset in its file plus the cursor position).
class MYREL_ARCHIVES_API ByteReader {
 public:
  ByteReader(std::span<const uint8_t> data, std::string source, uint64_t baseOffset = 0);

  const std::string& Source() const { return m_Source; }
  size_t Position() const { return m_Position; }
  size_t Size() const { return m_Data.size(); }
  size_t Remaining() const { return m_Data.size() - m_Position; }
  bool AtEnd() const { return m_Position == m_Data.size(); }
  uint64_t AbsoluteOffset() const { return m_BaseOffset + m_Position; }
  uint64_t AbsoluteOffset(size_t position) const { return m_BaseOffset + position; }

  void Seek(size_t position);
  void Skip(size_t count);

  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  uint64_t ReadU64();
  int16_t ReadI16();
  int32_t ReadI32();
  float ReadF32();
  double ReadF64();

  // The next `count` bytes, without copying.
  std::span<const uint8_t> ReadBytes(size_t count);
  // A reader over the next `count` bytes whose errors report offsets in this reader's file.
  ByteReader ReadSub(size_t count);

  // 8-bit strings exactly as stored (one char per byte).
  std::string ReadZString();
  std::string ReadCountedString(size_t count);
  // The same, converted from the 8-bit code page to UTF-8.
  std::string ReadZText();
  std::string ReadCountedText(size_t count);

  // Fails unless `count` more bytes are there; `what` names the structure being read.
  void Require(size_t count, std::string_view what) const;
  // For sizing an allocation from a count read from the file: fails unless `count` elements of
  // at least `minElementSize` bytes each can still follow, and returns the count.
  size_t RequireCount(uint64_t count, size_t minElementSize, std::string_view what) const;

  [[noreturn]] void Fail(std::string_view detail) const;
  [[noreturn]] void FailAt(size_t position, std::string_view detail) const;

 private:
  const uint8_t* Take(size_t count, std::string_view what);

  std::span<const uint8_t> m_Data;
  std::string m_Source;
  uint64_t m_BaseOffset;
  size_t m_Position = 0;
};

}  // namespace Myrel
