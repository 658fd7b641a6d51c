/*
 * Exercises a mod package from filling to applying, mostly on installations built in memory.
 * Source and Target hold the same symbol names under different numbers: packing from Source turns
 * numeric links into names, and Apply turns those names into Target's numbers. The helpers at the
 * top build the banks, models and records of both, so the expected numbers follow from the two
 * constructors, and changing an ID or the order of entries there changes what the tests must
 * expect. The last test takes the same path through saved files and a comparison of two
 * installations.
 */
#include "myrel/modpackage/MyrelModPackage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/BBBArchive.h"
#include "myrel/archives/BBBBank.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "myrel/gamebin/KeyPath.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/models/Model.h"
#include "myrel/modpackage/InstallationDiff.h"
#include "testing/DatabaseBuilder.h"
#include "testing/InstallationContent.h"
#include "testing/TempDir.h"

namespace Myrel::ContentManagement {
namespace {

using Archives::AssetEntry;
using Archives::BBBArchive;
using Archives::BBBBank;
using Archives::BIGArchive;
using Archives::BIGBank;
using Archives::GameBINArchive;
using Archives::NamesBINArchive;
using GameBIN::DefinitionDB;
using GameBIN::KeyPath;
using GameBIN::LinkReferences;
using Bytes = std::vector<uint8_t>;

constexpr GameBINArchive::Header kPC{1, 0, 2, 3, 4, 5, 6, 7, 8};

Bytes NamesTableOf(const std::string& name) {
  Testing::NamesTableDescription table;
  table.names = {{1, name}};
  return Testing::BuildNamesTable(table);
}

// Control 0x10 (16 in key paths): a model (a UINT member), a record, a main texture held in a
// BYTE, and a text.
constexpr const char* kListing = R"(<MyrelExplorerDefinitionListing>
  <ControlStructures>
    <Control name="Body" id="10">
      <Member name="Model" type="uint"><Link to="ModelID"/></Member>
      <Member name="Friend" type="int"><Link to="GameBINEntryID"/></Member>
      <Member name="Skin" type="byte"><Link to="MainTextureID"/></Member>
      <Member name="Text" type="int"><Link to="TextID"/></Member>
      <Member name="Speed" type="float"/>
    </Control>
  </ControlStructures>
  <DefinitionTypes>
    <DefinitionType name="CREATURE" hasCDefListing="false"><ControlInstance name="Body"/></DefinitionType>
    <DefinitionType name="PLAIN" hasCDefListing="false"/>
  </DefinitionTypes>
</MyrelExplorerDefinitionListing>)";

// Data and sub-header default to empty, so a test that cares just about names and numbers can
// write {1, 0, "t_grass"}.
struct Asset {
  uint32_t id;
  uint32_t type;
  std::string symbol;
  Bytes data = {};
  Bytes subHeader = {};
};

// The bank ID is the archive's count plus one, while callers index from zero: the second bank
// added to textures has ID 2 and is textures[1]. The archive takes ownership of the bank and the
// returned reference points into it.
BIGBank& AddBank(BIGArchive& archive, const std::string& name, const std::vector<Asset>& assets) {
  auto bank = std::make_unique<BIGBank>(name, static_cast<uint32_t>(archive.Count() + 1), 4, archive);
  for (const Asset& asset : assets) {
    auto entry = std::make_unique<AssetEntry>(asset.symbol, asset.id, asset.type, *bank);
    entry->SetData(asset.data);
    entry->SetSubHeader(asset.subHeader);
    // A value derived from the ID lets a test see that this field travels with the entry:
    // TXT_HELLO has ID 40 in Source, so 120 is expected in the target after Apply.
    entry->SetDevCRC(asset.id * 3);
    bank->AddEntry(std::move(entry));
  }
  return archive[archive.AddBank(std::move(bank))];
}

// A model entry of one level whose materials have these base and bump-map texture IDs.
Asset ModelAsset(uint32_t id, const std::string& symbol, const std::vector<std::pair<uint32_t, uint32_t>>& textures) {
  CompiledModel model;
  // Incremented before use, so the material IDs start at 1, whereas the keys in the link metadata
  // count materials from 0.
  uint32_t materialID = 0;
  for (const auto& [base, bump] : textures) {
    MTRL* material = model.AddMaterial(++materialID);
    material->BASE_Texture_ID = base;
    material->BUMPMAP_Texture_ID = bump;
  }
  ByteWriter subHeader;
  subHeader.WriteZeros(44);
  subHeader.WriteU32(0);  // no LOD sizes: the one level takes all the data
  subHeader.WriteU32(0);  // no texture IDs listed
  return {id, 5, symbol, model.SaveToBuffer(), subHeader.Take()};
}

// Parses the entry's data as a model and lists the base texture of each material of level 0 in
// material order, so the result can be compared with a plain vector.
std::vector<uint32_t> BaseTextures(AssetEntry& entry) {
  Model model(entry);
  std::vector<uint32_t> ids;
  for (int32_t m = 0; m < model.LODs(0)->MaterialCount(); ++m) {
    ids.push_back(model.LODs(0)->Materials(static_cast<uint32_t>(m))->BASE_Texture_ID());
  }
  return ids;
}

// An installation in memory: archives, names, a database of records and the links between them.
struct Installation {
  std::unique_ptr<DefinitionDB> defs = DefinitionDB::FromText(kListing);
  BIGArchive textures{0}, graphics{0}, text{0}, effects{0};
  NamesBINArchive names{NamesTableOf("CREATURE"), "names.bin"};
  // Has to stay below names: members are initialised in declaration order and the constructor is
  // handed names.
  GameBINArchive game{kPC, names};
  LinkReferences refs;

  // refs is given the addresses of this object's own members, so it is of use only while the
  // installation stays where it was built.
  Installation() {
    refs.SetTextures(&textures);
    refs.SetGraphics(&graphics);
    refs.SetText(&text);
    refs.SetEffects(&effects);
    refs.SetNames(&names);
    refs.SetGame(&game);
  }

  // Starts from the listing's CREATURE definition, sets the named members by key path and stores
  // the written bytes. Members not mentioned keep their defaults, which is how BEAR in Source ends
  // up with skin 0. The record's index is the order of the calls.
  std::shared_ptr<Archives::GameBINEntry> AddCreature(const std::string& name,
                                                      const std::vector<std::pair<std::string, std::string>>& values) {
    auto type = defs->GetDefinition("CREATURE");
    for (const auto& [path, value] : values) KeyPath(path).Find(*type).SetValue(value);
    return game.AddEntry(name, "CREATURE", type->Write(false));
  }

  // Decodes the stored bytes through the definition again and returns the value as text, so tests
  // compare "77" and not raw bytes.
  std::string Member(const std::string& record, const std::string& path) const {
    auto type = defs->GetDefinition("CREATURE");
    type->ReadIn(*game.GetEntryByName(record));
    return KeyPath(path).Find(*type).ValueText();
  }
};

// The source: t_moss 8 and t_stone 7, MESH_ROCK 3 on them, texts 40 and 41, WOLF naming BEAR.
struct Source : Installation {
  Source() {
    AddBank(textures, "GBANK_GUI_PC", {{5, 0, "g_button"}});
    // The entries are not in ID order: Entries(0) is t_moss with ID 8 and Entries(1) is t_stone
    // with ID 7. Tests pick them by position.
    AddBank(textures, "GBANK_MAIN_PC", {{8, 0, "t_moss", {1, 2}, {9}}, {7, 0, "t_stone", {3, 4, 5}, {8, 8}}});
    // Material 0 uses texture 8 and material 1 uses texture 7; a bump map of 0 stands for no
    // texture and must yield no key.
    AddBank(graphics, "MBANK_ALLMESHES", {ModelAsset(3, "MESH_ROCK", {{8, 0}, {7, 0}})});
    AddBank(text, "TEXT_ENGLISH_MAIN", {{40, 0, "TXT_HELLO", {'h', 'i'}, {1}}, {41, 0, "TXT_BYE"}});
    AddBank(effects, "PARTICLE_MAIN_PC", {{2, 0, "FX_SMOKE", {6}}});
    // WOLF becomes record 0 and BEAR record 1, so Friend 1 points at BEAR even though BEAR is
    // added afterwards; here the link is just a number.
    AddCreature("WOLF", {{"16.Model", "3"}, {"16.Friend", "1"}, {"16.Skin", "7"}, {"16.Text", "40"}});
    AddCreature("BEAR", {{"16.Model", "3"}, {"16.Friend", "99"}, {"16.Text", "41"}});
    game.AddEntry("ODD", "UNKNOWN", Bytes{0, 0, 0});
  }
};

// Decodes the entry at a position in a metadata bank. For records, that position is the same as
// the record's own position in GameBINEntries.
NameValueCollection MetadataOf(MyrelModPackage& package, const char* bank, int32_t index) {
  return NameValueCollection::Deserialize(package.Archive().FindBankByName(bank)->Entries(index).Data());
}

TEST(MyrelModPackage, ANewPackageSavedAtOnceHasTheSixteenEmptyBanks) {
  Testing::TempDir dir;
  MyrelModPackage().Save((dir / "new.mod").string());
  BIGArchive saved((dir / "new.mod").string(), Archives::OpenMode::ReadOnly);
  EXPECT_EQ(saved.ContentType(), 510);
  ASSERT_EQ(saved.Count(), 16);
  // The banks are compared by position, so their order is pinned along with their names. Their IDs
  // equal their index, starting at 0.
  for (int32_t b = 0; b < 16; ++b) {
    EXPECT_EQ(saved[b].Name(), MyrelModPackage::kBankNames[static_cast<size_t>(b)]);
    EXPECT_EQ(saved[b].ID(), static_cast<uint32_t>(b));
    EXPECT_EQ(saved[b].BlockSize(), 1u);
    EXPECT_EQ(saved[b].EntryCount(), 0);
  }
  EXPECT_EQ(MyrelModPackage((dir / "new.mod").string()).Archive().Count(), 16);
}

TEST(MyrelModPackage, OpeningAnArchiveOfAnotherContentTypeFails) {
  Testing::TempDir dir;
  BIGArchive other(1);
  other.AddBank(std::make_unique<BIGBank>("BANK", 1, 4, other));
  other.Recompile((dir / "other.big").string());
  try {
    MyrelModPackage package((dir / "other.big").string());
    // FAIL returns from the test and throws no Error, so the handler below cannot swallow it.
    FAIL() << "opened";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Invalid file content type.");
  }
}

// The destination depends on which bank or archive an entry comes from, not on its contents. The
// three level archives hold identical entries, yet just the two registered in refs have a place in
// the package; the shaders archive is never registered, so its entry is turned down as well.
TEST(MyrelModPackage, AssetEntriesGoToTheBankOfTheirSourceBank) {
  Source source;
  BIGArchive shaders(0);
  AddBank(shaders, "SHADERS", {{1, 2, "SH_VS"}});
  BBBArchive wad(0), stb(0), otherLevel(0);
  for (BBBArchive* level : {&wad, &stb, &otherLevel}) {
    BBBBank& bank = (*level)[level->AddBank(std::make_unique<BBBBank>(4, *level))];
    bank.AddEntry(std::make_unique<AssetEntry>("LEVEL_PART", 6, 3, bank));
  }
  // otherLevel is left out on purpose: it is the case of a level archive that the references do
  // not know.
  source.refs.SetFinalQuorneWAD(&wad);
  source.refs.SetFinalQuorneSTB(&stb);

  MyrelModPackage package;
  struct Case {
    AssetEntry& entry;
    const char* bank;  // nullptr: no place in a package
  };
  const Case cases[] = {
      {source.textures[1].Entries(1), "maintextures"},
      {source.textures[0].Entries(0), "guitextures"},
      {source.text[0].Entries(0), "text"},
      {source.effects[0].Entries(0), "effects"},
      {wad[0].Entries(0), "FinalQuorneWAD"},
      {stb[0].Entries(0), "FinalQuorneSTB"},
      {otherLevel[0].Entries(0), nullptr},
      {shaders[0].Entries(0), nullptr},
  };
  for (const Case& c : cases) {
    BIGBank* bank = package.AddAssetEntry(c.entry, source.refs);
    if (c.bank == nullptr) {
      EXPECT_EQ(bank, nullptr) << c.entry.DevSymbolName();
      continue;
    }
    ASSERT_NE(bank, nullptr) << c.bank;
    EXPECT_EQ(bank->Name(), c.bank);
    // A new copy goes to the end of its bank, so the last entry is the one just added.
    AssetEntry& copy = bank->Entries(bank->EntryCount() - 1);
    EXPECT_EQ(copy.ID(), c.entry.ID());
    EXPECT_EQ(copy.Type(), c.entry.Type());
    EXPECT_EQ(copy.Data(), c.entry.Data());
  }
  EXPECT_EQ(package.Archive()[9].Entries(0).DevSymbolName(), "t_stone");
  int32_t entries = 0;
  for (int32_t b = 0; b < 16; ++b) entries += package.Archive()[b].EntryCount();
  // Eight cases less the two without a place leave six. The count covers the sixteen banks, so it
  // also shows that a refused entry leaves nothing behind and that these assets add no metadata
  // entry.
  EXPECT_EQ(entries, 6);
}

TEST(MyrelModPackage, AModelRecordsItsTexturesByName) {
  Source source;
  MyrelModPackage package;
  ASSERT_NE(package.AddAssetEntry(source.graphics[0].Entries(0), source.refs), nullptr);
  // Adding a model writes a second entry, under the model's symbol, that holds the names of its
  // textures; Apply needs them because the IDs inside the model data belong to the source.
  BIGBank& metadata = *package.Archive().FindBankByName("graphicsLinkMetaData");
  ASSERT_EQ(metadata.EntryCount(), 1);
  EXPECT_EQ(metadata.Entries(0).DevSymbolName(), "MESH_ROCK");
  const NameValueCollection keys = MetadataOf(package, "graphicsLinkMetaData", 0);
  // Two materials with one base texture each give two keys. The bump maps are 0 and add none.
  EXPECT_EQ(keys.Count(), 2);
  EXPECT_EQ(keys.Get("LOD0.MAT0.BaseTexture"), "t_moss");
  EXPECT_EQ(keys.Get("LOD0.MAT1.BaseTexture"), "t_stone");
  EXPECT_FALSE(keys.Contains("LOD0.MAT1.BumpMapTexture"));
}

TEST(MyrelModPackage, RecordsCarryTheirLinksByKeyPath) {
  Source source;
  MyrelModPackage package;
  // The result is the number of links recorded: Model, Friend, Skin and Text make 4, while Speed
  // is a plain float and does not count.
  EXPECT_EQ(package.AddGameBINEntity(source.game.GetEntryByName("WOLF"), *source.defs, source.refs), 4);
  // BEAR's friend is record 99, past the end, and its skin texture 0 is no texture: no keys for
  // them, the others are recorded.
  EXPECT_EQ(package.AddGameBINEntity(source.game.GetEntryByName("BEAR"), *source.defs, source.refs), 2);
  // ODD's definition type is not in the listing: an empty collection.
  EXPECT_EQ(package.AddGameBINEntity(source.game.GetEntryByName("ODD"), *source.defs, source.refs), 0);

  BIGBank& records = *package.Archive().FindBankByName("GameBINEntries");
  ASSERT_EQ(records.EntryCount(), 3);
  AssetEntry& wolf = records.Entries(0);
  EXPECT_EQ(wolf.DevSymbolName(), "WOLF");
  // The entry's ID is the record's index in the source database, here 0 for WOLF and 2 for ODD.
  // Apply falls back on it for records without a name.
  EXPECT_EQ(wolf.ID(), 0u);
  EXPECT_EQ(wolf.Type(), 0u);
  EXPECT_EQ(wolf.Data(), source.game.GetEntryByName("WOLF")->Data());
  // The sub-header carries the name of the definition type with a closing zero byte.
  EXPECT_EQ(wolf.SubHeader(), (Bytes{'C', 'R', 'E', 'A', 'T', 'U', 'R', 'E', 0}));
  EXPECT_EQ(records.Entries(2).ID(), 2u);

  const NameValueCollection wolfKeys = MetadataOf(package, "GameBINLinkMetaData", 0);
  EXPECT_EQ(wolfKeys.Get("16.Model"), "MESH_ROCK");
  // Written in lower case on purpose: keys are found whatever the case of their letters. The value
  // 1 in WOLF's Friend member has become the name of record 1.
  EXPECT_EQ(wolfKeys.Get("16.friend"), "BEAR");
  EXPECT_EQ(wolfKeys.Get("16.Skin"), "t_stone");
  EXPECT_EQ(wolfKeys.Get("16.Text"), "TXT_HELLO");
  const NameValueCollection bearKeys = MetadataOf(package, "GameBINLinkMetaData", 1);
  EXPECT_FALSE(bearKeys.Contains("16.Friend"));
  EXPECT_FALSE(bearKeys.Contains("16.Skin"));
  EXPECT_EQ(bearKeys.Get("16.Model"), "MESH_ROCK");
  EXPECT_EQ(bearKeys.Get("16.Text"), "TXT_BYE");
  // A record without links still gets a metadata entry, which keeps the two banks in step position
  // by position.
  EXPECT_EQ(MetadataOf(package, "GameBINLinkMetaData", 2).Count(), 0);
  EXPECT_EQ(package.Archive().FindBankByName("GameBINLinkMetaData")->Entries(2).DevSymbolName(), "ODD");
}

// The record belongs to a database other than the one in refs, so its index and links could not be
// read against the source. The refusal must come before anything is written to the records bank.
TEST(MyrelModPackage, ARecordOfAnotherDatabaseIsRefused) {
  Source source;
  NamesBINArchive names{NamesTableOf("X"), "names.bin"};
  GameBINArchive other{kPC, names};
  auto stranger = other.AddEntry("STRANGER", "CREATURE", Bytes{0, 0, 0});
  MyrelModPackage package;
  EXPECT_THROW(package.AddGameBINEntity(stranger, *source.defs, source.refs), Error);
  EXPECT_EQ(package.Archive().FindBankByName("GameBINEntries")->EntryCount(), 0);
}

// The target: other IDs and positions for the same names, and a few entries of its own.
struct Target : Installation {
  Target() {
    AddBank(textures, "GBANK_GUI_PC", {{50, 0, "g_button"}});
    // Both textures the model uses exist here under other IDs, and 1205 is larger than a BYTE
    // member can hold (255), which the test of unresolved links relies on.
    AddBank(textures, "GBANK_MAIN_PC", {{1, 0, "t_grass"}, {1204, 0, "t_moss"}, {1205, 0, "t_stone"}});
    AddBank(graphics, "MBANK_ALLMESHES", {{1, 1, "MESH_TREE"}, {77, 5, "MESH_ROCK"}});
    // TXT_HELLO has the same ID as in Source but another type, data and sub-header, so each of
    // these shows whether the replacement took place.
    AddBank(text, "TEXT_ENGLISH_MAIN", {{3, 0, "TXT_BYE"}, {40, 1, "TXT_HELLO", {'o', 'l', 'd'}, {2, 2}}});
    // The highest ID is not the last one: a fresh ID must be 17 + 1 = 18, whereas counting on from
    // the last entry would give 5.
    AddBank(effects, "PARTICLE_MAIN_PC", {{17, 0, "FX_FIRE"}, {4, 0, "FX_RAIN"}});
    // Thirteen fillers take indexes 0 to 12, which puts BEAR at 13 and WOLF at 14, the reverse of
    // their order in Source.
    for (int i = 0; i < 13; ++i) AddCreature("FILLER_" + std::to_string(i), {{"16.Speed", "1"}});
    AddCreature("BEAR", {{"16.Text", "3"}});
    AddCreature("WOLF", {{"16.Model", "1"}, {"16.Skin", "9"}});
  }
};

// Packs neither t_moss nor BEAR, though MESH_ROCK and WOLF link to them. Those links can therefore
// be resolved only against what the target already has.
MyrelModPackage WolfPackage(Source& source) {
  MyrelModPackage package;
  package.AddAssetEntry(source.textures[1].Entries(1), source.refs);  // t_stone
  package.AddAssetEntry(source.graphics[0].Entries(0), source.refs);  // MESH_ROCK
  package.AddAssetEntry(source.text[0].Entries(0), source.refs);      // TXT_HELLO
  package.AddAssetEntry(source.effects[0].Entries(0), source.refs);   // FX_SMOKE
  package.AddGameBINEntity(source.game.GetEntryByName("WOLF"), *source.defs, source.refs);
  package.AddName("WOLF_PACK");
  return package;
}

TEST(MyrelModPackage, ApplyReplacesAssetsByNameAndAddsTheOthersWithFreshIDs) {
  Source source;
  Target target;
  MyrelModPackage package = WolfPackage(source);
  const ModPackageReport report = package.Apply(*target.defs, target.refs);

  AssetEntry& hello = *target.text[0].FindEntryBySymbolName("TXT_HELLO");
  EXPECT_EQ(hello.ID(), 40u);
  EXPECT_EQ(hello.Type(), 0u);
  EXPECT_EQ(hello.Data(), (Bytes{'h', 'i'}));
  EXPECT_EQ(hello.DevCRC(), 120u);
  EXPECT_EQ(hello.SubHeader(), Bytes{1});  // the package's, not the target's old one
  EXPECT_EQ(target.effects[0].FindEntryBySymbolName("FX_SMOKE")->ID(), 18u);
  EXPECT_EQ(target.textures[1].FindEntryBySymbolName("t_stone")->SubHeader(), (Bytes{8, 8}));
  // The model's materials now name the target's t_moss and t_stone.
  AssetEntry& rock = *target.graphics[0].FindEntryBySymbolName("MESH_ROCK");
  // The replaced entry keeps the target's ID 77 and does not take 3 from the source, so links in
  // the target to this model stay valid.
  EXPECT_EQ(rock.ID(), 77u);
  // Material 0 went from 8 to "t_moss" to 1204, and material 1 from 7 to "t_stone" to 1205.
  EXPECT_EQ(BaseTextures(rock), (std::vector<uint32_t>{1204, 1205}));

  ASSERT_EQ(report.Assets.size(), 4u);
  // The report follows the order in which Apply works, not the order of packing: the text comes
  // first although the package received the texture and the model before it.
  EXPECT_EQ(report.Assets[0].Symbol, "TXT_HELLO");
  EXPECT_TRUE(report.Assets[0].Replaced);
  EXPECT_EQ(report.Assets[1].Symbol, "FX_SMOKE");
  EXPECT_FALSE(report.Assets[1].Replaced);
  EXPECT_EQ(report.Assets[1].ID, 18u);
  EXPECT_TRUE(report.SkippedSteps.empty());
}

TEST(MyrelModPackage, ApplyTurnsTheNamesOfLinksIntoTheTargetsNumbers) {
  Source source;
  Target target;
  MyrelModPackage package = WolfPackage(source);
  const ModPackageReport report = package.Apply(*target.defs, target.refs);

  // The record is replaced in place, so other records that refer to index 14 still find it.
  EXPECT_EQ(target.game.GetEntryIndex(target.game.GetEntryByName("WOLF")), 14);
  EXPECT_EQ(target.Member("WOLF", "16.Model"), "77");  // a UINT member takes the ID in its own kind
  // In Source the friend was record 1; its name BEAR leads to index 13 here.
  EXPECT_EQ(target.Member("WOLF", "16.Friend"), "13");
  EXPECT_EQ(target.Member("WOLF", "16.Text"), "40");
  // t_stone is 1205 here, which a BYTE cannot hold: the member keeps the package's value.
  EXPECT_EQ(target.Member("WOLF", "16.Skin"), "7");
  // A link that cannot be written is reported and does not stop the others.
  ASSERT_EQ(report.Unresolved.size(), 1u);
  EXPECT_EQ(report.Unresolved[0].Key, "16.Skin");
  EXPECT_EQ(report.Unresolved[0].Name, "t_stone");
  EXPECT_EQ(report.Records.size(), 1u);
  EXPECT_TRUE(report.Records[0].Replaced);
  EXPECT_EQ(report.Records[0].Index, 14);
}

TEST(MyrelModPackage, ApplyingTwiceAppendsTheNamesTwiceAndReplacesTheRest) {
  Source source;
  Target target;
  MyrelModPackage package = WolfPackage(source);
  package.Apply(*target.defs, target.refs);
  // Taken after the first Apply, so the difference below is due to the second one alone.
  const int32_t namesAfterFirst = target.names.EntryCount();
  const ModPackageReport second = package.Apply(*target.defs, target.refs);
  EXPECT_EQ(target.names.EntryCount(), namesAfterFirst + 1);
  EXPECT_EQ(target.names.Entries(namesAfterFirst - 1).Name(), "WOLF_PACK");
  EXPECT_EQ(target.names.Entries(namesAfterFirst).Name(), "WOLF_PACK");
  for (const auto& asset : second.Assets) EXPECT_TRUE(asset.Replaced) << asset.Symbol;
  for (const auto& record : second.Records) EXPECT_TRUE(record.Replaced) << record.Name;
  // The second Apply finds FX_SMOKE by name and keeps 18; adding it again would have given 19.
  EXPECT_EQ(target.effects[0].FindEntryBySymbolName("FX_SMOKE")->ID(), 18u);
}

TEST(MyrelModPackage, UnnamedRecordsAreFoundByTheirIndex) {
  Target target;
  MyrelModPackage package;
  BIGBank& records = *package.Archive().FindBankByName("GameBINEntries");
  BIGBank& metadata = *package.Archive().FindBankByName("GameBINLinkMetaData");
  // The target has 15 records, 0 to 14. Index 12 therefore exists and is replaced, while 40 lies
  // past the end and is appended.
  for (const uint32_t index : {12u, 40u}) {
    auto entry = std::make_unique<AssetEntry>("", index, 0, records);
    entry->SetData(Bytes{0, 0, 0, static_cast<uint8_t>(index)});
    entry->SetSubHeader(Bytes{'P', 'L', 'A', 'I', 'N', 0});
    records.AddEntry(std::move(entry));
    auto keys = std::make_unique<AssetEntry>("", metadata.GetNewID(), 0, metadata);
    // Even a record without links needs a well-formed collection: empty bytes would lack the
    // signature that Deserialize demands.
    keys->SetData(NameValueCollection().Serialize());
    metadata.AddEntry(std::move(keys));
  }
  const int32_t before = target.game.EntryCount();
  const ModPackageReport report = package.Apply(*target.defs, target.refs);
  EXPECT_EQ(target.game.Entries(12)->Data(), (Bytes{0, 0, 0, 12}));
  // The data is replaced but the target's record keeps its own name.
  EXPECT_EQ(target.game.Entries(12)->Name(), "FILLER_12");
  ASSERT_EQ(target.game.EntryCount(), before + 1);
  // The appended record lands at index 15, the next free one, and not at the 40 its entry asked
  // for.
  EXPECT_EQ(target.game.Entries(before)->Name(), "");
  EXPECT_EQ(target.game.Entries(before)->Definition(), "PLAIN");
  EXPECT_EQ(target.game.Entries(before)->Data(), (Bytes{0, 0, 0, 40}));
  ASSERT_EQ(report.Records.size(), 2u);
  EXPECT_TRUE(report.Records[0].Replaced);
  EXPECT_FALSE(report.Records[1].Replaced);
}

TEST(MyrelModPackage, ALinkWithoutAKeyKeepsItsValue) {
  Source source;
  Target target;
  MyrelModPackage package;
  package.AddGameBINEntity(source.game.GetEntryByName("BEAR"), *source.defs, source.refs);
  package.Apply(*target.defs, target.refs);
  EXPECT_EQ(target.Member("BEAR", "16.Friend"), "99");  // recorded no key: the package's number stays
  // The text was 41 in the source, was recorded as TXT_BYE, and is 3 in the target.
  EXPECT_EQ(target.Member("BEAR", "16.Text"), "3");
}

TEST(MyrelModPackage, StepsWithoutATargetArchiveAreSkippedAndReported) {
  Source source;
  Target target;
  target.refs.SetEffects(nullptr);
  target.refs.SetText(nullptr);
  MyrelModPackage package = WolfPackage(source);
  const ModPackageReport report = package.Apply(*target.defs, target.refs);
  ASSERT_EQ(report.SkippedSteps.size(), 2u);
  // The skipped steps are listed in the order in which Apply reaches them.
  EXPECT_EQ(report.SkippedSteps[0].Step, "text");
  EXPECT_EQ(report.SkippedSteps[1].Step, "effects");
  EXPECT_EQ(target.Member("WOLF", "16.Text"), "40");  // TXT_HELLO is not open: unresolved, kept
  bool textUnresolved = false;
  // Searched for and not indexed, because the skin that does not fit its BYTE is unresolved here
  // too.
  for (const auto& link : report.Unresolved) textUnresolved |= link.Key == "16.Text" && link.Problem == "not open";
  EXPECT_TRUE(textUnresolved);
}

// The bytes keep a valid signature but end after one byte of the four-byte version. Metadata that
// cannot be read makes Apply throw, unlike a single link that cannot be resolved, which is just
// reported.
TEST(MyrelModPackage, DamagedLinkMetadataFailsTheApply) {
  Source source;
  Target target;
  MyrelModPackage package = WolfPackage(source);
  package.Archive().FindBankByName("GameBINLinkMetaData")->Entries(0).SetData(Bytes{'M', 'N', 'V', 'C', 1});
  EXPECT_THROW(package.Apply(*target.defs, target.refs), FormatError);
}

// The package of a difference (as InstallationDiff finds it between two installations written by
// testing/InstallationContent.h) carries what the second added or changed, and applied to the
// first gives the second but for what a package cannot remove.
TEST(MyrelModPackage, APackageOfTheDifferenceCarriesWhatWasAddedOrChanged) {
  using ::Myrel::ContentManagement::Installation;
  // Declared first so that it is destroyed last, after the installations opened from its files.
  const Testing::TempDir dir;
  const auto open = [&](const char* name) {
    return std::make_unique<Installation>(Installation::FindFiles(dir / name));
  };
  Testing::InstallationContent{}.Write(dir / "a", 0, false);
  // Starts from the same default content as "a", so the four edits below are the differences to be
  // found: a changed text, a removed text, a changed creature and an added name.
  Testing::InstallationContent changed;
  changed.texts["TXT_HELLO"] = "Hi there";
  changed.texts.erase("TXT_BYE");
  changed.creatures[1].text = "TXT_HELLO";
  changed.extraNames = {"FOX_PACK"};
  changed.Write(dir / "b", 0, false);
  const auto original = open("a");
  const auto modified = open("b");
  const auto result = InstallationDiff::Compare(*original, *modified);
  MyrelModPackage package;
  std::vector<std::string> packed;
  // The contents come from the modified installation, which has the new versions. Each result has
  // either the bank that took the entry or a reason why it was left out.
  for (const auto& p : package.AddDifferences(result.differences, *modified)) {
    packed.push_back(p.difference->name + " -> " + (p.bank != nullptr ? p.bank->Name() : "left out: " + p.reason));
  }
  EXPECT_EQ(packed, (std::vector<std::string>{"FOX_PACK -> names", "BEAR -> GameBINEntries",
                                              "TXT_BYE -> left out: removed: a package only adds and replaces",
                                              "TXT_HELLO -> text"}));

  // Applied to the first installation it gives the second.
  package.Save((dir / "diff.mod").string());
  // Reopened from disk so that the saved form is what gets applied, not the object that was
  // filled.
  MyrelModPackage opened((dir / "diff.mod").string());
  // A second, fresh opening of "a", so that original stays as it was compared.
  const auto target = open("a");
  opened.Apply(target->Defs(), target->Refs());
  const auto after = InstallationDiff::Compare(*target, *modified);
  // TXT_BYE is still in the target but not in the modified installation. No other difference may
  // remain.
  EXPECT_EQ(after.differences.size(), 1u);
  EXPECT_EQ(after.differences[0].name, "TXT_BYE");
  EXPECT_EQ(after.differences[0].action, Difference::Action::Removed);
}

}  // namespace
}  // namespace Myrel::ContentManagement
