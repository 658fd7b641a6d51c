/*
 * Writes a set of files that refer to each other by number, starting from content that refers to
 * itself by name. Content is plain data with defaults that a test can change before it calls
 * Write. Write goes through textures, texts, model and records in that order and collects in one
 * map the number each name was given, so that later files can look up what earlier ones assigned.
 * The names table is written last, after the record archive that works with it.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/KeyPath.h"
#include "myrel/graphics/TextureSubHeader.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/text/BIGText.h"
#include "testing/DatabaseBuilder.h"

namespace Myrel::Testing {

// A small installation written into a folder for tests of what works on whole installations:
// main textures, texts, a model on a texture, creature records that link to a record, a texture
// and a text, and the names table and definition listing they need.
namespace InstallationFixture {

using Bytes = std::vector<uint8_t>;
using Archives::AssetEntry;
using Archives::BIGArchive;
using Archives::BIGBank;
using Archives::GameBINArchive;
using Archives::NamesBINArchive;
using ContentManagement::BIGText;
using ContentManagement::CompiledModel;
using ContentManagement::TextureSubHeader;

inline constexpr GameBINArchive::Header kPC{1, 0, 2, 3, 4, 5, 6, 7, 8};

// Control 0x10 (16 in key paths): a record, a main texture and a text by number, and a speed.
inline constexpr const char* kListing = R"(<MyrelExplorerDefinitionListing>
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

// A texture to be made, whose pixel data is one repeated byte. The width should be a multiple of
// 4, because Write computes the data size for whole 4x4 blocks.
struct Texture {
  std::string symbol;
  uint16_t width = 8;
  uint8_t fill = 1;
};
// One creature record, with every value as text. friendName, skin and text are names that Write
// turns into numbers; skin and text must exist in the content, while friendName may be unknown.
struct Creature {
  std::string name, friendName, skin, text, label, speed = "1";
};

// The content of an installation by name. Write lays it out with IDs from `idBase` and, when
// `reversed`, every list in the other order, as another installation of the same content would.
struct Content {
  // The first entry keeps the defaults, width 8 and fill 1, so the two textures differ in both
  // size and data.
  std::vector<Texture> textures = {{"TEX_MOSS"}, {"TEX_STONE", 16, 2}};
  std::map<std::string, std::string> texts = {{"TXT_HELLO", "Hello"}, {"TXT_BYE", "Goodbye"}};
  // The two creatures link to each other, so one of the links always points forward to a record
  // not yet written.
  std::vector<Creature> creatures = {{"WOLF", "BEAR", "TEX_MOSS", "TXT_HELLO", "Wolf of the north"},
                                     {"BEAR", "WOLF", "TEX_STONE", "TXT_BYE", "Brown bear"}};
  // Must be a key that Write has already numbered, or the lookup there throws.
  std::string modelTexture = "TEX_STONE";
  // Names put into the names table before any record is added, without a record of their own.
  std::vector<std::string> extraNames;

  void Write(const std::filesystem::path& dir, uint32_t idBase, bool reversed) const {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "definitions.xml") << kListing;
    // Takes the list by value, so reversing it leaves the content as it was and Write can stay
    // const.
    const auto order = [&](auto list) {
      if (reversed) std::reverse(list.begin(), list.end());
      return list;
    };
    // Textures, texts and creatures share this map, so a name used for two kinds would lose its
    // first number.
    std::map<std::string, uint32_t> ids;
    BIGArchive textureArchive(0);
    AddBank(textureArchive, "GBANK_GUI_PC");
    BIGBank& main = AddBank(textureArchive, "GBANK_MAIN_PC");
    // Raised before each use and not reset between archives, so no two assets share an ID. With
    // idBase 100 the default textures get 101 and 102, the texts 103 and 104, and the mesh 105.
    uint32_t id = idBase;
    for (const Texture& t : order(textures)) {
      TextureSubHeader sub;
      sub.Width = sub.FrameWidth = t.width;
      sub.Height = sub.FrameHeight = 8;
      sub.FrameCount = sub.MipLevels = 1;
      sub.FormatCode = TextureSubHeader::kFormatCodeDXT1;
      // DXT1 takes 8 bytes for a 4x4 block. At the fixed height of 8 that is width / 4 * 2 * 8 =
      // width * 4 bytes, so 32 for width 8.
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
    // The texture ID goes into the material here and into the sub-header below; the two have to
    // agree.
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
    const auto defs = ContentManagement::GameBIN::DefinitionDB::FromText(kListing);
    const std::vector<Creature> records = order(creatures);
    // A record's number is its position in the written order. All are entered before the first
    // record is built, so WOLF can link to BEAR, which comes later.
    for (size_t i = 0; i < records.size(); ++i) ids[records[i].name] = static_cast<uint32_t>(i);
    for (const Creature& c : records) {
      auto type = defs->GetDefinition("CREATURE");
      // An unknown friend gives 99, a link to no record as long as there are fewer than 100 of
      // them.
      Set(*type, "16.Friend", ids.contains(c.friendName) ? ids.at(c.friendName) : 99);
      Set(*type, "16.Skin", ids.at(c.skin));
      Set(*type, "16.Text", ids.at(c.text));
      ContentManagement::GameBIN::KeyPath("16.Label").Find(*type).SetValue(c.label);
      ContentManagement::GameBIN::KeyPath("16.Speed").Find(*type).SetValue(c.speed);
      game.AddEntry(c.name, "CREATURE", type->Write(false));
    }
    game.Save(dir / "game.bin", names);
    // Saved after the game archive, which was given this table, so that anything added to it on
    // the way is on disk too.
    names.Save(dir / "names.bin");
  }

 private:
  // Values are set as text, so the number is passed in decimal.
  static void Set(ContentManagement::GameBIN::DefinitionType& type, const char* path, uint32_t value) {
    ContentManagement::GameBIN::KeyPath(path).Find(type).SetValue(std::to_string(value));
  }
  // Bank IDs count from 1 in the order of adding. The archive takes ownership, and the returned
  // reference is into the archive.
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

}  // namespace InstallationFixture

// The content of the small installation by name (see InstallationFixture::Content).
using InstallationContent = InstallationFixture::Content;

}  // namespace Myrel::Testing
