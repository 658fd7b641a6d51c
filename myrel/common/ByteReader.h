#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "myrel/common/ArchivesExport.h"

namespace Myrel {

// A little-endian cursor over bytes that came from outside (a file, an archive entry). Every
// read is checked against the end of the span; running out raises FormatError naming the
// source and the absolute offset (the span's offset in its file plus the cursor position).
// The fixed-width reads are inline: record decoders call them for every value.
class MYREL_ARCHIVES_API ByteReader {
 public:
  ByteReader(std::span<const uint8_t> data, std::string source, uint64_t baseOffset = 0)
      : m_Data(data), m_Source(std::move(source)), m_BaseOffset(baseOffset) {}

  const std::string& Source() const { return m_Source; }
  size_t Position() const { return m_Position; }
  size_t Size() const { return m_Data.size(); }
  size_t Remaining() const { return m_Data.size() - m_Position; }
  bool AtEnd() const { return m_Position == m_Data.size(); }
  uint64_t AbsoluteOffset() const { return m_BaseOffset + m_Position; }
  uint64_t AbsoluteOffset(size_t position) const { return m_BaseOffset + position; }

  void Seek(size_t position);
  void Skip(size_t count);

  uint8_t ReadU8() { return *Take(1, "a byte"); }
  int8_t ReadI8() { return Load<int8_t>(Take(1, "a signed byte")); }
  uint16_t ReadU16() { return Load<uint16_t>(Take(2, "a uint16")); }
  uint32_t ReadU32() { return Load<uint32_t>(Take(4, "a uint32")); }
  uint64_t ReadU64() { return Load<uint64_t>(Take(8, "a uint64")); }
  int16_t ReadI16() { return Load<int16_t>(Take(2, "an int16")); }
  int32_t ReadI32() { return Load<int32_t>(Take(4, "an int32")); }
  float ReadF32() { return Load<float>(Take(4, "a float")); }
  double ReadF64() { return Load<double>(Take(8, "a double")); }
  // Four bytes, most significant first: the few numbers stored against the little-endian rule.
  uint32_t ReadU32BigEndian() {
    const uint8_t* p = Take(4, "a big-endian uint32");
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
  }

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
  // The 8-bit string before the next zero byte, without copying, and the zero byte consumed;
  // none, with the cursor left where it was, when no zero byte follows. For formats that report
  // a missing terminator in their own words.
  std::optional<std::string_view> TryReadZStringView() {
    const size_t left = Remaining();
    const uint8_t* start = m_Data.data() + m_Position;
    const void* zero = left == 0 ? nullptr : std::memchr(start, 0, left);
    if (zero == nullptr) return std::nullopt;
    const auto length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - start);
    m_Position += length + 1;
    return std::string_view(reinterpret_cast<const char*>(start), length);
  }

  // Fails unless `count` more bytes are there; `what` names the structure being read.
  void Require(size_t count, std::string_view what) const {
    if (count > Remaining()) FailRunningOut(count, what);
  }
  // For sizing an allocation from a count read from the file: fails unless `count` elements of
  // at least `minElementSize` bytes each can still follow, and returns the count.
  size_t RequireCount(uint64_t count, size_t minElementSize, std::string_view what) const;

  [[noreturn]] void Fail(std::string_view detail) const;
  [[noreturn]] void FailAt(size_t position, std::string_view detail) const;

 private:
  static_assert(std::endian::native == std::endian::little, "big-endian hosts are not supported");

  template <typename T>
  static T Load(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
  }

  const uint8_t* Take(size_t count, std::string_view what) {
    Require(count, what);
    const uint8_t* p = m_Data.data() + m_Position;
    m_Position += count;
    return p;
  }
  [[noreturn]] void FailRunningOut(size_t count, std::string_view what) const;

  std::span<const uint8_t> m_Data;
  std::string m_Source;
  uint64_t m_BaseOffset;
  size_t m_Position = 0;
};

}  // namespace Myrel
