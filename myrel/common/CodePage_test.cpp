#include "myrel/common/CodePage.h"

#include <gtest/gtest.h>

#include <set>

namespace Myrel {
namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST(CodePage, AllBytesRoundTrip) {
  const std::string bytes = AllBytes();
  EXPECT_EQ(CodePage::FromUtf8(CodePage::ToUtf8(bytes)), bytes);
}

TEST(CodePage, DistinctBytesGiveDistinctCharacters) {
  std::set<std::string> seen;
  for (int b = 0; b < 256; ++b) seen.insert(CodePage::ToUtf8(std::string(1, static_cast<char>(b))));
  EXPECT_EQ(seen.size(), 256u);
}

TEST(CodePage, AsciiTextIsTheSameInBothEncodings) {
  for (const std::string& text : {std::string(), std::string("Wolf of the north"), std::string("\x01\x7F", 2)}) {
    EXPECT_TRUE(CodePage::IsAscii(text)) << text;
    EXPECT_EQ(CodePage::ToUtf8(text), text);
    EXPECT_EQ(CodePage::FromUtf8(text), text);
  }
  for (const char* text : {"\x80", "caf\xC3\xA9", "abc\xFF"}) EXPECT_FALSE(CodePage::IsAscii(text)) << text;
}

TEST(CodePage, MapsWindows1252Characters) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  };
  const Case cases[] = {
      {'A', "A"},       {0x80, "\u20AC"},  // euro sign
      {0x81, "\u0081"},                    // undefined in Windows-1252: kept as the C1 control
      {0x8D, "\u008D"}, {0x8F, "\u008F"}, {0x90, "\u0090"}, {0x9D, "\u009D"},
      {0x92, "\u2019"},  // right single quotation mark
      {0x9F, "\u0178"}, {0xA0, "\u00A0"}, {0xE9, "\u00E9"}, {0xFF, "\u00FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(CodePage::ToUtf8(byte), c.utf8);
    EXPECT_EQ(CodePage::FromUtf8(c.utf8), byte);
  }
}

TEST(CodePage, CharactersWithoutAnEightBitFormBecomeOneQuestionMark) {
  struct Case {
    const char* utf8;
    const char* expected;
  };
  const Case cases[] = {
      {"a\u4E2Db", "a?b"},    // CJK
      {"\U0001F600", "?"},    // four-byte character
      {"\u0080", "?"},        // C1 control that 0x80 does not stand for
      {"x\xFFy", "x?y"},      // not UTF-8
      {"\xC3", "?"},          // truncated sequence
      {"\xC0\xAF", "??"},     // overlong
      {"\xED\xA0\x80", "?"},  // lone surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(CodePage::FromUtf8(c.utf8), c.expected);
  }
}

std::vector<uint8_t> Units(std::initializer_list<uint16_t> units) {
  std::vector<uint8_t> bytes;
  for (uint16_t u : units) {
    bytes.push_back(static_cast<uint8_t>(u));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  return bytes;
}

TEST(CodePage, Utf16LeConvertsBothWays) {
  struct Case {
    std::vector<uint8_t> utf16;
    const char* utf8;
  };
  const Case cases[] = {
      {Units({'H', 'i'}), "Hi"},
      {Units({0x00E9, 0x20AC}), "\u00E9\u20AC"},
      {Units({0xD83D, 0xDE00}), "\U0001F600"},  // surrogate pair
      {Units({}), ""},
      {Units({0x000D, 0x000A}), "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(CodePage::Utf16LeToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(CodePage::Utf8ToUtf16Le(c.utf8), c.utf16);
  }
}

TEST(CodePage, LoneSurrogatesSurviveTheRoundTrip) {
  for (const auto& units :
       {Units({0xD800}), Units({'a', 0xDC00, 'b'}), Units({0xDBFF, 0xD800}), Units({0xDFFF, 0xDBFF})}) {
    EXPECT_EQ(CodePage::Utf8ToUtf16Le(CodePage::Utf16LeToUtf8(units)), units);
  }
}

TEST(CodePage, InvalidUtf8BecomesQuestionMarksInUtf16) {
  EXPECT_EQ(CodePage::Utf8ToUtf16Le("a\xFF"), Units({'a', '?'}));
}

}  // namespace
}  // namespace Myrel
