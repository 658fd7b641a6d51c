/*
 * Builds file names from untrusted text by copying it byte by byte through a short list of allowed
 * characters.
 */
#include "tools/myrel/FileNames.h"

namespace Myrel::Cli {

namespace {

bool IsPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

}  // namespace

std::string SafeFileName(std::string_view prefix, std::string_view name, size_t maxNameLength, char separator) {
  std::string file(prefix);
  if (name.empty()) return file;
  file.push_back(separator);
  // The cut comes before the replacing, and each byte yields one character, so the name part never
  // exceeds maxNameLength.
  for (const char c : name.substr(0, maxNameLength)) file.push_back(IsPlain(c) ? c : '_');
  return file;
}

}  // namespace Myrel::Cli
