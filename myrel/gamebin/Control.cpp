#include "myrel/gamebin/Control.h"

#include <cstdio>
#include <utility>

#include "myrel/common/Error.h"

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
    throw Error("Buffer underrun reading the header of Control ID=" + HexText(m_ID) + ".");
  }
  const auto topByte = static_cast<uint8_t>(m_ID >> 24);
  if (isXBox) {
    if (data[0] != topByte) throw Error("Control byte mismatch.  Byte=" + HexText(topByte));
    return;
  }
  const uint32_t stored = uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 | uint32_t{data[2]} << 8 | data[3];
  if (stored != m_ID) throw Error("Control bytes mismatch. ID=" + HexText(m_ID));
}

void Control::RethrowForMember(const std::exception& failure) const {
  throw Error("Control ID=" + HexText(m_ID) + "\r\n" + failure.what());
}

int32_t Control::ReadIn(const uint8_t* data, int32_t length, bool IsXBox) {
  CheckHeader(data, length, IsXBox);
  const int32_t header = HeaderSize(IsXBox);
  try {
    return header + m_Members.ReadIn(data + header, length - header);
  } catch (const Error& failure) {
    RethrowForMember(failure);
  }
}

int32_t Control::Write(uint8_t* data, int32_t length, bool IsXBox) {
  const int32_t header = HeaderSize(IsXBox);
  if (length < header) throw Error("Buffer underrun writing the header of Control ID=" + HexText(m_ID) + ".");
  data[0] = static_cast<uint8_t>(m_ID >> 24);
  if (!IsXBox) {
    data[1] = static_cast<uint8_t>(m_ID >> 16);
    data[2] = static_cast<uint8_t>(m_ID >> 8);
    data[3] = static_cast<uint8_t>(m_ID);
  }
  try {
    return header + m_Members.Write(data + header, length - header);
  } catch (const Error& failure) {
    RethrowForMember(failure);
  }
}

}  // namespace Myrel::ContentManagement::GameBIN
