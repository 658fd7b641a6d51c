/*
 * Checks the names made for written files: which bytes are replaced, where a long name is cut, and
 * that an empty name leaves the prefix without a separator.
 */
#include "tools/myrel/FileNames.h"

#include <gtest/gtest.h>

#include <string>

namespace Myrel::Cli {
namespace {

TEST(FileNames, KeepOnlyCharactersSafeInAnyFileName) {
  struct Case {
    const char* what;
    std::string name;
    std::string file;
  };
  // Dots are allowed characters, so ".." survives, but only behind the prefix and separator, where
  // it no longer means the parent folder.
  const Case cases[] = {
      {"plain", "TEX_HERO-v2.final", "7-TEX_HERO-v2.final"},
      {"path separators", "../gfx\\hero/x", "7-.._gfx_hero_x"},
      {"parent folder alone", "..", "7-.."},
      {"absolute path", "/etc/passwd", "7-_etc_passwd"},
      {"control characters", std::string("a\0b\n\t\x7f", 6), "7-a_b___"},
      {"non-ASCII bytes, one '_' each", "caf\xC3\xA9 \xFF", "7-caf____"},
      {"over-long, cut to the limit", std::string(100, 'x'), "7-" + std::string(80, 'x')},
      {"empty: only the prefix", "", "7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeFileName("7", c.name, kSymbolNameLengthInFileNames), c.file) << c.what;
  }
}

TEST(FileNames, TheLimitCountsBytesOfTheNameBeforeReplacing) {
  // The name is 47 + 2 = 49 bytes, so the limit of 48 splits the two-byte character and its
  // remaining byte becomes a single '_'.
  EXPECT_EQ(SafeFileName("00012", std::string(47, 'a') + "\xC3\xA9", kRecordNameLengthInFileNames, '_'),
            "00012_" + std::string(47, 'a') + "_");
  EXPECT_EQ(SafeFileName("00012", "WOLF_001", kRecordNameLengthInFileNames, '_'), "00012_WOLF_001");
}

}  // namespace
}  // namespace Myrel::Cli
