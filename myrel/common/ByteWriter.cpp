/*
 * Appends bytes, zero runs and text either to a growing vector or to a fixed span of the caller's.
 * In a fixed room each write first asks Claim for its space, which moves the position on or throws
 * before a byte is copied. Text passes through CodePage and then goes down to the byte writes.
 */
#include "myrel/common/ByteWriter.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "myrel/common/CodePage.h"

namespace Myrel {

void ByteWriter::WriteBytes(std::span<const uint8_t> bytes) {
  if (!m_HasFixedRoom) {
    m_Data.insert(m_Data.end(), bytes.begin(), bytes.end());
  } else if (!bytes.empty()) {
    // Skipped for empty input, because an empty span may hold a null pointer, which memcpy must
    // not be given.
    std::memcpy(Claim(bytes.size()), bytes.data(), bytes.size());
  }
}

void ByteWriter::WriteZeros(size_t count) {
  if (!m_HasFixedRoom) {
    m_Data.resize(m_Data.size() + count, 0);
  } else if (count > 0) {
    std::memset(Claim(count), 0, count);
  }
}

void ByteWriter::WriteString(std::string_view bytes) {
  WriteBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

void ByteWriter::WriteZString(std::string_view bytes) {
  if (!m_HasFixedRoom) {
    WriteString(bytes);
    m_Data.push_back(0);
    return;
  }
  // Claimed at once, so that a text whose zero byte does not fit leaves nothing behind.
  uint8_t* p = Claim(bytes.size() + 1);
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  p[bytes.size()] = 0;
}

void ByteWriter::WriteText(std::string_view utf8) { WriteString(CodePage::FromUtf8(utf8)); }
void ByteWriter::WriteZText(std::string_view utf8) { WriteZString(CodePage::FromUtf8(utf8)); }

void ByteWriter::PatchU32(size_t position, uint32_t value) {
  const size_t written = Position();
  // Compared by subtraction, so that a huge position cannot overflow: with 5 bytes written,
  // position 1 passes and position 2 throws, as only 3 bytes follow it.
  if (position > written || written - position < 4) {
    throw std::out_of_range("ByteWriter::PatchU32 at " + std::to_string(position) + " of " + std::to_string(written) +
                            " bytes");
  }
  std::memcpy((m_HasFixedRoom ? m_Room.data() : m_Data.data()) + position, &value, 4);
}

void ByteWriter::FailNoRoom(size_t count) const {
  throw std::out_of_range("ByteWriter: " + std::to_string(count) + " bytes do not fit the " +
                          std::to_string(m_Room.size() - m_Written) + " left of a room of " +
                          std::to_string(m_Room.size()) + " bytes");
}

}  // namespace Myrel
