#include "tools/myrel/ErrorText.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <string_view>
#include <vector>

namespace Myrel::Cli {

namespace {

constexpr std::string_view kJsonTag = "[json.exception.";
constexpr std::string_view kJsonParseErrorTag = "[json.exception.parse_error.";
constexpr std::string_view kFileSystemPrefix = "filesystem error: ";
constexpr std::string_view kConversionPrefix = "Could not convert: ";
constexpr std::string_view kExtraArgumentPrefix = "The following argument was not expected: ";
constexpr std::string_view kExtraArgumentsPrefix = "The following arguments were not expected: ";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "parse error at line 1, column 2: syntax error while parsing value - invalid literal; last read:
// 'A'" as "not valid JSON at line 1, column 2": the position helps whoever edits the file, the
// parser's grammar does not.
std::string PlainParseError(const std::string& message) {
  static const std::regex kParseError(R"(^parse error at line ([0-9]+), column ([0-9]+)(: [\s\S]*)?$)");
  std::smatch match;
  if (!std::regex_match(message, match, kParseError)) return message;
  return "not valid JSON at line " + match[1].str() + ", column " + match[2].str();
}

// "--id: 'abc' is not a number" for "--id = abc"; a number the option cannot hold is out of range.
std::string ConversionText(std::string_view what) {
  const size_t equals = what.find(" = ");
  if (equals == std::string_view::npos) return std::string(what);
  const std::string name(what.substr(0, equals));
  const std::string value(what.substr(equals + 3));
  static const std::regex kNumber("^[-+]?(0[xX][0-9a-fA-F]+|[0-9]+)$");
  const bool number = std::regex_match(value, kNumber);
  return name + ": '" + value + "' is " + (number ? "out of range" : "not a number");
}

// CLI11 lists the arguments it did not expect last first.
std::string InTypedOrder(std::string_view reversed) {
  std::vector<std::string> words;
  std::istringstream in{std::string(reversed)};
  for (std::string word; in >> word;) words.push_back(word);
  std::reverse(words.begin(), words.end());
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// "--scale: '0' is not a number from 1 to 8192" for a range check's "--scale: Value 0 not in range
// 1 to 8192".
std::string RangeText(const std::string& message) {
  static const std::regex kRange(R"(^(.*): Value (.*) not in range (.*) to (.*)$)");
  std::smatch match;
  if (!std::regex_match(message, match, kRange)) return message;
  return match[1].str() + ": '" + match[2].str() + "' is not a number from " + match[3].str() + " to " + match[4].str();
}

}  // namespace

std::string WithoutLibraryTags(std::string message) {
  for (size_t at = message.find(kJsonTag); at != std::string::npos; at = message.find(kJsonTag, at)) {
    const size_t end = message.find("] ", at);
    if (end == std::string::npos) break;
    const bool parseError = message.compare(at, kJsonParseErrorTag.size(), kJsonParseErrorTag) == 0;
    message.erase(at, end + 2 - at);
    // The parser's own text runs to the end of the message.
    if (parseError) message = message.substr(0, at) + PlainParseError(message.substr(at));
  }
  return message;
}

std::string JsonErrorText(const std::exception& error) { return WithoutLibraryTags(error.what()); }

std::string UsageErrorText(const std::string& message) {
  const std::string_view text = message;
  if (StartsWith(text, kConversionPrefix)) return ConversionText(text.substr(kConversionPrefix.size()));
  if (StartsWith(text, kExtraArgumentPrefix)) {
    return "unexpected argument: " + std::string(text.substr(kExtraArgumentPrefix.size()));
  }
  if (StartsWith(text, kExtraArgumentsPrefix)) {
    return "unexpected arguments: " + InTypedOrder(text.substr(kExtraArgumentsPrefix.size()));
  }
  return RangeText(message);
}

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
