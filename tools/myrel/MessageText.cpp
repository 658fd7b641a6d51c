/*
 * Goes through names and UTF-8 text byte by byte and passes malformed sequences through instead of
 * rejecting them.
 */
#include "tools/myrel/MessageText.h"

#include <algorithm>
#include <cstdio>

namespace Myrel::Cli {

std::string Printable(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  char escaped[8];
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, in UTF-8 the two bytes C2 80 to C2 9F.
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(name[++i]));
      // The ++i above has already taken the second byte, so the loop goes on after the pair.
      out += escaped;
    } else {
      out += name[i];
    }
  }
  return out;
}

size_t CharacterCount(std::string_view utf8) {
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace Myrel::Cli
