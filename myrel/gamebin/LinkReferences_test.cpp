/*
 * Runs LinkReferences against small archives built in memory. Fixture fills six slots and leaves
 * Effects, FrontEndBIG and FrontEndBIN empty, so both open and closed destinations are at hand.
 * Its IDs, offsets, keys and positions differ from each other or clash between banks, so a lookup
 * by the wrong one shows up as a wrong name. Shown and ShownNames turn results into text that the
 * case tables can compare. The default picker is shared by the whole process, so a test that sets
 * it must clear it again.
 */
#include "myrel/gamebin/LinkReferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "myrel/common/Error.h"
#include "myrel/gamebin/DefinitionType.h"
#include "testing/DatabaseBuilder.h"

namespace Myrel::ContentManagement::GameBIN {
namespace {

using Archives::AssetEntry;
using Archives::BIGArchive;
using Archives::BIGBank;
using Archives::GameBINArchive;
using Archives::NamesBINArchive;
using Status = LinkReferences::Resolution::Status;

constexpr GameBINArchive::Header kPC{1, 0, 2, 3, 4, 5, 6, 7, 8};

// Written in the order ID, type, symbol: {2, 6, "BLD_WALK"} is asset 2 of type 6.
struct AssetDesc {
  uint32_t id;
  uint32_t type;
  std::string symbol;
};

// A BIG archive built in memory, one bank per list.
std::unique_ptr<BIGArchive> Archive(const std::vector<std::vector<AssetDesc>>& banks) {
  auto archive = std::make_unique<BIGArchive>(1);
  for (size_t b = 0; b < banks.size(); ++b) {
    // The bank and its entries are given references to their owners while being built. Moving the
    // unique_ptr into the archive leaves the bank at its address, so those references stay valid.
    auto bank = std::make_unique<BIGBank>("BANK" + std::to_string(b), static_cast<uint32_t>(b), 1, *archive);
    for (const AssetDesc& asset : banks[b])
      bank->AddEntry(std::make_unique<AssetEntry>(asset.symbol, asset.id, asset.type, *bank));
    archive->AddBank(std::move(bank));
  }
  return archive;
}

// Names whose offsets (4, 17, 30) and keys (7, 3000000000, 1) differ from their positions.
Testing::NamesTableDescription NamesTable() {
  Testing::NamesTableDescription table;
  // The key 3000000000 fits uint32_t but not int32_t, so it tells the unsigned parse for
  // NamesBINEnum from the signed one for the other destinations.
  table.names = {{7, "CREATURE"}, {3000000000u, "CWolfDef"}, {1, "FLORA"}};
  return table;
}

// Declaration order matters: game and script are constructed with names, so names must come before
// them. The slots of refs hold addresses of this object's own members, so a test builds its
// Fixture in place and does not copy it.
struct Fixture {
  // ID 42 is in both texture banks, so the symbol found tells which bank was searched.
  std::unique_ptr<BIGArchive> textures = Archive({{{42, 0, "GUI_42"}}, {{41, 0, "MAIN_41"}, {42, 0, "MAIN_42"}}});
  // Asset 4 has type 3, which no destination lists. Asset 6 has BLD inside its name but not at the
  // start, which separates an anchored pattern from a plain one.
  std::unique_ptr<BIGArchive> graphics = Archive({{{1, 1, "BLD_HOUSE"},
                                                   {2, 6, "BLD_WALK"},
                                                   {3, 4, "TREE_OAK"},
                                                   {4, 3, "BLD_NOT_A_MODEL"},
                                                   {5, 5, "BLD_TOWER"},
                                                   {6, 2, "XBLD_SHED"}}});
  std::unique_ptr<BIGArchive> text = Archive({{{10, 0, "TXT_HELLO"}, {11, 1, "GRP_MENU"}, {12, 0, "TXT_BYE"}}});
  NamesBINArchive names{Testing::BuildNamesTable(NamesTable()), "names.bin"};
  GameBINArchive game{kPC, names};
  GameBINArchive script{kPC, names};
  LinkReferences refs;

  Fixture() {
    // Records are indexed in the order they are added, so BEAR is 3 here and 1 in script. CREATURE
    // is also part of CREATURE_BIG, so an unanchored pattern takes both types.
    for (const auto& [name, definition] : std::vector<std::pair<std::string, std::string>>{
             {"WOLF", "CREATURE"}, {"WOLF_DEF", "CWolfDef"}, {"OAK", "FLORA"}, {"BEAR", "CREATURE_BIG"}}) {
      game.AddEntry(name, definition, std::vector<uint8_t>{0, 0, 0});
    }
    script.AddEntry("INTRO", "SCRIPT", std::vector<uint8_t>{0, 0, 0});
    script.AddEntry("BEAR", "CREATURE_BIG", std::vector<uint8_t>{0, 0, 0});
    refs.SetTextures(textures.get());
    refs.SetGraphics(graphics.get());
    refs.SetText(text.get());
    refs.SetNames(&names);
    refs.SetGame(&game);
    refs.SetScript(&script);
  }
};

std::string Shown(const LinkReferences::Resolution& resolution) {
  switch (resolution.status) {
    case Status::NotOpen:
      return "(not open)";
    case Status::NotFound:
      return "(not found)";
    case Status::Found:
      return resolution.entry->ShownName();
  }
  // Reached only by a status outside the enumeration, since each enumerator returns above.
  return "";
}

std::vector<std::string> ShownNames(const std::vector<LinkedEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.ShownName());
  return names;
}

TEST(LinkReferences, NumbersFindEntriesAsTheirDestinationSays) {
  Fixture f;
  struct Case {
    LinkDestination to;
    const char* number;
    const char* shown;
  };
  // 3000000000 lies above 2147483647, so it fails the signed parse and is accepted for
  // NamesBINEnum alone. -1 fails in two ways: as a key it does not parse as unsigned, and as a
  // record index it parses but is then refused for being negative.
  const Case cases[] = {
      {LinkDestination::MainTextureID, "42", "MAIN_42"},  // bank 1
      {LinkDestination::GUITextureID, "42", "GUI_42"},    // bank 0
      {LinkDestination::GUITextureID, "41", "(not found)"},
      {LinkDestination::ModelID, "3", "TREE_OAK"},  // by ID, whatever the type
      {LinkDestination::AnimationID, "2", "BLD_WALK"},
      {LinkDestination::TextGroupID, "11", "GRP_MENU"},
      {LinkDestination::GameBINEntryID, "0", "WOLF"},
      {LinkDestination::GameBINEntryID, "3", "BEAR"},
      {LinkDestination::GameBINEntryID, "4", "(not found)"},  // the record count
      {LinkDestination::GameBINEntryID, "-1", "(not found)"},
      {LinkDestination::ScriptBINEntryID, "1", "BEAR"},
      {LinkDestination::NamesBINEnum, "1", "FLORA"},  // by key, not position
      {LinkDestination::NamesBINEnum, "3000000000", "CWolfDef"},
      {LinkDestination::NamesBINOffset, "17", "CWolfDef"},  // by offset, not position
      {LinkDestination::NamesBINOffset, "1", "(not found)"},
      {LinkDestination::NamesBINOffset, "3000000000", "(not found)"},
      {LinkDestination::ModelID, "3000000000", "(not found)"},
      {LinkDestination::GameBINEntryID, "3000000000", "(not found)"},
      {LinkDestination::NamesBINEnum, "-1", "(not found)"},
      {LinkDestination::ModelID, "+1", "BLD_HOUSE"},
      {LinkDestination::ModelID, "1.5", "(not found)"},
      {LinkDestination::ModelID, " 1", "(not found)"},
      {LinkDestination::ModelID, "", "(not found)"},
      {LinkDestination::GameBINEntryID, "WOLF", "(not found)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(f.refs.Resolve(c.to, c.number)), c.shown) << LinkDestinationName(c.to) << " " << c.number;
  }
}

TEST(LinkReferences, EmptySlotsAndDestinationsWithoutArchivesAreNotOpen) {
  Fixture f;
  // The first three have empty slots in Fixture; the last three have no slot that could be filled.
  for (const auto to :
       {LinkDestination::FrontEndBINEntryID, LinkDestination::EffectID, LinkDestination::FrontEndTextureID,
        LinkDestination::NamesBINName, LinkDestination::ParticleID, LinkDestination::ShaderID}) {
    EXPECT_FALSE(f.refs.IsOpen(to)) << LinkDestinationName(to);
    EXPECT_EQ(f.refs.Resolve(to, "0").status, Status::NotOpen) << LinkDestinationName(to);
    EXPECT_TRUE(f.refs.Candidates(Link(to, std::nullopt)).empty()) << LinkDestinationName(to);
  }
  EXPECT_TRUE(f.refs.IsOpen(LinkDestination::GameBINEntryID));

  // A slot emptied later is read at the moment of resolving.
  f.refs.SetGame(nullptr);
  EXPECT_EQ(f.refs.Resolve(LinkDestination::GameBINEntryID, "0").status, Status::NotOpen);

  // An archive without the destination's bank is open but finds nothing.
  auto oneBank = Archive({{{42, 0, "GUI_42"}}});
  f.refs.SetTextures(oneBank.get());
  // Main textures are in bank 1 and this archive has a count of 1, so the check 1 >= 1 leaves no
  // bank to search.
  EXPECT_EQ(f.refs.Resolve(LinkDestination::MainTextureID, "42").status, Status::NotFound);
  EXPECT_TRUE(f.refs.Candidates(Link(LinkDestination::MainTextureID, std::nullopt)).empty());

  // A member resolves through its link and value; one without a link is not open.
  Member linked(MemberType::INT, "Model", std::nullopt, std::make_shared<Link>(LinkDestination::ModelID, std::nullopt));
  linked.SetValue("5");
  EXPECT_EQ(Shown(f.refs.Resolve(linked)), "BLD_TOWER");
  EXPECT_EQ(f.refs.Resolve(Member(MemberType::INT, "Plain", std::nullopt, nullptr)).status, Status::NotOpen);
}

TEST(LinkReferences, CandidatesKeepStoredOrderTypesAndRestriction) {
  Fixture f;
  struct Case {
    LinkDestination to;
    std::optional<std::string> restriction;
    std::vector<std::string> shown;
  };
  // ModelID without a pattern drops BLD_WALK (type 6) and BLD_NOT_A_MODEL (type 3). ^BLD then also
  // drops TREE_OAK and XBLD_SHED, while BLD alone drops just TREE_OAK. For records, ^C.*Def fits
  // the type CWolfDef but not CREATURE, so WOLF_DEF is the one left.
  const Case cases[] = {
      {LinkDestination::ModelID, std::nullopt, {"BLD_HOUSE", "TREE_OAK", "BLD_TOWER", "XBLD_SHED"}},
      {LinkDestination::ModelID, "^BLD", {"BLD_HOUSE", "BLD_TOWER"}},
      {LinkDestination::ModelID, "BLD", {"BLD_HOUSE", "BLD_TOWER", "XBLD_SHED"}},  // anywhere
      {LinkDestination::ModelID, "bld", {}},                                       // case-sensitive
      {LinkDestination::ModelID, "", {"BLD_HOUSE", "TREE_OAK", "BLD_TOWER", "XBLD_SHED"}},
      {LinkDestination::AnimationID, std::nullopt, {"BLD_WALK"}},
      {LinkDestination::TextID, std::nullopt, {"TXT_HELLO", "TXT_BYE"}},
      {LinkDestination::TextGroupID, std::nullopt, {"GRP_MENU"}},
      {LinkDestination::MainTextureID, std::nullopt, {"MAIN_41", "MAIN_42"}},
      {LinkDestination::NamesBINEnum, "^C", {"CREATURE", "CWolfDef"}},
      {LinkDestination::NamesBINOffset, "Def$", {"CWolfDef"}},
      // Records are tested on their definition type's name and shown by their own.
      {LinkDestination::GameBINEntryID, "^C.*Def", {"WOLF_DEF"}},
      {LinkDestination::GameBINEntryID, "CREATURE", {"WOLF", "BEAR"}},
      {LinkDestination::ScriptBINEntryID, std::nullopt, {"INTRO", "BEAR"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownNames(f.refs.Candidates(Link(c.to, c.restriction))), c.shown)
        << LinkDestinationName(c.to) << " " << c.restriction.value_or("(none)");
  }
}

TEST(LinkReferences, InheritedEntryOfACopiedTypeOffersOnlyRecordsOfThatTypeName) {
  Fixture f;
  const DefinitionType original(true, "CREATURE");
  const DefinitionType copy(original);
  // The link is read from the copy, not the original, so the test fails if copying loses the
  // restriction.
  const auto& inherited = *copy.CDefs()->ElementMembers().GetMemberByName("InheritedEntryID")->Link();
  // BEAR is offered beside WOLF because its type, CREATURE_BIG, fits the link's restriction too;
  // WOLF_DEF and OAK are left out.
  EXPECT_EQ(ShownNames(f.refs.Candidates(inherited)), (std::vector<std::string>{"WOLF", "BEAR"}));
}

TEST(LinkReferences, BadOrRunawayRestrictionsFailWithTheirPattern) {
  Fixture f;
  try {
    f.refs.Candidates(Link(LinkDestination::ModelID, "BLD_("));
    FAIL() << "no error";
  } catch (const Error& e) {
    // The pattern has five characters, so offset 5 is its end, where the closing parenthesis is
    // still missing.
    EXPECT_NE(std::string(e.what()).find("restriction 'BLD_(' is not a valid regular expression at offset 5"),
              std::string::npos)
        << e.what();
  }
  // Type 1 gets the asset past the type filter to the pattern. The final ! rules out a match, and
  // a single (a|aa)* can already split 40 letters in 165580141 ways, so unlimited backtracking
  // would run on for very long. The search must end in an Error instead.
  auto runaway = Archive({{{1, 1, std::string(40, 'a') + "!"}}});
  f.refs.SetGraphics(runaway.get());
  EXPECT_THROW(f.refs.Candidates(Link(LinkDestination::ModelID, "^(a|aa)*(a|aa)*(a|aa)*$")), Error);
}

TEST(LinkReferences, SelectEntryReturnsTheNumberOfThePickedEntry) {
  Fixture f;
  // Holds only while the process's default picker is empty as well.
  EXPECT_EQ(f.refs.SelectEntry(Link(LinkDestination::ModelID, std::nullopt)), std::nullopt);  // no picker

  std::vector<std::string> offered;
  std::optional<size_t> pick;
  // Captures pick and offered by reference, so the test can change the choice between calls and
  // read what was offered. No pick, or one past the end, acts like a cancel.
  f.refs.SetEntryPicker([&](const Link& link, const LinkReferences& refs) -> std::optional<LinkedEntry> {
    const auto candidates = refs.Candidates(link);
    offered = ShownNames(candidates);
    if (!pick || *pick >= candidates.size()) return std::nullopt;
    return candidates[*pick];
  });

  EXPECT_EQ(f.refs.SelectEntry(Link(LinkDestination::ModelID, "^BLD")), std::nullopt);  // cancelled
  EXPECT_EQ(offered, (std::vector<std::string>{"BLD_HOUSE", "BLD_TOWER"}));

  struct Case {
    LinkDestination to;
    size_t pick;
    MemberValue number;
  };
  // pick is a position among the candidates, not an ID: for ModelID these are BLD_HOUSE, TREE_OAK,
  // BLD_TOWER and XBLD_SHED, so 2 is BLD_TOWER with ID 5. IDs and offsets are expected as int32_t,
  // keys and record indexes as uint32_t.
  const Case cases[] = {
      {LinkDestination::ModelID, 2, int32_t{5}},
      {LinkDestination::MainTextureID, 1, int32_t{42}},
      {LinkDestination::NamesBINOffset, 1, int32_t{17}},
      {LinkDestination::NamesBINEnum, 1, uint32_t{3000000000u}},
      {LinkDestination::GameBINEntryID, 3, uint32_t{3}},
      {LinkDestination::ScriptBINEntryID, 1, uint32_t{1}},  // BEAR's position in Script, not in Game
  };
  for (const Case& c : cases) {
    pick = c.pick;
    EXPECT_EQ(f.refs.SelectEntry(Link(c.to, std::nullopt)), std::optional<MemberValue>(c.number))
        << LinkDestinationName(c.to);
  }
  // ShaderID offers no candidates, so even position 0 is past the end.
  pick = 0;
  EXPECT_EQ(f.refs.SelectEntry(Link(LinkDestination::ShaderID, std::nullopt)), std::nullopt);
}

TEST(LinkReferences, TheDefaultPickerServesEveryInstanceWithoutAPickerOfItsOwn) {
  Fixture f;
  std::vector<std::string> asked;
  const auto pickFirst = [&](const char* who) {
    // who is captured by value because the returned function outlives this call. asked is captured
    // by reference, so it must live as long as the picker can be called.
    return [&asked, who](const Link& link, const LinkReferences& refs) -> std::optional<LinkedEntry> {
      asked.push_back(who);
      // front() needs at least one candidate, which both links used below have.
      return refs.Candidates(link).front();
    };
  };
  LinkReferences::SetDefaultEntryPicker(pickFirst("default"));
  EXPECT_EQ(f.refs.SelectEntry(Link(LinkDestination::ModelID, "^BLD")), std::optional<MemberValue>(int32_t{1}));
  // The default is still installed here, so this shows that an object's own picker comes first.
  f.refs.SetEntryPicker(pickFirst("own"));
  EXPECT_EQ(f.refs.SelectEntry(Link(LinkDestination::GameBINEntryID, std::nullopt)),
            std::optional<MemberValue>(uint32_t{0}));
  // Clears the process-wide picker before asked goes out of scope. Left in place, it would refer
  // to a dead vector and would answer in tests that expect no picker.
  LinkReferences::SetDefaultEntryPicker({});
  EXPECT_EQ(asked, (std::vector<std::string>{"default", "own"}));
  EXPECT_FALSE(LinkReferences::DefaultEntryPicker());
}

TEST(LinkReferences, PickedEntryOfTheWrongKindOrArchiveGivesNoNumber) {
  Fixture f;
  const auto bear = f.game.Entries(3);
  // The FrontEndBIN slot is empty, so there is no database to search for the record.
  EXPECT_EQ(f.refs.NumberFor(LinkDestination::FrontEndBINEntryID, LinkedEntry(bear)), std::nullopt);
  EXPECT_EQ(f.refs.NumberFor(LinkDestination::ModelID, LinkedEntry(bear)), std::nullopt);
  f.refs.SetEntryPicker(
      [&](const Link&, const LinkReferences&) { return std::optional<LinkedEntry>(LinkedEntry(bear)); });
  // Script has a record of the same name and type at index 1, but the lookup goes by the record
  // object itself, and this one belongs to Game.
  EXPECT_EQ(f.refs.SelectEntry(Link(LinkDestination::ScriptBINEntryID, std::nullopt)), std::nullopt);  // not in Script
}

TEST(LinkReferences, PickedNumbersGoIntoMembersOfAnotherKindWhenTheirRangeHoldsThem) {
  Member entryIndex(MemberType::INT, "CDefDataEntry", std::nullopt, nullptr);
  LinkReferences::StorePickedNumber(entryIndex, uint32_t{3});
  EXPECT_EQ(entryIndex.Value(), MemberValue(int32_t{3}));

  Member model(MemberType::UINT, "Model", std::nullopt, nullptr);
  LinkReferences::StorePickedNumber(model, int32_t{42});
  EXPECT_EQ(model.Value(), MemberValue(uint32_t{42}));
  // -1 is outside the range of UINT, and the 42 stored before must survive the failed call.
  EXPECT_THROW(LinkReferences::StorePickedNumber(model, int32_t{-1}), Error);
  EXPECT_EQ(model.Value(), MemberValue(uint32_t{42}));

  Member small(MemberType::BYTE, "Index", std::nullopt, nullptr);
  // 300 is above 255, the largest BYTE, so the member keeps its initial 0.
  EXPECT_THROW(LinkReferences::StorePickedNumber(small, uint32_t{300}), Error);
  EXPECT_EQ(small.Value(), MemberValue(uint8_t{0}));
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
