/*
 * Pins the wording that library errors are turned into. JSON errors come from the real parser
 * through JsonMessageOf, or as literal text where a prefix or a second tag is needed; command-line
 * messages are literal text. The file system error comes from a real failed call, so its text is
 * checked in parts, not as a whole.
 */
#include "tools/myrel/ErrorText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "testing/TempDir.h"

namespace Myrel::Cli {
namespace {

namespace fs = std::filesystem;

// Parsing, the lookup of "key" and the conversion to a string can each throw, so one helper serves
// all three; an empty result means that nothing was thrown.
std::string JsonMessageOf(const char* text) {
  try {
    (void)nlohmann::json::parse(text).at("key").get<std::string>();
  } catch (const nlohmann::json::exception& e) {
    return JsonErrorText(e);
  }
  return "";
}

TEST(ErrorText, JsonErrorsLoseTheLibraryTag) {
  EXPECT_EQ(JsonMessageOf("{\"key\": 5}"), "type must be string, but is number");
  EXPECT_EQ(JsonMessageOf("{}"), "key 'key' not found");
}

TEST(ErrorText, AParseErrorSaysWhereTheTextStopsBeingJson) {
  EXPECT_EQ(JsonMessageOf("{x"), "not valid JSON at line 1, column 2");
  // 'tru' fills columns 10 to 12 of the second line, so the space at 13 stands where the 'e' was
  // due.
  EXPECT_EQ(JsonMessageOf("{\n  \"key\": tru }"), "not valid JSON at line 2, column 13");
  EXPECT_EQ(JsonMessageOf("Alpha"), "not valid JSON at line 1, column 1");
  EXPECT_EQ(WithoutLibraryTags("in.json: [json.exception.parse_error.101] parse error at line 3, column 4: syntax "
                               "error while parsing value - invalid literal; last read: 'A'"),
            "in.json: not valid JSON at line 3, column 4");
}

TEST(ErrorText, CommandLineParserMessagesInOurWords) {
  // '99999999999' and '-1' both match the number pattern, which allows a sign, so they are out of
  // range rather than not a number.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Could not convert: --id = abc", "--id: 'abc' is not a number"},
      {"Could not convert: --id = 99999999999", "--id: '99999999999' is out of range"},
      {"Could not convert: --lod = -1", "--lod: '-1' is out of range"},
      {"The following arguments were not expected: 1 --bank", "unexpected arguments: --bank 1"},
      {"The following arguments were not expected: c b a", "unexpected arguments: a b c"},
      {"The following argument was not expected: --bank", "unexpected argument: --bank"},
      {"--scale: Value 0 not in range 1 to 8192", "--scale: '0' is not a number from 1 to 8192"},
      {"--output is required", "--output is required"},
  };
  for (const auto& [library, ours] : cases) EXPECT_EQ(UsageErrorText(library), ours) << library;
}

TEST(ErrorText, TagsGoWhereverAMessageCarriesThem) {
  // With no column the text does not fit PlainParseError's pattern, so only the tag goes.
  EXPECT_EQ(WithoutLibraryTags("in.json: [json.exception.parse_error.101] parse error at line 1"),
            "in.json: parse error at line 1");
  // The search resumes where the first tag was cut out, and so finds the second.
  EXPECT_EQ(WithoutLibraryTags("a: [json.exception.type_error.302] x; b: [json.exception.out_of_range.403] y"),
            "a: x; b: y");
  EXPECT_EQ(WithoutLibraryTags("no tag [here]"), "no tag [here]");
}

TEST(ErrorText, FileSystemErrorsNameWhatWasDoneToWhichPath) {
  const Testing::TempDir dir;
  // The unnamed stream closes at the end of this statement, leaving a regular file where the next
  // call needs a folder.
  std::ofstream(dir / "file") << "x";
  try {
    fs::create_directories(dir / "file" / "below");
    FAIL() << "created a folder below a file";
  } catch (const fs::filesystem_error& e) {
    const std::string text = FileSystemErrorText(e);
    EXPECT_EQ(text.find("filesystem error"), std::string::npos) << text;
    EXPECT_NE(text.find((dir / "file" / "below").string()), std::string::npos) << text;
    // The stem fits both 'directory' and 'directories'.
    EXPECT_EQ(text.rfind("cannot create director", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - e.code().message().size()), e.code().message()) << text;
  }
}

}  // namespace
}  // namespace Myrel::Cli
