#pragma once

#include <cstdint>
#include <string>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/gamebin/MemberCollection.h"
#include "myrel/gamebin/RecordError.h"

namespace Myrel::ContentManagement::GameBIN {

// A numbered, named group of members. In a record each control opens with a header that
// repeats its ID: on PC all four bytes, most significant first (the one big-endian field of a
// record); on XBox only the most significant byte.
class MYREL_CM_API Control {
 public:
  Control(uint32_t id, std::string name);
  // ID, name and a structural copy of the members, every value blank.
  explicit Control(const Control& control);
  Control& operator=(const Control&) = delete;

  uint32_t ID() const { return m_ID; }
  const std::string& Name() const { return m_Name; }
  MemberCollection& Members() { return m_Members; }
  const MemberCollection& Members() const { return m_Members; }

  static int32_t HeaderSize(bool isXBox) { return isXBox ? 1 : 4; }

  // Checks the header and decodes the members from `in`. A wrong header fails with
  // "Control bytes mismatch. ID=<hex>" (PC) or "Control byte mismatch.  Byte=<hex>" (XBox); a
  // member's failure is raised as "Control ID=<hex>" CR LF + the member's message. Failures are
  // RecordErrors.
  void ReadIn(ByteReader& in, bool isXBox);
  // The same from at most `length` bytes; returns the bytes consumed, header included.
  int32_t ReadIn(const uint8_t* data, int32_t length, bool IsXBox);
  // Writes the header and the members into `out`.
  void Write(ByteWriter& out, bool isXBox);
  // The same into at most `length` bytes; returns the bytes written.
  int32_t Write(uint8_t* data, int32_t length, bool IsXBox);

  // The ID in upper-case hexadecimal without leading zeros, as messages and listings show it.
  static std::string HexText(uint32_t value);

 private:
  // Reads the header and fails unless it is this control's.
  void CheckHeader(ByteReader& in, bool isXBox) const;
  // Runs a step over the members after the header; a failure is raised as this control's.
  template <typename Step>
  void MembersAt(int32_t header, Step step) const;
  [[noreturn]] void RethrowForMember(const RecordError& failure, int32_t header) const;

  uint32_t m_ID;
  std::string m_Name;
  MemberCollection m_Members;
};

}  // namespace Myrel::ContentManagement::GameBIN
