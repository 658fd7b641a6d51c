/*
 * Writes two small installations into a temporary directory, opens both, compares them and checks
 * the differences as one line of text each. A default Content is the shared baseline, and a test
 * edits a copy of it to make the second side. The fixture keeps both sides open after a
 * comparison, so a test can look at their entries or compare them again with other arguments. The
 * expected lists are ordered, so they also fix the order in which differences are reported.
 */
#include "myrel/modpackage/InstallationDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/gamebin/KeyPath.h"
#include "myrel/graphics/TextureSubHeader.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/modpackage/InstallationFinder.h"
#include "myrel/modpackage/MyrelModPackage.h"
#include "myrel/text/BIGText.h"
#include "testing/InstallationContent.h"
#include "testing/TempDir.h"

namespace Myrel::ContentManagement {
namespace {

namespace fs = std::filesystem;
using Archives::AssetEntry;
using Archives::BIGArchive;
using Archives::BIGBank;
using Archives::GameBINArchive;
using Archives::NamesBINArchive;
using Bytes = std::vector<uint8_t>;
using Action = Difference::Action;
using Subject = Difference::Subject;

using Content = Testing::InstallationContent;

class InstallationDiffTest : public ::testing::Test {
 protected:
  std::unique_ptr<Installation> Open(const std::string& name) const {
    return std::make_unique<Installation>(Installation::FindFiles(m_Dir / name));
  }
  // Side "a" is written with ID base 0 and its records in order; only side "b" takes the ID base
  // and the reversed order. Equal content can therefore be given two different layouts.
  InstallationDiff::Result Compare(const Content& first, const Content& second, uint32_t idBase = 0,
                                   bool reversed = false) {
    first.Write(m_Dir / "a", 0, false);
    second.Write(m_Dir / "b", idBase, reversed);
    m_First = Open("a");
    m_Second = Open("b");
    return InstallationDiff::Compare(*m_First, *m_Second);
  }

  // Members are destroyed in reverse order, so the installations go before the directory that
  // their files live in.
  Testing::TempDir m_Dir;
  std::unique_ptr<Installation> m_First, m_Second;
};

// Each line is the action, file, place and name, then " | field: before -> after" for each changed
// field. An empty place leaves two spaces in a row, as in "added names.bin  FOX".
std::vector<std::string> Lines(const std::vector<Difference>& differences) {
  std::vector<std::string> lines;
  for (const Difference& d : differences) {
    // Indexed by the number of the action, so the order of the words has to follow the order in
    // which Action declares its values.
    static const char* const kActions[] = {"added", "removed", "changed"};
    std::string line =
        kActions[static_cast<int>(d.action)] + std::string(" ") + d.fileName + " " + d.place + " " + d.name;
    for (const auto& f : d.fields) line += " | " + f.name + ": " + f.before + " -> " + f.after;
    lines.push_back(line);
  }
  return lines;
}

TEST_F(InstallationDiffTest, SameContentInAnotherLayoutHasNoDifferences) {
  // Other IDs, other record positions (so other link numbers), other names offsets, the model's
  // texture ID other: the same meaning.
  const auto result = Compare(Content{}, Content{}, 40, true);
  // Comparing the lines instead of a count makes a failure print what differed.
  EXPECT_EQ(Lines(result.differences), std::vector<std::string>{});
  EXPECT_TRUE(result.notCompared.empty());
}

TEST_F(InstallationDiffTest, ChangesAreReportedByMeaning) {
  Content changed;
  changed.textures[1].width = 32;           // TEX_STONE: size and data
  changed.textures[0].fill = 7;             // TEX_MOSS: data of the same length
  changed.texts["TXT_HELLO"] = "Hi there";  // a text's content
  changed.creatures[0].skin = "TEX_STONE";  // a link, by name
  changed.creatures[1].speed = "2.5";       // a plain member
  changed.modelTexture = "TEX_MOSS";        // a model's texture
  changed.texts.erase("TXT_BYE");           // removed, and BEAR's text no longer found
  changed.creatures[1].text = "TXT_HELLO";
  changed.creatures.push_back({"FOX", "WOLF", "TEX_MOSS", "TXT_HELLO", "Fox"});
  changed.extraNames = {"FOX_PACK"};
  const auto result = Compare(Content{}, changed, 40, true);
  // BEAR still links to TEX_STONE, whose ID differs under base 40, and no Skin change is listed,
  // because links are compared by name. TEX_MOSS shows that data of equal length is still compared
  // byte for byte in effect: 32 bytes on both sides, yet reported.
  EXPECT_EQ(
      Lines(result.differences),
      (std::vector<std::string>{
          "added names.bin  FOX_PACK",
          "added names.bin  FOX",
          "changed game.bin game WOLF | 16.Skin: TEX_MOSS -> TEX_STONE",
          "changed game.bin game BEAR | 16.Text: TXT_BYE -> TXT_HELLO | 16.Speed: 1 -> 2.5",
          "added game.bin game FOX",
          "changed graphics.big MBANK_ALLMESHES MESH_ROCK | LOD0.MAT0.BaseTexture: TEX_STONE -> TEX_MOSS | textures: "
          "TEX_STONE -> TEX_MOSS",
          "changed textures.big GBANK_MAIN_PC TEX_MOSS | data: 32 bytes -> 32 bytes",
          "changed textures.big GBANK_MAIN_PC TEX_STONE | data: 64 bytes -> 128 bytes | size: 16 x 8 -> 32 x 8 | "
          "frame size: 16 x 8 -> 32 x 8",
          "removed text.big TEXT_ENGLISH_MAIN TXT_BYE",
          "changed text.big TEXT_ENGLISH_MAIN TXT_HELLO | content: Hello -> Hi there",
      }));
  // Position 4 follows the two added names and the two changed records.
  const Difference& added = result.differences[4];
  EXPECT_EQ(added.subject, Subject::Record);
  EXPECT_EQ(added.index, 0);  // the second side's position: FOX comes first there
  EXPECT_EQ(added.definition, "CREATURE");
}

TEST_F(InstallationDiffTest, EntryDataIsDroppedAgainAfterTheComparison) {
  Content changed;
  changed.texts["TXT_HELLO"] = "Hi there";
  // The result is not needed here: the test looks at what the comparison left behind in the two
  // open installations.
  Compare(Content{}, changed);
  for (const Installation* install : {m_First.get(), m_Second.get()}) {
    for (const auto& opened : install->Archives()) {
      for (int32_t b = 0; b < opened.archive->Count(); ++b) {
        const auto& bank = (*opened.archive)[b];
        for (int32_t i = 0; i < bank.EntryCount(); ++i) {
          EXPECT_FALSE(bank.Entries(i).HoldsData()) << opened.path << " " << bank.Entries(i).DevSymbolName();
        }
      }
    }
  }
}

TEST_F(InstallationDiffTest, ComparesOnlyTheFilesAsked) {
  Content changed;
  changed.texts["TXT_HELLO"] = "Hi there";
  changed.creatures[0].speed = "3";
  // This call serves to write and open both sides; the comparison under test is the next one.
  Compare(Content{}, changed);
  // The changed speed lies in game.bin, so it must be missing from a comparison limited to the
  // text file.
  const auto result = InstallationDiff::Compare(*m_First, *m_Second, {InstallationFile::Text});
  EXPECT_EQ(Lines(result.differences),
            std::vector<std::string>{"changed text.big TEXT_ENGLISH_MAIN TXT_HELLO | content: Hello -> Hi there"});
  fs::remove(m_Dir / "b" / "text.big");
  // Side "b" is opened afresh, because m_Second looked for its files while text.big was still
  // there.
  const auto without = InstallationDiff::Compare(*m_First, *Open("b"));
  EXPECT_EQ(without.notCompared, std::vector<std::string>{"text.big: only in the first"});
}

}  // namespace
}  // namespace Myrel::ContentManagement
