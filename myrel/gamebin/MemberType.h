#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement::GameBIN {

// The kind of a member's value. Each kind has a fixed width in a record except STRING, which
// is its 8-bit characters and a terminating zero byte.
enum class MemberType : int32_t {
  INT = 0,
  UINT = 1,
  SHORT = 2,
  USHORT = 3,
  CHAR = 4,
  BYTE = 5,
  STRING = 6,
  FLOAT = 7,
  DOUBLE = 8,
};

// "INT", "UINT", ... as in the definition listing.
MYREL_CM_API std::string MemberTypeName(MemberType type);
// "int", "uint", ... as shown beside a member's name.
MYREL_CM_API std::string MemberTypeLowerName(MemberType type);
// Bytes of a fixed-width kind; 0 for STRING, whose size depends on its text.
MYREL_CM_API int32_t MemberTypeWidth(MemberType type);

// A name compared without regard to case, surrounding blanks ignored, or the decimal number of
// a defined kind. Raises Myrel::Error naming the text otherwise.
MYREL_CM_API MemberType ParseMemberType(std::string_view text);

}  // namespace Myrel::ContentManagement::GameBIN
