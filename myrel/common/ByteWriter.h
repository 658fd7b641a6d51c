#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "myrel/common/ArchivesExport.h"

namespace Myrel {

// Builds little-endian bytes; the counterpart of ByteReader. It writes into a growing buffer of
// its own, or into a fixed room of bytes that the caller owns, where a write that does not fit
// raises std::out_of_range and writes nothing.
class MYREL_ARCHIVES_API ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(size_t reserve) { m_Data.reserve(reserve); }
  // Writes into `room`, which must outlive the writer: the bytes written are the first
  // Position() bytes of `room`; Data() and Take() hold none of them.
  explicit ByteWriter(std::span<uint8_t> room) : m_Room(room), m_HasFixedRoom(true) {}

  size_t Position() const { return m_HasFixedRoom ? m_Written : m_Data.size(); }
  // How many more bytes can be written: the rest of a fixed room, or as many as a buffer holds.
  size_t Room() const { return m_HasFixedRoom ? m_Room.size() - m_Written : m_Data.max_size() - m_Data.size(); }
  const std::vector<uint8_t>& Data() const { return m_Data; }
  std::vector<uint8_t> Take() { return std::move(m_Data); }
  // Empties the buffer and keeps its capacity for what is written next.
  void Clear() {
    m_Data.clear();
    m_Written = 0;
  }

  void WriteU8(uint8_t value) {
    if (m_HasFixedRoom) {
      *Claim(1) = value;
    } else {
      m_Data.push_back(value);
    }
  }
  void WriteI8(int8_t value) { WriteU8(static_cast<uint8_t>(value)); }
  void WriteU16(uint16_t value) { Append(value); }
  void WriteU32(uint32_t value) { Append(value); }
  void WriteU64(uint64_t value) { Append(value); }
  void WriteI16(int16_t value) { Append(value); }
  void WriteI32(int32_t value) { Append(value); }
  void WriteF32(float value) { Append(value); }
  void WriteF64(double value) { Append(value); }
  // Four bytes, most significant first: the few numbers stored against the little-endian rule.
  void WriteU32BigEndian(uint32_t value) {
    Append((value >> 24) | (value >> 8 & 0xFF00u) | (value << 8 & 0xFF0000u) | (value << 24));
  }
  void WriteBytes(std::span<const uint8_t> bytes);
  void WriteZeros(size_t count);

  // 8-bit strings exactly as given, with or without a terminating zero.
  void WriteZString(std::string_view bytes);
  void WriteString(std::string_view bytes);
  // UTF-8 text converted to the 8-bit code page, with or without a terminating zero.
  void WriteZText(std::string_view utf8);
  void WriteText(std::string_view utf8);

  // Overwrites four bytes already written, e.g. a length known only after its data.
  void PatchU32(size_t position, uint32_t value);

 private:
  // Numbers are copied in the host's byte order, which is the files' order on every host we build
  // for; a big-endian host would need byte swaps here and in ByteReader.
  static_assert(std::endian::native == std::endian::little, "big-endian hosts are not supported");

  template <typename T>
  void Append(T value) {
    if (m_HasFixedRoom) {
      std::memcpy(Claim(sizeof(T)), &value, sizeof(T));
    } else {
      const size_t at = m_Data.size();
      m_Data.resize(at + sizeof(T));
      std::memcpy(m_Data.data() + at, &value, sizeof(T));
    }
  }

  // Where the next `count` bytes go in the fixed room.
  uint8_t* Claim(size_t count) {
    if (count > m_Room.size() - m_Written) FailNoRoom(count);
    uint8_t* p = m_Room.data() + m_Written;
    m_Written += count;
    return p;
  }
  [[noreturn]] void FailNoRoom(size_t count) const;

  std::vector<uint8_t> m_Data;
  std::span<uint8_t> m_Room;
  bool m_HasFixedRoom = false;
  size_t m_Written = 0;  // in the fixed room
};

}  // namespace Myrel
