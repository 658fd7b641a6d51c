/*
 * Checks path lookup and the walks against each other on a small CREATURE type, and lookup of
 * controls on types made for that purpose. Creature builds the bare schema and DecodedCreature
 * reads a handwritten record into it, so the expected paths, values and element counts all follow
 * from those two functions. Walk tests feed each path back to Find and compare member addresses,
 * which shows that the very same member is found and not just one with an equal value. Failure
 * tests compare the whole message, so a change of wording in KeyPath.cpp has to be repeated here.
 */
#include "myrel/gamebin/KeyPath.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "myrel/common/Error.h"
#include "testing/ErrorMessage.h"
#include "testing/SchemaBuilder.h"

namespace Myrel::ContentManagement::GameBIN {
namespace {

using Testing::MessageOf;
using Testing::RecordBytes;
using Testing::SchemaBuilder;

std::shared_ptr<const Link> LinkTo(LinkDestination to) { return std::make_shared<const Link>(to, std::nullopt); }

// CREATURE: CDef listing; control 312 "Body" {Health int, Model uint -> ModelID, Count byte,
// Layers[Count] of {Texture int -> GUITextureID, Scale float, MarkCount byte, Marks[MarkCount] of
// {Target int -> GameBINEntryID}}, Friend int -> GameBINEntryID}; control 33000000 (hexadecimal)
// "Tag" {Label string, Owner int -> GameBINEntryID}.
std::unique_ptr<DefinitionType> Creature() {
  auto type = std::make_unique<DefinitionType>(true, "CREATURE");
  auto body = std::make_unique<Control>(312, "Body");
  // The builder adds to the control's own collection, so the order of the calls is the item order:
  // Health, Model, Count, Layers, Friend. A test below relies on Layers being item 3.
  SchemaBuilder members(body->Members());
  members.Add(MemberType::INT, "Health").Add(MemberType::UINT, "Model", LinkTo(LinkDestination::ModelID));
  members.Add(MemberType::BYTE, "Count");
  // Count is read before Layers and gives its number of elements; MarkCount does the same for
  // Marks within each layer.
  SchemaBuilder layer = members.Array("Layers", "Count");
  layer.Add(MemberType::INT, "Texture", LinkTo(LinkDestination::GUITextureID)).Add(MemberType::FLOAT, "Scale");
  layer.Add(MemberType::BYTE, "MarkCount");
  layer.Array("Marks", "MarkCount").Add(MemberType::INT, "Target", LinkTo(LinkDestination::GameBINEntryID));
  members.Add(MemberType::INT, "Friend", LinkTo(LinkDestination::GameBINEntryID));
  // 0x33000000 is 855638016 in decimal, the form in which the walked paths show it.
  auto tag = std::make_unique<Control>(0x33000000, "Tag");
  SchemaBuilder(tag->Members())
      .Add(MemberType::STRING, "Label")
      .Add(MemberType::INT, "Owner", LinkTo(LinkDestination::GameBINEntryID));
  type->AddControl(std::move(body));
  type->AddControl(std::move(tag));
  return type;
}

// One CDef entry; two layers, the first with one mark.
std::unique_ptr<DefinitionType> DecodedCreature() {
  auto type = Creature();
  // The values follow the schema field by field. The CDef entry (7, 1, -1) stands before the
  // controls here, although the walk gives it last. In control 312, Health is 100, Model 2 and
  // Count 2; the first layer is 42, 1.5 and one mark with target 9, the second 43, 0.25 and no
  // marks; Friend is 5. The last control holds "grey" and 6. A new member in Creature needs its
  // value at the matching place.
  const std::vector<uint8_t> record = RecordBytes()
                                          .Flags()
                                          .U16(1)
                                          .U32(7)
                                          .I32(1)
                                          .I32(-1)
                                          .Header(312, false)
                                          .I32(100)
                                          .U32(2)
                                          .U8(2)
                                          .I32(42)
                                          .F32(1.5f)
                                          .U8(1)
                                          .I32(9)
                                          .I32(43)
                                          .F32(0.25f)
                                          .U8(0)
                                          .I32(5)
                                          .Header(0x33000000, false)
                                          .Z("grey")
                                          .I32(6);
  // The result must equal the record's size, so bytes left over from a mismatch between schema and
  // record show up here and not as odd values in later tests.
  EXPECT_EQ(type->ReadIn(record, false), static_cast<int32_t>(record.size()));
  return type;
}

TEST(KeyPath, WalkGivesEveryLinkedMemberInRecordOrderWithTheControlsFirst) {
  const auto type = DecodedCreature();
  std::vector<std::pair<std::string, std::string>> seen;
  ForEachLinkedMember(std::as_const(*type), [&](const std::string& path, const Member& member) {
    // The path is copied into the pair, because the walk reuses its string after the call.
    seen.emplace_back(path, member.ValueText());
  });
  // Health, Count, Scale, MarkCount and Label are absent because they carry no link. The values
  // are included to show that each path comes with its own member: 42 and 43 tell the two Texture
  // members apart.
  const std::vector<std::pair<std::string, std::string>> expected = {{"312.Model", "2"},
                                                                     {"312.Layers.0.Texture", "42"},
                                                                     {"312.Layers.0.Marks.0.Target", "9"},
                                                                     {"312.Layers.1.Texture", "43"},
                                                                     {"312.Friend", "5"},
                                                                     {"855638016.Owner", "6"},
                                                                     {".CDefs.0.CDefName", "7"},
                                                                     {".CDefs.0.CDefDataEntry", "1"},
                                                                     {".CDefs.0.InheritedEntryID", "-1"}};
  EXPECT_EQ(seen, expected);
}

TEST(KeyPath, FindsEachWalkedMemberByItsPath) {
  const auto type = DecodedCreature();
  int visited = 0;
  ForEachLinkedMember(*type, [&](const std::string& path, Member& member) {
    ++visited;
    // Both overloads of Find must give the address of the member being visited.
    EXPECT_EQ(&KeyPath(path).Find(*type), &member) << path;
    EXPECT_EQ(&KeyPath(path).Find(std::as_const(*type)), &member) << path;
  });
  // Without this count the test would also pass if the walk visited nothing. The nine are six in
  // the controls and three in the CDef entry.
  EXPECT_EQ(visited, 9);
}

TEST(KeyPath, FindsMembersWithoutLinksAndTheirValuesCanBeSet) {
  const auto type = DecodedCreature();
  Member& scale = KeyPath("312.Layers.1.Scale").Find(*type);
  scale.SetValue("2");
  // Reaches the same layer without KeyPath, as item 3 of the first control, so the check does not
  // depend on the lookup it tests. Scale was read as 0.25, so a text of "2" can only come from the
  // SetValue above.
  const auto& layers = *std::get<ArrayMember*>(type->Controls()[0]->Members().Item(3));
  EXPECT_EQ(layers.Elements()[1]->GetMemberByName("Scale")->ValueText(), "2");
  EXPECT_EQ(KeyPath("855638016.Label").Find(*type).ValueText(), "grey");
  EXPECT_EQ(KeyPath("312.Health").Text(), "312.Health");
}

// What a message about a control that CREATURE lacks offers instead.
const std::string kHas = "it has: 312 (0x138, Body), 855638016 (0x33000000, Tag)";

TEST(KeyPath, PathsThatNameNoMemberSayWhy) {
  const auto type = DecodedCreature();
  // Each case stops at a different check on the way down. 312.Layers.x and 312.Layers.-1 fail
  // while the position is parsed, 312.Layers.2 only at the range test. 4294967296 is one more than
  // a 32-bit ID can hold, so it is refused as a number before any control is looked up. 314 is 13A
  // in hexadecimal, which the message shows beside it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Health", "Health: needs a control and a member, such as 6699.Health"},
      {"312.Nope", "312.Nope: no member Nope here"},
      {"312.Layers", "312.Layers: no member Layers here"},
      {"312.Nope.0.Texture", "312.Nope.0.Texture: no array Nope here"},
      {"312.Layers.2.Texture", "312.Layers.2.Texture: array Layers has no element 2 (it has 2)"},
      {"312.Layers.x.Texture", "312.Layers.x.Texture: 'x' is not an element position"},
      {"312.Layers.-1.Texture", "312.Layers.-1.Texture: '-1' is not an element position"},
      {"312.Layers.0", "312.Layers.0: names an element of Layers, not a member"},
      {"312.Layers.0.Marks", "312.Layers.0.Marks: no member Marks here"},
      {"4294967296.Health", "4294967296.Health: '4294967296' is not a control ID in decimal"},
      {"7.Health", "7.Health: CREATURE has no control 7 (7 in hexadecimal); " + kHas},
      {"314.Health", "314.Health: CREATURE has no control 314 (13A in hexadecimal); " + kHas},
      {".Other.0.X", ".Other.0.X: the CDef listing has only the array CDefs"},
      {".CDefs", ".CDefs: names the array CDefs, not a member; add an element and a member"},
      {".CDefs.1.CDefName", ".CDefs.1.CDefName: array CDefs has no element 1 (it has 1)"},
  };
  for (const auto& [path, message] : cases) {
    EXPECT_EQ(MessageOf([&] { KeyPath(path).Find(*type); }), message);
  }
  // Built with false, this type has no CDef listing, and that is reported before the array's name
  // or position is looked at.
  const DefinitionType plain(false, "EMPTY");
  EXPECT_EQ(MessageOf([&] { KeyPath(".CDefs.0.CDefName").Find(plain); }),
            ".CDefs.0.CDefName: EMPTY has no CDef listing");
}

// Controls of one INT member Value each, by ID and name in this order.
std::unique_ptr<DefinitionType> Controls(const std::vector<std::pair<uint32_t, std::string>>& controls) {
  auto type = std::make_unique<DefinitionType>(false, "CONTROLS");
  for (const auto& [id, name] : controls) {
    auto control = std::make_unique<Control>(id, name);
    SchemaBuilder(control->Members()).Add(MemberType::INT, "Value");
    type->AddControl(std::move(control));
  }
  return type;
}

// The position of the control whose member the path finds.
size_t ControlFound(const DefinitionType& type, const std::string& path) {
  // The result is identified by address, because the controls may share IDs and names and all have
  // a member called Value.
  const Member* found = &KeyPath(path).Find(type);
  for (size_t i = 0; i < type.Controls().size(); ++i) {
    if (type.Controls()[i]->Members().GetMemberByName("Value") == found) return i;
  }
  ADD_FAILURE() << path << " found a member of no control";
  // One past the last position, which equals no expected index, so the caller's comparison fails
  // as well.
  return type.Controls().size();
}

TEST(KeyPath, NamesTheControlByItsIDInDecimalOrInHexadecimalOrByItsName) {
  // A name of digits and a second control of an ID or a name stand before the controls they
  // would take the place of.
  const auto type = Controls({{0x11000000, "CreatureBody"},
                              {0xABCDEF01, "Description"},
                              {0x22000000, "12345"},
                              {12345, "Other"},
                              {0x44000000, "CreatureBody"},
                              {0x11000000, "Again"},
                              {0x55000000, "Tuning"},
                              {0x66000000, "TUNING"}});
  // 12345 finds position 3 by ID, not position 2, which has that name and is reached through
  // 0x22000000. Positions 0 and 5 share an ID, so 5 is found only as Again; positions 0 and 4
  // share a name, so 4 is found only by its ID. creaturebody matches both of those in one spelling
  // and gives the first. TUNING gives 7 although Tuning, at 6, is passed on the way, as an exact
  // match wins. Leading zeros do not change a number in either base.
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"285212672.Value", 0},    {"0285212672.Value", 0},   {"0x11000000.Value", 0},   {"0X11000000.Value", 0},
      {"0x0011000000.Value", 0}, {"CreatureBody.Value", 0}, {"creaturebody.Value", 0}, {"2882400001.Value", 1},
      {"0xABCDEF01.Value", 1},   {"0xabcdef01.Value", 1},   {"0XaBcDeF01.Value", 1},   {"Description.Value", 1},
      {"DESCRIPTION.Value", 1},  {"12345.Value", 3},        {"0x3039.Value", 3},       {"0x22000000.Value", 2},
      {"0x44000000.Value", 4},   {"Again.Value", 5},        {"Tuning.Value", 6},       {"TUNING.Value", 7},
  };
  for (const auto& [path, control] : cases) {
    EXPECT_EQ(ControlFound(*type, path), control) << path;
  }
  // No control is spelled tuning, and two different spellings match it without regard to case, so
  // the lookup refuses to choose and lists both in control order.
  EXPECT_EQ(MessageOf([&] { KeyPath("tuning.Value").Find(*type); }),
            "tuning.Value: CONTROLS has no control 'tuning' and several that differ from it only in case: Tuning, "
            "TUNING");
}

TEST(KeyPath, ControlsThatNoneOfTheFormsFindsAreListed) {
  const auto type = DecodedCreature();
  // A part that starts with 0x is never tried as a name, so 0xZZ fails as a number, whereas -1 is
  // not all digits and is looked up as a name. 0X13G has valid leading digits and fails for the G
  // after them. 138A gets the hint about 0x because it is all hexadecimal digits with a decimal
  // one among them; Foo and Bod do not. Bod also shows that the start of a name is no match.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0x.Health", "0x.Health: '0x' is not a control ID in hexadecimal"},
      {"0xZZ.Health", "0xZZ.Health: '0xZZ' is not a control ID in hexadecimal"},
      {"0X13G.Health", "0X13G.Health: '0X13G' is not a control ID in hexadecimal"},
      {"0x-1.Health", "0x-1.Health: '0x-1' is not a control ID in hexadecimal"},
      {"0x100000000.Health", "0x100000000.Health: '0x100000000' is not a control ID in hexadecimal"},
      {"0x7.Health", "0x7.Health: CREATURE has no control 0x7 (7 in decimal); " + kHas},
      {"Foo.Health", "Foo.Health: CREATURE has no control 'Foo'; " + kHas},
      {"-1.Health", "-1.Health: CREATURE has no control '-1'; " + kHas},
      {"138A.Health", "138A.Health: CREATURE has no control '138A' (for an ID in hexadecimal write 0x138A); " + kHas},
      {"Bod.Health", "Bod.Health: CREATURE has no control 'Bod'; " + kHas},
      {"Body.Nope", "Body.Nope: no member Nope here"},
  };
  for (const auto& [path, message] : cases) {
    EXPECT_EQ(MessageOf([&] { KeyPath(path).Find(*type); }), message);
  }
  // With no controls to list, the message ends in a plain statement instead of an empty list.
  const DefinitionType empty(false, "EMPTY");
  EXPECT_EQ(MessageOf([&] { KeyPath("Body.Health").Find(empty); }),
            "Body.Health: EMPTY has no control 'Body'; it has no controls");
}

TEST(KeyPath, WalkOverAllMembersGivesEachPathThatFindsIt) {
  const auto type = DecodedCreature();
  std::vector<std::string> paths;
  ForEachMember(*type, [&](const std::string& path, Member& member) {
    paths.push_back(path);
    EXPECT_EQ(&KeyPath(path).Find(*type), &member) << path;
  });
  // Layers and Marks appear only inside longer paths, since arrays themselves are not visited. The
  // second layer has a MarkCount of 0, so it gives no Marks path.
  const std::vector<std::string> expected = {"312.Health",
                                             "312.Model",
                                             "312.Count",
                                             "312.Layers.0.Texture",
                                             "312.Layers.0.Scale",
                                             "312.Layers.0.MarkCount",
                                             "312.Layers.0.Marks.0.Target",
                                             "312.Layers.1.Texture",
                                             "312.Layers.1.Scale",
                                             "312.Layers.1.MarkCount",
                                             "312.Friend",
                                             "855638016.Label",
                                             "855638016.Owner",
                                             ".CDefs.0.CDefName",
                                             ".CDefs.0.CDefDataEntry",
                                             ".CDefs.0.InheritedEntryID"};
  EXPECT_EQ(paths, expected);
}

TEST(KeyPath, WalkOfATypeWithoutElementsOrListingGivesOnlyPlainLinks) {
  // Nothing has been read into this type, so Layers has no elements and no CDef entry exists. The
  // links inside them, such as Texture and Target, therefore give no paths, and only those
  // directly in the controls remain.
  const auto type = Creature();
  std::vector<std::string> paths;
  ForEachLinkedMember(*type, [&](const std::string& path, Member&) { paths.push_back(path); });
  EXPECT_EQ(paths, (std::vector<std::string>{"312.Model", "312.Friend", "855638016.Owner"}));
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
