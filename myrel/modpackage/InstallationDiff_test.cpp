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
#include "testing/DatabaseBuilder.h"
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

constexpr GameBINArchive::Header kPC{1, 0, 2, 3, 4, 5, 6, 7, 8};

// Control 0x10 (16 in key paths): a record, a main texture and a text by number, and a speed.
constexpr const char* kListing = R"(<MyrelExplorerDefinitionListing>
  <ControlStructures>
    <Control name="Body" id="10">
      <Member name="Friend" type="int"><Link to="GameBINEntryID"/></Member>
      <Member name="Skin" type="int"><Link to="MainTextureID"/></Member>
      <Member name="Text" type="int"><Link to="TextID"/></Member>
      <Member name="Label" type="string"/>
      <Member name="Speed" type="float"/>
    </Control>
  </ControlStructures>
  <DefinitionTypes>
    <DefinitionType name="CREATURE" hasCDefListing="false"><ControlInstance name="Body"/></DefinitionType>
  </DefinitionTypes>
</MyrelExplorerDefinitionListing>)";

struct Texture {
  std::string symbol;
  uint16_t width = 8;
  uint8_t fill = 1;
};
struct Creature {
  std::string name, friendName, skin, text, label, speed = "1";
};

// The content of an installation, by name; Write lays it out with IDs from `idBase` and, when
// `reversed`, every list in the other order, as another installation of the same content would.
struct Content {
  std::vector<Texture> textures = {{"TEX_MOSS"}, {"TEX_STONE", 16, 2}};
  std::map<std::string, std::string> texts = {{"TXT_HELLO", "Hello"}, {"TXT_BYE", "Goodbye"}};
  std::vector<Creature> creatures = {{"WOLF", "BEAR", "TEX_MOSS", "TXT_HELLO", "Wolf of the north"},
                                     {"BEAR", "WOLF", "TEX_STONE", "TXT_BYE", "Brown bear"}};
  std::string modelTexture = "TEX_STONE";
  std::vector<std::string> extraNames;

  void Write(const fs::path& dir, uint32_t idBase, bool reversed) const {
    fs::create_directories(dir);
    std::ofstream(dir / "definitions.xml") << kListing;
    const auto order = [&](auto list) {
      if (reversed) std::reverse(list.begin(), list.end());
      return list;
    };
    std::map<std::string, uint32_t> ids;
    BIGArchive textureArchive(0);
    AddBank(textureArchive, "GBANK_GUI_PC");
    BIGBank& main = AddBank(textureArchive, "GBANK_MAIN_PC");
    uint32_t id = idBase;
    for (const Texture& t : order(textures)) {
      TextureSubHeader sub;
      sub.Width = sub.FrameWidth = t.width;
      sub.Height = sub.FrameHeight = 8;
      sub.FrameCount = sub.MipLevels = 1;
      sub.FormatCode = TextureSubHeader::kFormatCodeDXT1;
      sub.FirstLevelSize = t.width * 4u;
      ids[t.symbol] = ++id;
      Add(main, t.symbol, id, 0, Bytes(t.width * 4u, t.fill), sub.ToBytes());
    }
    textureArchive.Recompile((dir / "textures.big").string());

    BIGArchive textArchive(0);
    BIGBank& lines = AddBank(textArchive, "TEXT_ENGLISH_MAIN");
    std::vector<std::pair<std::string, std::string>> textList(texts.begin(), texts.end());
    for (const auto& [symbol, content] : order(textList)) {
      BIGText line;
      line.SetContent(content);
      ids[symbol] = ++id;
      Add(lines, symbol, id, 0, line.ToBytes(), {});
    }
    textArchive.Recompile((dir / "text.big").string());

    BIGArchive graphics(0);
    CompiledModel model;
    model.AddMaterial(1)->BASE_Texture_ID = ids.at(modelTexture);
    ByteWriter modelSub;
    modelSub.WriteZeros(44);
    modelSub.WriteU32(0);
    modelSub.WriteU32(1);
    modelSub.WriteU32(ids.at(modelTexture));
    Add(AddBank(graphics, "MBANK_ALLMESHES"), "MESH_ROCK", ++id, 5, model.SaveToBuffer(), modelSub.Take());
    graphics.Recompile((dir / "graphics.big").string());

    Testing::NamesTableDescription table;
    table.names = {{1, "CREATURE"}};
    NamesBINArchive names(Testing::BuildNamesTable(table), "names.bin");
    for (const auto& name : extraNames) names.AddEntry(name);
    GameBINArchive game(kPC, names);
    const auto defs = GameBIN::DefinitionDB::FromText(kListing);
    const std::vector<Creature> records = order(creatures);
    for (size_t i = 0; i < records.size(); ++i) ids[records[i].name] = static_cast<uint32_t>(i);
    for (const Creature& c : records) {
      auto type = defs->GetDefinition("CREATURE");
      Set(*type, "16.Friend", ids.contains(c.friendName) ? ids.at(c.friendName) : 99);
      Set(*type, "16.Skin", ids.at(c.skin));
      Set(*type, "16.Text", ids.at(c.text));
      GameBIN::KeyPath("16.Label").Find(*type).SetValue(c.label);
      GameBIN::KeyPath("16.Speed").Find(*type).SetValue(c.speed);
      game.AddEntry(c.name, "CREATURE", type->Write(false));
    }
    game.Save(dir / "game.bin", names);
    names.Save(dir / "names.bin");
  }

 private:
  static void Set(GameBIN::DefinitionType& type, const char* path, uint32_t value) {
    GameBIN::KeyPath(path).Find(type).SetValue(std::to_string(value));
  }
  static BIGBank& AddBank(BIGArchive& archive, const std::string& name) {
    auto bank = std::make_unique<BIGBank>(name, static_cast<uint32_t>(archive.Count() + 1), 4, archive);
    return archive[archive.AddBank(std::move(bank))];
  }
  static void Add(Archives::AssetBank& bank, const std::string& symbol, uint32_t id, uint32_t type, const Bytes& data,
                  const Bytes& subHeader) {
    auto entry = std::make_unique<AssetEntry>(symbol, id, type, bank);
    entry->SetData(data);
    entry->SetSubHeader(subHeader);
    bank.AddEntry(std::move(entry));
  }
};

class InstallationDiffTest : public ::testing::Test {
 protected:
  std::unique_ptr<Installation> Open(const std::string& name) const {
    return std::make_unique<Installation>(Installation::FindFiles(m_Dir / name));
  }
  InstallationDiff::Result Compare(const Content& first, const Content& second, uint32_t idBase = 0,
                                   bool reversed = false) {
    first.Write(m_Dir / "a", 0, false);
    second.Write(m_Dir / "b", idBase, reversed);
    m_First = Open("a");
    m_Second = Open("b");
    return InstallationDiff::Compare(*m_First, *m_Second);
  }

  Testing::TempDir m_Dir;
  std::unique_ptr<Installation> m_First, m_Second;
};

std::vector<std::string> Lines(const std::vector<Difference>& differences) {
  std::vector<std::string> lines;
  for (const Difference& d : differences) {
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
  const Difference& added = result.differences[4];
  EXPECT_EQ(added.subject, Subject::Record);
  EXPECT_EQ(added.index, 0);  // the second side's position: FOX comes first there
  EXPECT_EQ(added.definition, "CREATURE");
}

TEST_F(InstallationDiffTest, EntryDataIsDroppedAgainAfterTheComparison) {
  Content changed;
  changed.texts["TXT_HELLO"] = "Hi there";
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
  Compare(Content{}, changed);
  const auto result = InstallationDiff::Compare(*m_First, *m_Second, {InstallationFile::Text});
  EXPECT_EQ(Lines(result.differences),
            std::vector<std::string>{"changed text.big TEXT_ENGLISH_MAIN TXT_HELLO | content: Hello -> Hi there"});
  fs::remove(m_Dir / "b" / "text.big");
  const auto without = InstallationDiff::Compare(*m_First, *Open("b"));
  EXPECT_EQ(without.notCompared, std::vector<std::string>{"text.big: only in the first"});
}

TEST_F(InstallationDiffTest, APackageOfTheDifferenceCarriesWhatWasAddedOrChanged) {
  Content changed;
  changed.texts["TXT_HELLO"] = "Hi there";
  changed.texts.erase("TXT_BYE");
  changed.creatures[1].text = "TXT_HELLO";
  changed.extraNames = {"FOX_PACK"};
  const auto result = Compare(Content{}, changed);
  MyrelModPackage package;
  std::vector<std::string> packed;
  for (const auto& p : package.AddDifferences(result.differences, *m_Second)) {
    packed.push_back(p.difference->name + " -> " + (p.bank != nullptr ? p.bank->Name() : "left out: " + p.reason));
  }
  EXPECT_EQ(packed, (std::vector<std::string>{"FOX_PACK -> names", "BEAR -> GameBINEntries",
                                              "TXT_BYE -> left out: removed: a package only adds and replaces",
                                              "TXT_HELLO -> text"}));

  // Applied to the first installation it gives the second.
  package.Save((m_Dir / "diff.mod").string());
  MyrelModPackage opened((m_Dir / "diff.mod").string());
  const auto target = Open("a");
  opened.Apply(target->Defs(), target->Refs());
  const auto after = InstallationDiff::Compare(*target, *m_Second);
  EXPECT_EQ(Lines(after.differences), std::vector<std::string>{"removed text.big TEXT_ENGLISH_MAIN TXT_BYE"});
}

TEST_F(InstallationDiffTest, FindsByNameAndContentAndWhatLinksToAName) {
  Content{}.Write(m_Dir / "a", 10, false);
  const auto install = Open("a");
  const InstallationFinder finder(*install);
  std::vector<std::string> found;
  const auto contains = [](std::string needle) {
    return [needle](std::string_view text) { return text.find(needle) != std::string_view::npos; };
  };
  for (const auto& m : finder.Find(contains("O"), false)) found.push_back(m.fileName + " " + m.name);
  EXPECT_EQ(found, (std::vector<std::string>{"names.bin WOLF", "game.bin WOLF", "graphics.big MESH_ROCK",
                                             "textures.big TEX_MOSS", "textures.big TEX_STONE", "text.big TXT_HELLO"}));
  found.clear();
  for (const auto& m : finder.Find(contains("bear"), true)) found.push_back(m.name + " " + m.path + " " + m.content);
  EXPECT_EQ(found, std::vector<std::string>{"BEAR 16.Label Brown bear"});

  std::vector<std::string> uses;
  for (const auto& u : finder.LinksTo("TEX_STONE")) uses.push_back(u.owner + " " + u.path + " = " + u.value);
  EXPECT_EQ(uses, (std::vector<std::string>{"BEAR 16.Skin = 12", "MESH_ROCK LOD0.MAT0.BaseTexture = 12"}));
  uses.clear();
  for (const auto& u : finder.LinksTo("WOLF")) uses.push_back(u.owner + " " + u.path + " " + u.destination);
  EXPECT_EQ(uses, std::vector<std::string>{"BEAR 16.Friend GameBINEntryID"});
}

}  // namespace
}  // namespace Myrel::ContentManagement
