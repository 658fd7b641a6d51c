/*
 * Checks that escaping changes control characters alone and that counting goes by characters, with
 * cut and multi-byte sequences among the input.
 */
#include "tools/myrel/MessageText.h"

#include <gtest/gtest.h>

namespace Myrel::Cli {
namespace {

TEST(MessageText, PrintableEscapesControlCharactersOnly) {
  // The names are std::string so that the zero byte inside "nul\0byte" survives; its explicit
  // length is 3 + 1 + 4 = 8.
  const struct {
    std::string name, shown;
  } cases[] = {
      {"TEX_HERO", "TEX_HERO"},
      {"../../TEX ESCAPE", "../../TEX ESCAPE"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // letters beyond ASCII stay
      {"two\nlines\r", "two\\x0Alines\\x0D"},
      {"\x1B[2Jclear", "\\x1B[2Jclear"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7F", "del\\x7F"},
      {"c1 \xC2\x9B"
       "6n \xC2\x81",
       "c1 \\u009B6n \\u0081"},  // C1 controls, as Windows-1252 text maps them
      {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},
      {"cut \xC2", "cut \xC2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.name), c.shown) << c.shown;
}

TEST(MessageText, CharacterCountCountsCharactersNotBytes) {
  EXPECT_EQ(CharacterCount(""), 0u);
  EXPECT_EQ(CharacterCount("TEX_HERO"), 8u);
  // Fourteen bytes give eight characters: three letters, é, a space, €, a space and the last
  // symbol.
  EXPECT_EQ(CharacterCount("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xBA"), 8u);  // 2-, 3- and 4-byte characters
}

}  // namespace
}  // namespace Myrel::Cli
