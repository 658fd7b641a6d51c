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
  SchemaBuilder members(body->Members());
  members.Add(MemberType::INT, "Health").Add(MemberType::UINT, "Model", LinkTo(LinkDestination::ModelID));
  members.Add(MemberType::BYTE, "Count");
  SchemaBuilder layer = members.Array("Layers", "Count");
  layer.Add(MemberType::INT, "Texture", LinkTo(LinkDestination::GUITextureID)).Add(MemberType::FLOAT, "Scale");
  layer.Add(MemberType::BYTE, "MarkCount");
  layer.Array("Marks", "MarkCount").Add(MemberType::INT, "Target", LinkTo(LinkDestination::GameBINEntryID));
  members.Add(MemberType::INT, "Friend", LinkTo(LinkDestination::GameBINEntryID));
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
  EXPECT_EQ(type->ReadIn(record, false), static_cast<int32_t>(record.size()));
  return type;
}

TEST(KeyPath, WalkGivesEveryLinkedMemberInRecordOrderWithTheControlsFirst) {
  const auto type = DecodedCreature();
  std::vector<std::pair<std::string, std::string>> seen;
  ForEachLinkedMember(std::as_const(*type), [&](const std::string& path, const Member& member) {
    seen.emplace_back(path, member.ValueText());
  });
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
    EXPECT_EQ(&KeyPath(path).Find(*type), &member) << path;
    EXPECT_EQ(&KeyPath(path).Find(std::as_const(*type)), &member) << path;
  });
  EXPECT_EQ(visited, 9);
}

TEST(KeyPath, FindsMembersWithoutLinksAndTheirValuesCanBeSet) {
  const auto type = DecodedCreature();
  Member& scale = KeyPath("312.Layers.1.Scale").Find(*type);
  scale.SetValue("2");
  const auto& layers = *std::get<ArrayMember*>(type->Controls()[0]->Members().Item(3));
  EXPECT_EQ(layers.Elements()[1]->GetMemberByName("Scale")->ValueText(), "2");
  EXPECT_EQ(KeyPath("855638016.Label").Find(*type).ValueText(), "grey");
  EXPECT_EQ(KeyPath("312.Health").Text(), "312.Health");
}

TEST(KeyPath, PathsThatNameNoMemberSayWhy) {
  const auto type = DecodedCreature();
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
      {"138A.Health", "138A.Health: '138A' is not a control ID in decimal"},
      {"4294967296.Health", "4294967296.Health: '4294967296' is not a control ID in decimal"},
      {"7.Health", "7.Health: CREATURE has no control 7 (7 in hexadecimal)"},
      {"314.Health", "314.Health: CREATURE has no control 314 (13A in hexadecimal)"},
      {".Other.0.X", ".Other.0.X: the CDef listing has only the array CDefs"},
      {".CDefs", ".CDefs: names the array CDefs, not a member; add an element and a member"},
      {".CDefs.1.CDefName", ".CDefs.1.CDefName: array CDefs has no element 1 (it has 1)"},
  };
  for (const auto& [path, message] : cases) {
    EXPECT_EQ(MessageOf([&] { KeyPath(path).Find(*type); }), message);
  }
  const DefinitionType plain(false, "EMPTY");
  EXPECT_EQ(MessageOf([&] { KeyPath(".CDefs.0.CDefName").Find(plain); }),
            ".CDefs.0.CDefName: EMPTY has no CDef listing");
}

TEST(KeyPath, WalkOfATypeWithoutElementsOrListingGivesOnlyPlainLinks) {
  const auto type = Creature();
  std::vector<std::string> paths;
  ForEachLinkedMember(*type, [&](const std::string& path, Member&) { paths.push_back(path); });
  EXPECT_EQ(paths, (std::vector<std::string>{"312.Model", "312.Friend", "855638016.Owner"}));
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
