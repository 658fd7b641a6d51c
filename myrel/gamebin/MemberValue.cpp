/*
 * Turns typed member values into text and text back into typed values, with the variant's
 * alternative carrying the kind in both directions. Formatting picks its route by the alternative
 * held, parsing by the kind asked for. Integers share one 64-bit path, while reals are first
 * rewritten to a form free of locale. Real numbers consult the global locale both ways, so text
 * made under one locale may be refused or read differently under another.
 */
#include "myrel/gamebin/MemberValue.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <type_traits>

#include "myrel/common/Error.h"
#include "myrel/gamebin/internal/EnumNames.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {

constexpr std::string_view kNaN = "NaN";
constexpr std::string_view kInfinity = "Infinity";
constexpr std::string_view kNegativeInfinity = "-Infinity";
constexpr int kFloatDigits = 7;
constexpr int kDoubleDigits = 15;

// Looks the facet up on each call, so a new global locale takes effect with the next number
// formatted or parsed.
const std::numpunct<char>& Punctuation() { return std::use_facet<std::numpunct<char>>(std::locale()); }

// Callers pass the text as it was given, not the trimmed form, so the message quotes the user's
// input: "200" for CHAR ends with "outside the range -128 to 127."
[[noreturn]] void FailParse(MemberType type, std::string_view text, std::string_view why) {
  throw Error("\"" + std::string(text) + "\" is not a valid " + MemberTypeLowerName(type) +
              " value: " + std::string(why) + ".");
}

// Uses std::to_chars because its output ignores the locale, then patches in the upper-case E and
// the locale's decimal separator. No thousands separators are added. With 7 digits, 16777216
// becomes 1.677722e+07 and then 1.677722E+07.
template <typename T>
std::string FormatReal(T value, int digits) {
  // NaN and the infinities need their own words, as std::to_chars would spell them differently.
  // The sign of a NaN is dropped.
  if (std::isnan(value)) return std::string(kNaN);
  if (std::isinf(value)) return std::string(value < 0 ? kNegativeInfinity : kInfinity);
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  std::string text(buffer, result.ptr);
  const char decimalPoint = Punctuation().decimal_point();
  for (char& c : text) {
    if (c == 'e') c = 'E';
    if (c == '.') c = decimalPoint;
  }
  return text;
}

// Reads into 64 bits and then checks the range of T, so that text that is no number and a number
// that is too big get different messages.
template <typename T>
T ParseInteger(MemberType type, std::string_view original) {
  std::string_view text = EnumNames::TrimBlanks(original);
  if (!text.empty() && text.front() == '+') {
    // std::from_chars takes no plus sign, so it is removed here. The check that follows keeps
    // "+-1" from being read as -1.
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') FailParse(type, original, "expected a decimal integer");
  }
  if (text.empty()) FailParse(type, original, "expected a decimal integer");
  // "-0" is zero for every kind, the unsigned ones included.
  std::string digits(text);
  int64_t wide = 0;
  uint64_t wideUnsigned = 0;
  const bool negative = digits.front() == '-';
  const char* begin = digits.data();
  const char* end = digits.data() + digits.size();
  std::from_chars_result result;
  // Only the signed overload accepts a minus sign. "-0" gives 0 and passes for UINT, while "-1"
  // falls below its minimum of 0 and is refused as out of range.
  if (negative) {
    result = std::from_chars(begin, end, wide);
  } else {
    result = std::from_chars(begin, end, wideUnsigned);
  }
  // An overflow still moves ptr past all the digits, so "99999999999999999999" goes on to the
  // range message, whereas "1.0" and "0x10" stop early and fail here.
  if (result.ptr != end || (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) ||
      result.ptr == begin) {
    FailParse(type, original, "expected a decimal integer");
  }
  // The overflow code is tested first because std::from_chars leaves the target at 0 in that case,
  // which would pass the comparison.
  const bool outOfRange = result.ec == std::errc::result_out_of_range ||
                          (negative ? wide < static_cast<int64_t>(std::numeric_limits<T>::min())
                                    : wideUnsigned > static_cast<uint64_t>(std::numeric_limits<T>::max()));
  if (outOfRange) {
    FailParse(type, original,
              "outside the range " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                  std::to_string(std::numeric_limits<T>::max()));
  }
  return negative ? static_cast<T>(wide) : static_cast<T>(wideUnsigned);
}

// Rewrites a number in the locale's conventions to the plain form that std::from_chars reads:
// thousands separators removed from the integer part, the decimal separator as '.', no sign.
std::optional<std::string> PlainRealDigits(std::string_view text) {
  const auto& punctuation = Punctuation();
  const char decimalPoint = punctuation.decimal_point();
  const char thousands = punctuation.thousands_sep();
  std::string plain;
  size_t i = 0;
  bool digits = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      plain += c;
      // From here on thousands separators are skipped, wherever they stand in the integer part;
      // group sizes are not checked. If the locale uses one character for both separators, it
      // counts as the decimal one.
      digits = true;
    } else if (c == thousands && c != decimalPoint && digits) {
      continue;
    } else {
      break;
    }
  }
  if (i < text.size() && text[i] == decimalPoint) {
    plain += '.';
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      plain += text[i];
      digits = true;
    }
  }
  // One digit on either side of the separator is enough: ".5" and "5." pass, "." and "e5" do not.
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    const size_t exponentStart = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) plain += text[i];
    if (i == exponentStart) return std::nullopt;
  }
  // Leftover characters refuse the whole text, as with the second point in "1.5.5".
  if (i != text.size()) return std::nullopt;
  return plain;
}

template <typename T>
T ParseReal(MemberType type, std::string_view original) {
  std::string_view text = EnumNames::TrimBlanks(original);
  // The words are compared before the sign is stripped, since "-Infinity" is matched whole.
  if (EnumNames::EqualIgnoringCase(text, kNaN)) return std::numeric_limits<T>::quiet_NaN();
  if (EnumNames::EqualIgnoringCase(text, kInfinity)) return std::numeric_limits<T>::infinity();
  if (EnumNames::EqualIgnoringCase(text, kNegativeInfinity)) return -std::numeric_limits<T>::infinity();
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const auto plain = PlainRealDigits(text);
  if (!plain) FailParse(type, original, "expected a decimal number");
  const char* begin = plain->data();
  const char* end = plain->data() + plain->size();
  T value{};
  const auto result = std::from_chars(begin, end, value);
  if (result.ptr != end) FailParse(type, original, "expected a decimal number");
  if (result.ec == std::errc::result_out_of_range) {
    // Out of range either way: a value too small for the kind becomes zero, one too large is refused.
    long double wide = 0;
    // The failed read left no usable value, so long double's wider range tells small from large:
    // as FLOAT, "1e-50" reads as less than 1 and becomes 0, while "1e39" is refused. If this read
    // fails too, the sign of the exponent decides; the rewritten text has only a lower-case e.
    const auto wideResult = std::from_chars(begin, end, wide);
    const bool tiny = wideResult.ec == std::errc() ? std::fabs(wide) < 1 : plain->find("e-") != std::string::npos;
    if (!tiny) FailParse(type, original, "too large for a " + MemberTypeLowerName(type));
    value = 0;
  } else if (result.ec != std::errc()) {
    FailParse(type, original, "expected a decimal number");
  }
  // Negating last also keeps the sign of zero, so "-0" gives a negative zero.
  return negative ? -value : value;
}

}  // namespace

MemberType KindOf(const MemberValue& value) { return static_cast<MemberType>(value.index()); }

// Each zero is spelled in its exact type because that type selects the variant's alternative; a
// plain 0 would make every integer kind an INT.
MemberValue BlankValue(MemberType type) {
  switch (type) {
    case MemberType::INT:
      return int32_t{0};
    case MemberType::UINT:
      return uint32_t{0};
    case MemberType::SHORT:
      return int16_t{0};
    case MemberType::USHORT:
      return uint16_t{0};
    case MemberType::CHAR:
      return int8_t{0};
    case MemberType::BYTE:
      return uint8_t{0};
    case MemberType::STRING:
      return std::string();
    case MemberType::FLOAT:
      return 0.0f;
    case MemberType::DOUBLE:
      return 0.0;
  }
  throw Error("Unknown member type " + std::to_string(static_cast<int32_t>(type)) + ".");
}

std::string FormatMemberValue(const MemberValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, float>) {
          return FormatReal(v, kFloatDigits);
        } else if constexpr (std::is_same_v<T, double>) {
          return FormatReal(v, kDoubleDigits);
        } else {
          // CHAR and BYTE values are promoted to int here, so they print as numbers, not
          // characters.
          return std::to_string(v);
        }
      },
      value);
}

MemberValue ParseMemberValue(MemberType type, std::string_view text) {
  switch (type) {
    case MemberType::INT:
      return ParseInteger<int32_t>(type, text);
    case MemberType::UINT:
      return ParseInteger<uint32_t>(type, text);
    case MemberType::SHORT:
      return ParseInteger<int16_t>(type, text);
    case MemberType::USHORT:
      return ParseInteger<uint16_t>(type, text);
    case MemberType::CHAR:
      return ParseInteger<int8_t>(type, text);
    case MemberType::BYTE:
      return ParseInteger<uint8_t>(type, text);
    case MemberType::STRING:
      // Text keeps its blanks; only the numeric kinds trim them.
      return std::string(text);
    case MemberType::FLOAT:
      return ParseReal<float>(type, text);
    case MemberType::DOUBLE:
      return ParseReal<double>(type, text);
  }
  throw Error("Unknown member type " + std::to_string(static_cast<int32_t>(type)) + ".");
}

}  // namespace Myrel::ContentManagement::GameBIN
