#include "tools/myrel/ErrorText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "testing/TempDir.h"

namespace Myrel::Cli {
namespace {

namespace fs = std::filesystem;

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
  EXPECT_EQ(JsonMessageOf("{x").rfind("parse error at line 1, column 2: ", 0), 0u);
}

TEST(ErrorText, TagsGoWhereverAMessageCarriesThem) {
  EXPECT_EQ(WithoutLibraryTags("in.json: [json.exception.parse_error.101] parse error at line 1"),
            "in.json: parse error at line 1");
  EXPECT_EQ(WithoutLibraryTags("a: [json.exception.type_error.302] x; b: [json.exception.out_of_range.403] y"),
            "a: x; b: y");
  EXPECT_EQ(WithoutLibraryTags("no tag [here]"), "no tag [here]");
}

TEST(ErrorText, FileSystemErrorsNameWhatWasDoneToWhichPath) {
  const Testing::TempDir dir;
  std::ofstream(dir / "file") << "x";
  try {
    fs::create_directories(dir / "file" / "below");
    FAIL() << "created a folder below a file";
  } catch (const fs::filesystem_error& e) {
    const std::string text = FileSystemErrorText(e);
    EXPECT_EQ(text.find("filesystem error"), std::string::npos) << text;
    EXPECT_NE(text.find((dir / "file" / "below").string()), std::string::npos) << text;
    EXPECT_EQ(text.rfind("cannot create director", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - e.code().message().size()), e.code().message()) << text;
  }
}

}  // namespace
}  // namespace Myrel::Cli
