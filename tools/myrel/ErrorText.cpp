#include "tools/myrel/ErrorText.h"

#include <string_view>

namespace Myrel::Cli {

namespace {

constexpr std::string_view kJsonTag = "[json.exception.";
constexpr std::string_view kFileSystemPrefix = "filesystem error: ";

}  // namespace

std::string WithoutLibraryTags(std::string message) {
  for (size_t at = message.find(kJsonTag); at != std::string::npos; at = message.find(kJsonTag, at)) {
    const size_t end = message.find("] ", at);
    if (end == std::string::npos) break;
    message.erase(at, end + 2 - at);
  }
  return message;
}

std::string JsonErrorText(const std::exception& error) { return WithoutLibraryTags(error.what()); }

std::string FileSystemErrorText(const std::filesystem::filesystem_error& error) {
  std::string what = error.what();
  if (what.rfind(kFileSystemPrefix, 0) == 0) what.erase(0, kFileSystemPrefix.size());
  // What was being done comes before the reason, and the paths follow in brackets.
  const std::string reason = error.code().message();
  const size_t reasonAt = what.find(": " + reason);
  std::string action = reasonAt == std::string::npos ? std::string() : what.substr(0, reasonAt);
  std::string paths = error.path1().string();
  if (!error.path2().empty()) paths += " and " + error.path2().string();
  if (action.empty()) return (paths.empty() ? std::string() : paths + ": ") + reason;
  return action + (paths.empty() ? "" : " " + paths) + ": " + reason;
}

}  // namespace Myrel::Cli
