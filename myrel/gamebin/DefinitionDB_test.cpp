/*
 * Parses small XML listings and checks the schema that comes out: document order, links, resolved
 * references and the independence of the copies handed to callers. Two fixtures, one of controls
 * and one of definition types, are wrapped by a helper into a complete document and loaded under
 * the source name test.xml. One test decodes and re-encodes a record with a loaded type; others
 * break a listing and check the kind of error or its text. Each test builds its own database, so
 * nothing carries over between them.
 */
#include "myrel/gamebin/DefinitionDB.h"

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

#include "myrel/common/Error.h"
#include "myrel/gamebin/ArrayMember.h"
#include "testing/SchemaBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::ContentManagement::GameBIN {
namespace {

using Bytes = std::vector<uint8_t>;
using Testing::RecordBytes;

// Puts the types before the controls, so a control instance refers to something that stands later
// in the document. A test that passes instances through this helper therefore also checks that
// references are resolved after both sections are known.
std::string Listing(const std::string& controls, const std::string& types) {
  return "<?xml version=\"1.0\"?>\n<MyrelExplorerDefinitionListing>\n<DefinitionTypes>" + types +
         "</DefinitionTypes>\n<ControlStructures>" + controls +
         "</ControlStructures>\n</MyrelExplorerDefinitionListing>\n";
}

// The IDs 001A2B and 1a2b are the same number, 0x1A2B, so Body and Duplicate collide and a lookup
// by ID must give Body. Model's type has blanks and mixed case, and Item's type is the number 2,
// which loads as SHORT. Sub is counted by Inner, a member of the Items element and not of the
// control.
const std::string kControls = R"(
  <Control name="Body" id="001A2B">
    <!-- a comment between members -->
    <Member name="Health" type="int" comments="hit points"/>
    <Unknown name="Ignored" type="int"/>
    <Member name="Model" type=" Uint "><Link to="modelid" restriction="^BLD_"/><Link to="TextID"/></Member>
    <Member name="Count" type="BYTE"/>
    <Array name="Items" comments="what it carries" elementcount="Count">
      <Member name="Item" type="2"/>
      <Member name="Inner" type="byte"/>
      <Array name="Sub" elementcount="Inner"><Member name="V" type="char"/></Array>
    </Array>
  </Control>
  <Control name="Tail" id="ffffffff"><Member name="Name" type="string"><Link to="NamesBINName"/></Member></Control>
  <Control name="Duplicate" id="1a2b"/>
)";

// One instance refers by ID and the other by name. The flag of CREATURE has blanks and a capital
// letter and still has to count as true.
const std::string kTypes = R"(
  <DefinitionType name="CREATURE" hasCDefListing=" True ">
    <ControlInstance id="1a2b"/>
    <ControlInstance name="Tail"/>
  </DefinitionType>
  <DefinitionType name="MARKER" hasCDefListing="false"/>
)";

std::unique_ptr<DefinitionDB> Load(const std::string& xml) { return DefinitionDB::FromText(xml, "test.xml"); }

// Gives the message of a failed load. FormatError is caught here too, because it derives from
// Error; an exception of another family escapes and fails the calling test.
std::string LoadError(const std::string& xml) {
  try {
    Load(xml);
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(DefinitionDB, LoadsControlsAfterDefinitionTypesAndResolvesInstances) {
  const auto db = Load(Listing(kControls, kTypes));
  ASSERT_EQ(db->Controls().size(), 3u);
  EXPECT_EQ(db->Controls()[0]->Name(), "Body");
  EXPECT_EQ(db->Controls()[1]->ID(), 0xFFFFFFFFu);
  EXPECT_EQ(db->Controls()[2]->Name(), "Duplicate");
  ASSERT_EQ(db->Definitions().size(), 2u);
  EXPECT_EQ(db->Definitions()[0]->Name(), "CREATURE");
  EXPECT_EQ(db->Definitions()[1]->Name(), "MARKER");

  const auto creature = db->GetDefinition("CREATURE");
  ASSERT_NE(creature, nullptr);
  EXPECT_TRUE(creature->HasCDefListing());
  ASSERT_EQ(creature->Controls().size(), 2u);
  EXPECT_EQ(creature->Controls()[0]->Name(), "Body") << "the first control with the id";
  EXPECT_EQ(creature->Controls()[1]->Name(), "Tail");
  // GetDefinition hands out a copy, and copying a type anchors its listing restrictions, hence the
  // ^ before the type name.
  EXPECT_EQ(*creature->CDefs()->ElementMembers().GetMemberByName("InheritedEntryID")->Link()->Restriction(),
            "^CREATURE");
}

TEST(DefinitionDB, MembersKeepDocumentOrderTypesCommentsAndLinks) {
  const auto db = Load(Listing(kControls, kTypes));
  const auto body = db->GetControl(0x1A2B);
  ASSERT_NE(body, nullptr);
  const MemberCollection& members = body->Members();
  // Health, Model, Count and Items make four; the XML comment and the Unknown element take no
  // index.
  ASSERT_EQ(members.Count(), 4);
  const Member& health = *std::get<const Member*>(members.Item(0));
  EXPECT_EQ(health.Name(), "Health");
  EXPECT_EQ(health.Type(), MemberType::INT);
  EXPECT_EQ(health.Comments(), std::optional<std::string>("hit points"));
  EXPECT_EQ(health.Link(), nullptr);
  const Member& model = *std::get<const Member*>(members.Item(1));
  EXPECT_EQ(model.Type(), MemberType::UINT);
  EXPECT_EQ(model.Comments(), std::nullopt) << "absent comments are none, not empty";
  ASSERT_NE(model.Link(), nullptr);
  EXPECT_EQ(model.Link()->To(), LinkDestination::ModelID) << "the first Link counts";
  EXPECT_EQ(model.Link()->Restriction(), std::optional<std::string>("^BLD_"));
  const ArrayMember& items = *std::get<const ArrayMember*>(members.Item(3));
  EXPECT_EQ(items.ElementCount(), "Count");
  // Compares addresses: the array must be tied to the Count of the same copy. Tied to the
  // database's own Count, it would take its length from a member that reading the copy does not
  // fill.
  EXPECT_EQ(&items.CountMember(), std::get<const Member*>(members.Item(2)));
  EXPECT_EQ(items.Comments(), std::optional<std::string>("what it carries"));
  EXPECT_EQ(std::get<const Member*>(items.ElementMembers().Item(0))->Type(), MemberType::SHORT);
  const ArrayMember& sub = *std::get<const ArrayMember*>(items.ElementMembers().Item(2));
  EXPECT_EQ(sub.ElementCount(), "Inner");
  const auto tail = db->GetControl("Tail");
  EXPECT_EQ(std::get<Member*>(tail->Members().Item(0))->Link()->Restriction(), std::nullopt);
}

TEST(DefinitionDB, LoadedDefinitionDecodesARecord) {
  const auto db = Load(Listing(kControls, kTypes));
  auto creature = db->GetDefinition("CREATURE");
  // After the flags and an empty listing come Health 30, Model 4 and Count 1, so Items has one
  // element of five bytes: two for Item, one for Inner with the value 2, and two for the char V
  // that Sub repeats twice. Tail follows with its own header and text.
  const Bytes record = RecordBytes()
                           .Flags(0, 1, 0)
                           .U16(0)
                           .Header(0x1A2B, false)
                           .I32(30)
                           .U32(4)
                           .U8(1)
                           .Bytes({0x05, 0x00, 2, 0xFF, 0x01})
                           .Header(0xFFFFFFFF, false)
                           .Z("wolf");
  EXPECT_EQ(creature->ReadIn(record, false), static_cast<int32_t>(record.size()));
  EXPECT_EQ(creature->Write(false), record);
}

TEST(DefinitionDB, LookupsHandOutIndependentBlankCopies) {
  const auto db = Load(Listing(kControls, kTypes));
  auto first = db->GetDefinition("CREATURE");
  auto second = db->GetDefinition("CREATURE");
  // Edits one copy. The second copy and a third fetched afterwards must still show 0, so the
  // database's own type was not touched either.
  first->Controls()[0]->Members().GetMemberByName("Health")->SetValue("99");
  first->SetBool1(true);
  EXPECT_EQ(second->Controls()[0]->Members().GetMemberByName("Health")->ValueText(), "0");
  EXPECT_FALSE(second->Bool1());
  EXPECT_EQ(db->GetDefinition("CREATURE")->Controls()[0]->Members().GetMemberByName("Health")->ValueText(), "0");
  EXPECT_NE(db->GetControl("Body").get(), db->Controls()[0]);

  EXPECT_EQ(db->GetDefinition("creature"), nullptr) << "names are case-sensitive";
  EXPECT_EQ(db->GetControl(0x1234u), nullptr);
  EXPECT_EQ(db->GetControl("body"), nullptr);

  const auto marker = db->GetDefinition("MARKER");
  ASSERT_NE(marker, nullptr);
  EXPECT_TRUE(marker->Controls().empty());
  const Bytes flags = {1, 1, 1};
  EXPECT_EQ(marker->ReadIn(flags, true), 3);
}

TEST(DefinitionDB, UnknownControlInstanceNamesTheTypeAndReference) {
  // Both attributes are given and Body exists, yet the load fails: the ID decides when it is
  // present, and the name is not tried as a fallback.
  EXPECT_EQ(LoadError(Listing(kControls, R"(<DefinitionType name="X" hasCDefListing="false">
      <ControlInstance id="BEEF" name="Body"/></DefinitionType>)")),
            "Error reading DefinitionType[X].  ControlInstance referenced non-existing Control structure.  ID = BEEF");
  EXPECT_EQ(LoadError(Listing(kControls, R"(<DefinitionType name="Y" hasCDefListing="false">
      <ControlInstance name="Nobody"/></DefinitionType>)")),
            "Error reading DefinitionType[Y].  ControlInstance referenced non-existing Control structure.  Name = "
            "Nobody");
}

TEST(DefinitionDB, MalformedValuesFailTheLoad) {
  const std::string member = R"(<Member name="A" type="int"/>)";
  // The IDs include 100000000, which is one more than 32 bits can hold. Among the arrays, one is
  // counted by a member that comes later, one has no count, and in the nested case N belongs to
  // the control's list, so Inner, standing in the list of Outer, cannot use it. The last entry
  // ends before its elements are closed.
  const std::string cases[] = {
      Listing(R"(<Control name="C" id="0x1A2B"/>)", ""),
      Listing(R"(<Control name="C" id="1A2B "/>)", ""),
      Listing(R"(<Control name="C" id="-1"/>)", ""),
      Listing(R"(<Control name="C" id="100000000"/>)", ""),
      Listing(R"(<Control name="C" id=""/>)", ""),
      Listing(R"(<Control id="1"/>)", ""),
      Listing(R"(<Control name="C" id="1"><Member name="A" type="long"/></Control>)", ""),
      Listing(R"(<Control name="C" id="1"><Member name="A"/></Control>)", ""),
      Listing(R"(<Control name="C" id="1"><Member name="A" type="int"><Link to="Nowhere"/></Member></Control>)", ""),
      Listing(R"(<Control name="C" id="1"><Member name="A" type="int"><Link/></Member></Control>)", ""),
      Listing("", R"(<DefinitionType name="T" hasCDefListing="yes"/>)"),
      Listing("", R"(<DefinitionType name="T"/>)"),
      Listing("", R"(<DefinitionType name="T" hasCDefListing="false"><ControlInstance/></DefinitionType>)"),
      Listing("", R"(<DefinitionType name="T" hasCDefListing="false"><ControlInstance id="xyz"/></DefinitionType>)"),
      Listing(R"(<Control name="C" id="1"><Array name="Arr" elementcount="Later">)" + member +
                  R"(</Array><Member name="Later" type="int"/></Control>)",
              ""),
      Listing(
          R"(<Control name="C" id="1"><Member name="N" type="int"/><Array name="Arr">)" + member + "</Array></Control>",
          ""),
      Listing(R"(<Control name="C" id="1"><Member name="N" type="int"/><Array name="Outer" elementcount="N">)"
              R"(<Array name="Inner" elementcount="N"/></Array></Control>)",
              ""),
      "<MyrelExplorerDefinitionListing><ControlStructures>",
  };
  for (const auto& xml : cases) {
    EXPECT_THROW(Load(xml), FormatError) << xml;
  }
  // The indexes depend on the order of the table above: 14 is the array counted by Later, and 0 is
  // the ID with the 0x prefix. A new entry placed before them would shift them.
  EXPECT_NE(LoadError(cases[14]).find("Array \"Arr\""), std::string::npos) << LoadError(cases[14]);
  EXPECT_NE(LoadError(cases[0]).find("test.xml: offset "), std::string::npos) << LoadError(cases[0]);
}

TEST(DefinitionDB, DeeplyNestedArraysAreRefused) {
  std::string nested;
  // Running from 0 to 100 inclusive opens 101 arrays, one more than allowed. Each level brings its
  // own N, since a count must come from the same list; without it the load would fail for that
  // reason and not for the depth.
  for (int i = 0; i <= DefinitionDB::kMaxArrayDepth; ++i)
    nested += R"(<Member name="N" type="byte"/><Array name="A" elementcount="N">)";
  for (int i = 0; i <= DefinitionDB::kMaxArrayDepth; ++i) nested += "</Array>";
  EXPECT_THROW(Load(Listing(R"(<Control name="C" id="1">)" + nested + "</Control>", "")), FormatError);
}

TEST(DefinitionDB, OtherDocumentElementGivesAnEmptyDatabase) {
  // The root has another name, so the control inside it is ignored and the load still succeeds.
  const auto db =
      Load("<SomethingElse><ControlStructures><Control name=\"C\" id=\"1\"/></ControlStructures></SomethingElse>");
  EXPECT_TRUE(db->Controls().empty());
  EXPECT_EQ(db->GetControl(1u), nullptr);
}

TEST(DefinitionDB, OnlyTheFirstSectionOfEachKindCounts) {
  const auto db = Load(
      "<MyrelExplorerDefinitionListing><ControlStructures><Control name=\"A\" id=\"1\"/></ControlStructures>"
      "<ControlStructures><Control name=\"B\" id=\"2\"/></ControlStructures></MyrelExplorerDefinitionListing>");
  ASSERT_EQ(db->Controls().size(), 1u);
  EXPECT_EQ(db->Controls()[0]->Name(), "A");
}

TEST(DefinitionDB, LoadsFromAFileAndReportsAMissingOne) {
  Testing::TempDir dir;
  {
    // The stream lives in a block of its own so that it is flushed and closed before the database
    // opens the file.
    std::ofstream out(dir / "defs.xml");
    out << Listing(kControls, kTypes);
  }
  DefinitionDB db(dir / "defs.xml");
  EXPECT_NE(db.GetDefinition("MARKER"), nullptr);
  db.Dispose();
  EXPECT_TRUE(db.Controls().empty());
  EXPECT_EQ(db.GetDefinition("MARKER"), nullptr);
  EXPECT_THROW(DefinitionDB(dir / "missing.xml"), std::system_error);
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
