/*
 * Encodes and decodes one control as a header carrying its ID, followed by its members. Both
 * directions deal with the header first and report its failures at offset 0. The members then run
 * through MembersAt, which puts the control's ID in front of a failure's message and moves its
 * offset past the header.
 */
#include "myrel/gamebin/Control.h"

#include <cstdio>
#include <utility>

#include "myrel/common/Error.h"
#include "myrel/gamebin/RecordError.h"
#include "myrel/gamebin/internal/RecordCursor.h"

namespace Myrel::ContentManagement::GameBIN {

Control::Control(uint32_t id, std::string name) : m_ID(id), m_Name(std::move(name)) {}

Control::Control(const Control& control) : m_ID(control.m_ID), m_Name(control.m_Name), m_Members(control.m_Members) {}

std::string Control::HexText(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%X", value);
  return buffer;
}

void Control::CheckHeader(ByteReader& in, bool isXBox) const {
  // Checked before any byte is read, so a short buffer is reported with the control's ID.
  if (in.Remaining() < static_cast<size_t>(HeaderSize(isXBox))) {
    throw RecordError("Buffer underrun reading the header of Control ID=" + HexText(m_ID) + ".", 0);
  }
  const auto topByte = static_cast<uint8_t>(m_ID >> 24);
  if (isXBox) {
    if (in.ReadU8() != topByte) throw RecordError("Control byte mismatch.  Byte=" + HexText(topByte), 0);
    return;
  }
  if (in.ReadU32BigEndian() != m_ID) throw RecordError("Control bytes mismatch. ID=" + HexText(m_ID), 0);
}

void Control::RethrowForMember(const RecordError& failure, int32_t header) const {
  // Member offsets count from the first member. On PC, a failure at member offset 4 is reported at
  // 4 + 4 = 8, on XBox at 1 + 4 = 5.
  throw RecordError("Control ID=" + HexText(m_ID) + "\r\n" + failure.what(), header + failure.Offset());
}

template <typename Step>
void Control::MembersAt(int32_t header, Step step) const {
  try {
    RecordError::At(0, step);
  } catch (const RecordError& failure) {
    RethrowForMember(failure, header);
  }
}

void Control::ReadIn(ByteReader& in, bool isXBox) {
  CheckHeader(in, isXBox);
  MembersAt(HeaderSize(isXBox), [&] { m_Members.ReadIn(in); });
}

int32_t Control::ReadIn(const uint8_t* data, int32_t length, bool IsXBox) {
  ByteReader in = RecordReader(data, length);
  ReadIn(in, IsXBox);
  return BytesDone(in.Position());
}

void Control::Write(ByteWriter& out, bool isXBox) {
  const int32_t header = HeaderSize(isXBox);
  // Testing the room first means a buffer too short for the header stays unchanged.
  if (out.Room() < static_cast<size_t>(header)) {
    throw RecordError("Buffer underrun writing the header of Control ID=" + HexText(m_ID) + ".", 0);
  }
  if (isXBox) {
    out.WriteU8(static_cast<uint8_t>(m_ID >> 24));
  } else {
    out.WriteU32BigEndian(m_ID);
  }
  MembersAt(header, [&] { m_Members.Write(out); });
}

int32_t Control::Write(uint8_t* data, int32_t length, bool IsXBox) {
  ByteWriter out = RecordWriter(data, length);
  Write(out, IsXBox);
  return BytesDone(out.Position());
}

}  // namespace Myrel::ContentManagement::GameBIN
