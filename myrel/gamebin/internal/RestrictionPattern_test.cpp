/*
 * Checks RestrictionPattern from both sides: a table of pattern and text pairs covers searching,
 * anchoring, case and bytes that are not UTF-8, and a broken pattern covers the error raised by
 * the constructor.
 */
#include "myrel/gamebin/internal/RestrictionPattern.h"

#include <gtest/gtest.h>

#include <string>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::GameBIN {
namespace {

TEST(RestrictionPattern, MatchesAnywhereCaseSensitivelyUnlessAnchored) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // The byte FF and the letter a are separate literals because a hex escape would otherwise
  // swallow the a as another digit.
  const Case cases[] = {
      {"C.*Def", "XCWolfDef", true},
      {"^C.*Def", "XCWolfDef", false},
      {"^C.*Def", "CWolfDefinition", true},
      {"^CREATURE", "CREATURE_BIG", true},
      {"^CREATURE$", "CREATURE_BIG", false},
      {"def", "CWolfDef", false},
      {"", "anything", true},
      {"^TEX_.t.$", "TEX_\xC3\xA9t\xC3\xA9", true},  // one character each
      {"^a",
       "\xFF"
       "a",
       false},
      {"a",
       "\xFF"
       "a",
       true},  // text that is not UTF-8 still matches where it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RestrictionPattern(c.pattern).Matches(c.text), c.matches) << c.pattern << " on " << c.text;
  }
}

TEST(RestrictionPattern, InvalidPatternNamesItselfAndTheOffset) {
  try {
    RestrictionPattern("^C[unclosed");
    FAIL() << "no error";
  } catch (const Error& e) {
    // Only the start of the message is compared, which leaves PCRE2's own wording free; 11 is the
    // pattern's full length.
    EXPECT_EQ(
        std::string(e.what()).rfind("restriction '^C[unclosed' is not a valid regular expression at offset 11: ", 0),
        0u)
        << e.what();
  }
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
