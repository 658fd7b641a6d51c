/*
 * Pins down the name suggestions with small tables and lists: the distances themselves, which
 * names are near enough, their order and number, and the wording of the alternatives.
 */
#include "tools/myrel/Suggest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Myrel::Cli {
namespace {

TEST(Suggest, EditDistanceCountsEachSlipOnce) {
  struct Case {
    const char* a;
    const char* b;
    size_t distance;
  };
  const Case cases[] = {
      {"export", "export", 0},
      {"exprot", "export", 1},  // two neighbours swapped
      {"TEX_BANER", "TEX_BANNER", 1},
      {"tex_banner", "TEX_BANNER", 0},  // case is not a slip
      {"", "abc", 3},
      {"info", "mesh", 4},
      {"kitten", "sitting", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    // The distance must not depend on which word comes first, so each pair is measured both ways.
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(Suggest, OffersOnlyNamesThatAreClose) {
  const std::vector<std::string> verbs = {"info", "export", "export-all", "import", "import-all"};
  // Six characters allow 6 / 3 = 2 errors: export is 1 away, while import is 3 away and stays out.
  EXPECT_EQ(ClosestNames("exprot", verbs), std::vector<std::string>{"export"});
  EXPECT_EQ(ClosestNames("imprt", verbs), std::vector<std::string>{"import"});
  EXPECT_TRUE(ClosestNames("frobnicate", verbs).empty());
  // A word of one or two characters is matched by nothing but a near spelling of itself.
  EXPECT_TRUE(ClosestNames("x", {"a", "b"}).empty());
}

TEST(Suggest, ClosestFirstAtMostThree) {
  const std::vector<std::string> symbols = {"TEX_BANNER_2", "TEX_ORB",      "TEX_BANNER",
                                            "TEX_BANNERS",  "TEX_BANNER_3", "TEX_BANNER"};
  // Nine characters allow 3 errors. The distances are 1, 2, 3 and 3; the repeated TEX_BANNER is
  // skipped, and TEX_BANNER_2 wins its tie with TEX_BANNER_3 by coming earlier.
  EXPECT_EQ(ClosestNames("TEX_BANER", symbols),
            (std::vector<std::string>{"TEX_BANNER", "TEX_BANNERS", "TEX_BANNER_2"}));
  EXPECT_EQ(ClosestNames("TEX_BANER", symbols, 1), std::vector<std::string>{"TEX_BANNER"});
}

TEST(Suggest, AlternativesReadAsASentence) {
  EXPECT_EQ(AlternativesText({}), "");
  EXPECT_EQ(AlternativesText({"A"}, "'"), "'A'");
  EXPECT_EQ(AlternativesText({"A", "B"}), "A or B");
  EXPECT_EQ(AlternativesText({"A", "B", "C"}), "A, B or C");
}

}  // namespace
}  // namespace Myrel::Cli
