#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "myrel/common/ArchivesExport.h"

namespace Myrel {

// Builds little-endian bytes in a growing buffer; the counterpart of ByteReader.
class MYREL_ARCHIVES_API ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(size_t reserve) { m_Data.reserve(reserve); }

  size_t Position() const { return m_Data.size(); }
  const std::vector<uint8_t>& Data() const { return m_Data; }
  std::vector<uint8_t> Take() { return std::move(m_Data); }
  // Empties the buffer and keeps its capacity for what is written next.
  void Clear() { m_Data.clear(); }

  void WriteU8(uint8_t value) { m_Data.push_back(value); }
  void WriteU16(uint16_t value) { Append(value); }
  void WriteU32(uint32_t value) { Append(value); }
  void WriteU64(uint64_t value) { Append(value); }
  void WriteI16(int16_t value) { Append(value); }
  void WriteI32(int32_t value) { Append(value); }
  void WriteF32(float value) { Append(value); }
  void WriteF64(double value) { Append(value); }
  void WriteBytes(std::span<const uint8_t> bytes) { m_Data.insert(m_Data.end(), bytes.begin(), bytes.end()); }
  void WriteZeros(size_t count) { m_Data.resize(m_Data.size() + count, 0); }

  // 8-bit strings exactly as given, with or without a terminating zero.
  void WriteZString(std::string_view bytes);
  void WriteString(std::string_view bytes);
  // UTF-8 text converted to the 8-bit code page, with or without a terminating zero.
  void WriteZText(std::string_view utf8);
  void WriteText(std::string_view utf8);

  // Overwrites four bytes already written, e.g. a length known only after its data.
  void PatchU32(size_t position, uint32_t value);

 private:
  template <typename T>
  void Append(T value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    m_Data.insert(m_Data.end(), p, p + sizeof(T));
  }

  std::vector<uint8_t> m_Data;
};

}  // namespace Myrel
