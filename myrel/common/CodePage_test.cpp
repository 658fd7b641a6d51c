/*
 * Checks the CodePage conversions, mostly through tables of input and expected output. The first
 * tests show that the 8-bit mapping loses nothing; the next pin single characters, the '?' of the
 * lossy conversion and the exact messages of the strict one. The last cover UTF-16 with surrogate
 * pairs, lone surrogates and invalid input. SCOPED_TRACE names the table row when a check fails.
 */
#include "myrel/common/CodePage.h"

#include <gtest/gtest.h>

#include <set>

#include "myrel/common/Error.h"

namespace Myrel {
namespace {

// Byte zero is among them, so a conversion that stopped at a terminator would fail the round trip.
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
  // A set drops repeats, so 256 entries mean that no two bytes share a character.
  EXPECT_EQ(seen.size(), 256u);
}

TEST(CodePage, AsciiTextIsTheSameInBothEncodings) {
  // 0x7F is the highest byte that still counts as ASCII, and the empty text counts as well.
  for (const std::string& text : {std::string(), std::string("Wolf of the north"), std::string("\x01\x7F", 2)}) {
    EXPECT_TRUE(CodePage::IsAscii(text)) << text;
    EXPECT_EQ(CodePage::ToUtf8(text), text);
    EXPECT_EQ(CodePage::FromUtf8(text), text);
  }
  // One byte of 0x80 or more is enough, wherever it stands and whether or not the text is valid
  // UTF-8.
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
    // Cast so that the trace shows a number and not a raw character.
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
  // The number of question marks follows how far the decoder moves. The encoded surrogate decodes
  // as one character and gives one, while the overlong pair fails at its first byte and again at
  // its second and gives two.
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

TEST(CodePage, ExactConversionKeepsEveryCharacterWithAnEightBitForm) {
  struct Case {
    const char* utf8;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"Wolf of the north", "Wolf of the north"},
      {"caf\u00E9 \u20AC \u0153", "caf\xE9 \x80 \x9C"},  // e acute, euro sign, oe ligature
      // The five bytes Windows-1252 leaves undefined stand for the C1 controls of their number.
      {"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
      {"\u00FF", "\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(CodePage::FromUtf8Exact(c.utf8, "speaker"), c.expected);
    // Where nothing is lost, the strict and the lossy conversion must agree.
    EXPECT_EQ(CodePage::FromUtf8Exact(c.utf8, "speaker"), CodePage::FromUtf8(c.utf8));
  }
}

TEST(CodePage, ExactConversionNamesTheFirstCharacterItCannotHold) {
  struct Case {
    const char* utf8;
    const char* message;
  };
  // Characters are counted from 1 and not by their bytes: in the second row the third letter takes
  // two bytes, yet the ideograph is character 5. Byte offsets start at 0, so the C3 behind a
  // two-byte character is at offset 2.
  const Case cases[] = {
      {"\u5546\u4EBA", "speaker: '\u5546' (U+5546) at character 1 has no 8-bit form in Windows-1252"},
      {"Zo\u00EB \u5546", "speaker: '\u5546' (U+5546) at character 5 has no 8-bit form in Windows-1252"},
      {"a\U0001F600", "speaker: '\U0001F600' (U+1F600) at character 2 has no 8-bit form in Windows-1252"},
      // A control character is named by its number alone.
      {"\u0080", "speaker: U+0080 at character 1 has no 8-bit form in Windows-1252"},
      {"x\xFFy", "speaker: byte 0xFF at byte offset 1 is not valid UTF-8"},
      {"\u00E9\xC3", "speaker: byte 0xC3 at byte offset 2 is not valid UTF-8"},      // truncated sequence
      {"\xC0\xAF", "speaker: byte 0xC0 at byte offset 0 is not valid UTF-8"},        // overlong
      {"ab\xED\xA0\x80", "speaker: byte 0xED at byte offset 2 is not valid UTF-8"},  // encoded surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    try {
      CodePage::FromUtf8Exact(c.utf8, "speaker");
      // Reached only if nothing was thrown. ADD_FAILURE records the failure and lets the remaining
      // rows run.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Lays out each unit low byte first, so that the tables can be written in code units: 0x20AC
// becomes AC 20.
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
    // Each row is checked in both directions, so it must hold text that has one form in either
    // encoding.
    EXPECT_EQ(CodePage::Utf16LeToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(CodePage::Utf8ToUtf16Le(c.utf8), c.utf16);
  }
}

TEST(CodePage, LoneSurrogatesSurviveTheRoundTrip) {
  // The surrogates stand alone, between letters, and beside another in orders that form no pair:
  // high before high, and low before high.
  for (const auto& units :
       {Units({0xD800}), Units({'a', 0xDC00, 'b'}), Units({0xDBFF, 0xD800}), Units({0xDFFF, 0xDBFF})}) {
    EXPECT_EQ(CodePage::Utf8ToUtf16Le(CodePage::Utf16LeToUtf8(units)), units);
  }
}

TEST(CodePage, InvalidUtf8BecomesQuestionMarksInUtf16) {
  EXPECT_EQ(CodePage::Utf8ToUtf16Le("a\xFF"), Units({'a', '?'}));
}

TEST(CodePage, Utf16ConvertibleTextIsEveryUtf8ThatTakesNoQuestionMark) {
  // In the fourth row the literal is split, because a 'b' right after \x80 would be read as one
  // more hex digit.
  const struct {
    std::string utf8;
    std::string error;  // empty when the text is accepted
  } cases[] = {
      {"", ""},
      {"plain", ""},
      {"Caf\xC3\xA9 \xE5\x95\x86 \xF0\x9F\x98\x80", ""},  // é, 商, an emoji
      {"a\xED\xA0\x80"
       "b",
       ""},  // a lone surrogate of UTF-16 content
      {"Caf\xE9", "content: byte 0xE9 at byte offset 3 is not valid UTF-8"},
      {"ab\xC3", "content: byte 0xC3 at byte offset 2 is not valid UTF-8"},            // cut short
      {"\xC0\xAF", "content: byte 0xC0 at byte offset 0 is not valid UTF-8"},          // overlong
      {"\xF4\x90\x80\x80", "content: byte 0xF4 at byte offset 0 is not valid UTF-8"},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    try {
      CodePage::RequireUtf16Convertible(c.utf8, "content");
      // Reached when the text was accepted; a row that expects an error fails here, since its
      // message is not empty.
      EXPECT_EQ(c.error, "") << c.utf8;
      // Coming back unchanged shows that no character was replaced by a '?' on the way.
      EXPECT_EQ(CodePage::Utf16LeToUtf8(CodePage::Utf8ToUtf16Le(c.utf8)), c.utf8);
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

}  // namespace
}  // namespace Myrel
