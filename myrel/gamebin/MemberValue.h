#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/gamebin/MemberType.h"

namespace Myrel::ContentManagement::GameBIN {

// A member's value: exactly one of the nine kinds, in MemberType order, so that the variant's
// index is the MemberType.
using MemberValue = std::variant<int32_t, uint32_t, int16_t, uint16_t, int8_t, uint8_t, std::string, float, double>;

MYREL_CM_API MemberType KindOf(const MemberValue& value);
// The number zero of the kind, or the empty text.
MYREL_CM_API MemberValue BlankValue(MemberType type);

// The value's text in the global C++ locale: integers in full; FLOAT with at most 7 and DOUBLE
// with at most 15 significant digits in the general format (exponent notation such as 1E+15 or
// 1.5E-05 where the exponent is below -4 or reaches the precision), "NaN", "Infinity" and
// "-Infinity"; text as it is.
MYREL_CM_API std::string FormatMemberValue(const MemberValue& value);

// Parses `text` by the rules of `type`: integers in decimal with an optional sign and surrounding
// blanks, within the kind's range; FLOAT and DOUBLE also with a fraction, an exponent, the
// locale's thousands separators and decimal separator, or the texts of not-a-number and the
// infinities; STRING unchanged. Raises Myrel::Error naming the text and the kind otherwise.
MYREL_CM_API MemberValue ParseMemberValue(MemberType type, std::string_view text);

}  // namespace Myrel::ContentManagement::GameBIN
