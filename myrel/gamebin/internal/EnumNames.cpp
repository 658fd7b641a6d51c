/*
 * Finds a name's position in a list, first by name and then by decimal number. Blanks and letter
 * case are handled for ASCII only, so the result does not depend on the locale.
 */
#include "myrel/gamebin/internal/EnumNames.h"

#include <charconv>

namespace Myrel::ContentManagement::GameBIN {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// std::from_chars takes no plus sign, so one is removed first. Text left over after the digits, or
// a number too big for int32_t, gives none.
std::optional<int32_t> ParseIndex(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}
}  // namespace

std::string_view EnumNames::TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EnumNames::EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::optional<int32_t> EnumNames::Find(std::span<const std::string_view> names, std::string_view text) {
  text = TrimBlanks(text);
  // Names win over numbers, and the first of two equal names is returned.
  for (size_t i = 0; i < names.size(); ++i) {
    if (EqualIgnoringCase(names[i], text)) return static_cast<int32_t>(i);
  }
  const auto number = ParseIndex(text);
  // The range check lets callers use the result as an index or cast it to their enum.
  if (number && *number >= 0 && static_cast<size_t>(*number) < names.size()) return number;
  return std::nullopt;
}

}  // namespace Myrel::ContentManagement::GameBIN
