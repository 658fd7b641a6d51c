/*
 * Converts frame names to and from the form .X files accept, one character at a time.
 */
#include "myrel/models/XFileSafeString.h"

namespace Myrel::ContentManagement {

std::string CopyXFileSafeString(std::string_view src) {
  std::string safe;
  // The extra byte leaves room for the "X" put before a leading digit.
  safe.reserve(src.size() + 1);
  if (!src.empty() && src[0] >= '0' && src[0] <= '9') safe += 'X';
  for (char c : src) safe += c == ' ' ? '-' : c == '#' ? '_' : c;
  return safe;
}

std::string StringFromXFileString(std::string_view src) {
  if (!src.empty() && src[0] == 'X') src.remove_prefix(1);
  std::string name(src);
  for (char& c : name) {
    if (c == '-') c = ' ';
  }
  return name;
}

}  // namespace Myrel::ContentManagement
