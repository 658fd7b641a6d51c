#include "myrel/gamebin/Control.h"

#include <cstdio>
#include <utility>

#include "myrel/common/Error.h"
#include "myrel/gamebin/RecordError.h"

namespace Myrel::ContentManagement::GameBIN {

Control::Control(uint32_t id, std::string name) : m_ID(id), m_Name(std::move(name)) {}

Control::Control(const Control& control) : m_ID(control.m_ID), m_Name(control.m_Name), m_Members(control.m_Members) {}

std::string Control::HexText(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%X", value);
  return buffer;
}

void Control::CheckHeader(const uint8_t* data, int32_t length, bool isXBox) const {
  if (length < HeaderSize(isXBox)) {
    throw RecordError("Buffer underrun reading the header of Control ID=" + HexText(m_ID) + ".", 0);
  }
  const auto topByte = static_cast<uint8_t>(m_ID >> 24);
  if (isXBox) {
    if (data[0] != topByte) throw RecordError("Control byte mismatch.  Byte=" + HexText(topByte), 0);
    return;
  }
  const uint32_t stored = uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 | uint32_t{data[2]} << 8 | data[3];
  if (stored != m_ID) throw RecordError("Control bytes mismatch. ID=" + HexText(m_ID), 0);
}

void Control::RethrowForMember(const RecordError& failure, int32_t header) const {
  throw RecordError("Control ID=" + HexText(m_ID) + "\r\n" + failure.what(), header + failure.Offset());
}

template <typename Step>
int32_t Control::MembersAt(int32_t header, Step step) const {
  try {
    return header + RecordError::At(0, step);
  } catch (const RecordError& failure) {
    RethrowForMember(failure, header);
  }
}

int32_t Control::ReadIn(const uint8_t* data, int32_t length, bool IsXBox) {
  CheckHeader(data, length, IsXBox);
  const int32_t header = HeaderSize(IsXBox);
  return MembersAt(header, [&] { return m_Members.ReadIn(data + header, length - header); });
}

int32_t Control::Write(uint8_t* data, int32_t length, bool IsXBox) {
  const int32_t header = HeaderSize(IsXBox);
  if (length < header) throw RecordError("Buffer underrun writing the header of Control ID=" + HexText(m_ID) + ".", 0);
  data[0] = static_cast<uint8_t>(m_ID >> 24);
  if (!IsXBox) {
    data[1] = static_cast<uint8_t>(m_ID >> 16);
    data[2] = static_cast<uint8_t>(m_ID >> 8);
    data[3] = static_cast<uint8_t>(m_ID);
  }
  return MembersAt(header, [&] { return m_Members.Write(data + header, length - header); });
}

}  // namespace Myrel::ContentManagement::GameBIN
