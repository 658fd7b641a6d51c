/*
 * Checks decoding, encoding, copying and printing of records against byte strings put together by
 * hand. One helper builds the schema and another the matching record; a typical test reads the
 * record, changes a member or an entry, writes it and compares bytes. The two helpers have to
 * change together, and the offsets and sizes worked out in the tests rest on their layout. Plain
 * byte spans and database entries are covered in the PC and XBox formats, along with what stays
 * unchanged after a failure and where the error points.
 */
#include "myrel/gamebin/DefinitionType.h"

#include <gtest/gtest.h>

#include <variant>

#include "myrel/common/Error.h"
#include "myrel/gamebin/RecordError.h"
#include "testing/ErrorMessage.h"
#include "testing/SchemaBuilder.h"

namespace Myrel::ContentManagement::GameBIN {
namespace {

using Bytes = std::vector<uint8_t>;
using Testing::RecordBytes;
using Testing::SchemaBuilder;

using Testing::MessageOf;

// CREATURE: CDef listing; control 1A2B "Body" {Health int, Name string}; control 33 "Loot"
// {Count byte, Drops[Count] of {Item uint}}.
std::unique_ptr<DefinitionType> Creature(bool cdefs = true) {
  auto type = std::make_unique<DefinitionType>(cdefs, "CREATURE");
  auto body = std::make_unique<Control>(0x1A2B, "Body");
  SchemaBuilder(body->Members()).Add(MemberType::INT, "Health").Add(MemberType::STRING, "Name");
  auto loot = std::make_unique<Control>(0x33000000, "Loot");
  SchemaBuilder lootMembers(loot->Members());
  lootMembers.Add(MemberType::BYTE, "Count");
  lootMembers.Array("Drops", "Count").Add(MemberType::UINT, "Item");
  type->AddControl(std::move(body));
  type->AddControl(std::move(loot));
  return type;
}

RecordBytes CreatureRecord(bool isXBox, uint8_t flag1 = 1, uint8_t flag3 = 0) {
  RecordBytes r;
  // Holds two listing entries, (11, 12, 13) and (21, -1, 23), then Health 250, the name Wolf and
  // two drops. The format changes only the headers, which take 4 bytes on PC and 1 on XBox, so the
  // record has 55 or 49 bytes.
  r.Flags(flag1, 0, flag3).U16(2).U32(11).I32(12).I32(13).U32(21).I32(-1).I32(23);
  r.Header(0x1A2B, isXBox).I32(250).Z("Wolf");
  r.Header(0x33000000, isXBox).U8(2).U32(700).U32(701);
  return r;
}

TEST(DefinitionType, RecordRoundTripsOnBothVariants) {
  for (const bool isXBox : {false, true}) {
    auto type = Creature();
    const Bytes record = CreatureRecord(isXBox);
    EXPECT_EQ(type->ReadIn(record, isXBox), static_cast<int32_t>(record.size()));
    EXPECT_TRUE(type->Bool1());
    EXPECT_FALSE(type->Bool2());
    ASSERT_EQ(type->CDefs()->Elements().size(), 2u);
    EXPECT_EQ(type->CDefs()->Elements()[1]->GetMemberByName("CDefDataEntry")->ValueText(), "-1");
    EXPECT_EQ(type->Controls()[0]->Members().GetMemberByName("Name")->ValueText(), "Wolf");
    EXPECT_EQ(type->Write(isXBox), record) << (isXBox ? "XBox" : "PC");
  }
}

TEST(DefinitionType, FlagsAreNormalisedAndBytesBeyondTheSchemaDropped) {
  auto type = Creature();
  // Neither 0x02 nor 0xFF is 1, yet both have to read as true and be written back as 1.
  RecordBytes record = CreatureRecord(false, 0x02, 0xFF);
  const size_t schemaLength = record.Data().size();
  record.Bytes({0xDE, 0xAD});
  EXPECT_EQ(type->ReadIn(record.Data(), false), static_cast<int32_t>(schemaLength));
  EXPECT_TRUE(type->Bool1());
  EXPECT_FALSE(type->Bool2());
  EXPECT_TRUE(type->Bool3());
  const Bytes written = type->Write(false);
  ASSERT_EQ(written.size(), schemaLength);
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 3), (Bytes{1, 0, 1}));
}

TEST(DefinitionType, TypeWithoutControlsOrListingIsThreeBytes) {
  DefinitionType type(false, "EMPTY");
  // The 7 reads as true and the two 9s lie beyond the layout. The format passed to Write makes no
  // difference here, as there is no control header to encode.
  const Bytes record = {0, 7, 0, 9, 9};
  EXPECT_EQ(type.ReadIn(record, false), 3);
  EXPECT_EQ(type.Write(true), (Bytes{0, 1, 0}));
  EXPECT_EQ(type.CDefs(), nullptr);
}

TEST(DefinitionType, CDefCountFollowsTheEntriesOnWrite) {
  auto type = Creature();
  type->ReadIn(CreatureRecord(false).Data(), false);
  EXPECT_EQ(type->CDefCount()->ValueText(), "2");
  // Removing an entry does not touch the count member, which is brought up to date in Write. The
  // count in the bytes therefore goes from 2 to 1, and the entry that starts with 21 is the one
  // left.
  type->CDefs()->Elements().erase(type->CDefs()->Elements().begin());
  const Bytes written = type->Write(false);
  const Bytes expected = RecordBytes()
                             .Flags(1, 0, 0)
                             .U16(1)
                             .U32(21)
                             .I32(-1)
                             .I32(23)
                             .Header(0x1A2B, false)
                             .I32(250)
                             .Z("Wolf")
                             .Header(0x33000000, false)
                             .U8(2)
                             .U32(700)
                             .U32(701);
  EXPECT_EQ(written, expected);
}

TEST(DefinitionType, ListingRestrictionsAreAnchoredOnlyInCopies) {
  const auto type = Creature();
  const auto restriction = [](const DefinitionType& t, const char* member) {
    return *t.CDefs()->ElementMembers().GetMemberByName(member)->Link()->Restriction();
  };
  EXPECT_EQ(restriction(*type, "CDefName"), "C.*Def");
  EXPECT_EQ(restriction(*type, "CDefDataEntry"), "C.*Def");
  EXPECT_EQ(restriction(*type, "InheritedEntryID"), "CREATURE");
  // Copying is what adds the ^: the original was built from the plain template and the copy is
  // built from the anchored one.
  const DefinitionType copy(*type);
  EXPECT_EQ(restriction(copy, "CDefName"), "^C.*Def");
  EXPECT_EQ(restriction(copy, "InheritedEntryID"), "^CREATURE");
  const Member& name = *copy.CDefs()->ElementMembers().GetMemberByName("CDefName");
  EXPECT_EQ(name.Type(), MemberType::UINT);
  EXPECT_EQ(name.Link()->To(), LinkDestination::NamesBINEnum);
  EXPECT_EQ(name.Comments(), std::optional<std::string>(""));
  EXPECT_EQ(copy.CDefCount()->Type(), MemberType::USHORT);
  EXPECT_EQ(copy.CDefs()->Comments(), std::nullopt);
}

TEST(DefinitionType, CopyStartsBlank) {
  auto type = Creature();
  // Sets flags 1 and 3 and fills the listing and the members, so that there is something the copy
  // could wrongly take over.
  type->ReadIn(CreatureRecord(false, 1, 1).Data(), false);
  const DefinitionType copy(*type);
  EXPECT_FALSE(copy.Bool1());
  EXPECT_FALSE(copy.Bool3());
  EXPECT_TRUE(copy.CDefs()->Elements().empty());
  EXPECT_EQ(copy.Controls()[0]->Members().GetMemberByName("Health")->ValueText(), "0");
  EXPECT_NE(copy.Controls()[0].get(), type->Controls()[0].get());
}

TEST(DefinitionType, FailuresNameTheControlOrPassListingErrorsOn) {
  auto type = Creature();
  Bytes record = CreatureRecord(false).Data();
  // Leaves two of the four bytes of the last Item, so the failure comes in the second drop, after
  // Body was decoded in full.
  record.resize(record.size() - 2);
  EXPECT_EQ(MessageOf([&] { type->ReadIn(record, false); }), "Control ID=33000000\r\nBuffer underrun reading Item.");
  EXPECT_EQ(type->Controls()[0]->Members().GetMemberByName("Name")->ValueText(), "Wolf")
      << "values decoded before the failure stay";

  // Three flags and one byte of the two-byte count. A failure in the listing lies outside the
  // controls, so the message has no control line in front.
  const Bytes listingCut = {0, 0, 0, 5};
  EXPECT_EQ(MessageOf([&] { type->ReadIn(listingCut, false); }), "Buffer underrun reading CDefCount.");
  const Bytes entryCut = RecordBytes().Flags().U16(1).U32(1).I32(2);
  EXPECT_EQ(MessageOf([&] { type->ReadIn(entryCut, false); }), "Buffer underrun reading InheritedEntryID.");
  const Bytes twoBytes = {1, 1};
  EXPECT_THROW(type->ReadIn(twoBytes, false), Error);
  // The value 9 marks untouched room: the check for three bytes comes before the first write, so
  // the buffer must still hold it.
  uint8_t out[2] = {9, 9};
  EXPECT_THROW(type->Write(out, 2, false), Error);
  EXPECT_EQ(out[0], 9);
}

TEST(DefinitionType, FailuresGiveTheOffsetOfTheFailingItemInTheRecord) {
  const auto offsetOf = [](DefinitionType& type, const Bytes& record, bool isXBox) -> int64_t {
    try {
      type.ReadIn(record, isXBox);
    } catch (const RecordError& e) {
      return e.Offset();
    }
    return -1;
  };
  auto type = Creature();
  Bytes record = CreatureRecord(false).Data();
  record.resize(record.size() - 2);
  // flags 3 + listing 2 + 24, Body 4 + 4 + 5, Loot header 4 and count 1, first item 4
  EXPECT_EQ(offsetOf(*type, record, false), 3 + 26 + 13 + 5 + 4);
  Bytes xbox = CreatureRecord(true).Data();
  // On XBox, Body takes 1 + 4 + 5 = 10 bytes, which puts Loot's header at 39. A header that does
  // not match its control fails at the header's own offset.
  xbox[3 + 26 + 10] = 0x34;  // Loot's header byte
  EXPECT_EQ(offsetOf(*type, xbox, true), 3 + 26 + 10);
  const Bytes entryCut = RecordBytes().Flags().U16(2).U32(1).I32(2).I32(3).U32(4);
  // The second entry has its CDefName, at 17, but nothing after it, so the failing member is
  // CDefDataEntry at 21, which is also the end of the record.
  EXPECT_EQ(offsetOf(*type, entryCut, false), 3 + 2 + 12 + 4);
}

TEST(DefinitionType, RecordLargerThanTheLimitFailsWithTheMemberThatNoLongerFits) {
  DefinitionType type(false, "BIG");
  auto control = std::make_unique<Control>(1, "Texts");
  SchemaBuilder(control->Members()).Add(MemberType::STRING, "First").Add(MemberType::STRING, "Second");
  // First ends at 3 + 4 + 600001 = 600008 bytes and fits within 1048576; Second would need 600001
  // more. Smaller buffers already fail at First, so seeing Second in the message shows that the
  // error comes from the last try with the full room.
  control->Members().GetMemberByName("First")->SetValue(std::string(600000, 'a'));
  control->Members().GetMemberByName("Second")->SetValue(std::string(600000, 'b'));
  type.AddControl(std::move(control));
  EXPECT_EQ(MessageOf([&] { type.Write(false); }), "Control ID=1\r\nBuffer underrun writing Second.");
}

// Records of every size up to the limit are written whole, in both of Write's forms.
TEST(DefinitionType, LargeRecordsUpToTheLimitAreWrittenWhole) {
  // Comes to 3 + 4 + 1 = 8 bytes, so a text of size - 8 letters gives a record of exactly the
  // wanted size.
  const int32_t overhead = 3 + Control::HeaderSize(false) + 1;  // flags, header, the text's zero byte
  // The sizes reach each buffer in turn: 4095 fits the first of 4096, 4097 needs 32768, 40000
  // needs 262144, 300000 needs the full limit, and the last fills that limit to the byte.
  for (const int32_t size : {4095, 4097, 40000, 300000, DefinitionType::kMaxRecordSize}) {
    DefinitionType type(false, "BIG");
    auto control = std::make_unique<Control>(1, "Texts");
    SchemaBuilder(control->Members()).Add(MemberType::STRING, "Text");
    const std::string text(static_cast<size_t>(size - overhead), 'a');
    control->Members().GetMemberByName("Text")->SetValue(text);
    type.AddControl(std::move(control));
    const Bytes record = RecordBytes().Flags().Header(1, false).Z(text);
    EXPECT_EQ(type.Write(false), record) << size;
    Archives::GameBINEntry ent("BIG", "TEXTS", false, Bytes{1, 2, 3}, 3);
    type.Write(ent);
    EXPECT_EQ(ent.Data(), record) << size;
  }
}

TEST(DefinitionType, PrintListsControlsAndTakesTheRecordsValues) {
  auto type = Creature(false);
  const Bytes record =
      RecordBytes().Flags().Header(0x1A2B, false).I32(7).Z("Bat").Header(0x33000000, false).U8(1).U32(5);
  // The empty line at the end comes from the array, whose own text ends with a line break before
  // Print adds another.
  EXPECT_EQ(type->Print(record, false),
            "Control: 1A2B - Body\r\n"
            "     (int)Health: 7\r\n"
            "     (string)Name: Bat\r\n"
            "Control: 33000000 - Loot\r\n"
            "     (byte)Count: 1\r\n"
            "     Array: Drops[1]\r\n"
            "     Element 0\r\n"
            "          (uint)Item: 5\r\n"
            "\r\n");
  EXPECT_EQ(type->Controls()[0]->Members().GetMemberByName("Health")->ValueText(), "7");
}

TEST(DefinitionType, ReadingAgainReplacesEveryValue) {
  auto type = Creature();
  type->ReadIn(CreatureRecord(false).Data(), false);
  // Has no listing entries and no drops, so a leftover from the first record would show in the
  // element lists or in the bytes written.
  const Bytes second = RecordBytes().Flags().U16(0).Header(0x1A2B, false).I32(1).Z("").Header(0x33000000, false).U8(0);
  EXPECT_EQ(type->ReadIn(second, false), static_cast<int32_t>(second.size()));
  EXPECT_TRUE(type->CDefs()->Elements().empty());
  EXPECT_TRUE(std::get<ArrayMember*>(type->Controls()[1]->Members().Item(1))->Elements().empty());
  EXPECT_EQ(type->Write(false), second);
}

// The record forms: ReadIn, Write and Print of a database record use its bytes and its format.
TEST(DefinitionType, DatabaseRecordsAreReadWrittenAndPrintedInTheirOwnFormat) {
  for (const bool isXBox : {false, true}) {
    RecordBytes bytes = CreatureRecord(isXBox, 0x02);
    const Bytes schemaBytes = CreatureRecord(isXBox);  // flags normalised, nothing beyond the schema
    bytes.Bytes({0xDE, 0xAD});
    Archives::GameBINEntry ent("CREATURE", "WOLF", isXBox, bytes.Data(), static_cast<int32_t>(bytes.Data().size()));
    auto type = Creature();
    EXPECT_EQ(type->ReadIn(ent), static_cast<int32_t>(schemaBytes.size()));
    type->Controls()[0]->Members().GetMemberByName("Health")->SetValue("99");
    type->Write(ent);
    Bytes expected = schemaBytes;
    // Health sits at 33 on PC and at 30 on XBox. Both 250 and 99 fit in one byte, so replacing the
    // first of its four bytes is enough.
    expected[3 + 2 + 24 + Control::HeaderSize(isXBox)] = 99;  // Health: flags, listing, Body header
    EXPECT_EQ(ent.Data(), expected) << (isXBox ? "XBox" : "PC");
    EXPECT_TRUE(ent.IsNew());

    // A new type has no values yet, so the text can come only from the entry's bytes.
    auto fresh = Creature();
    EXPECT_EQ(fresh->Print(ent),
              "Control: 1A2B - Body\r\n     (int)Health: 99\r\n     (string)Name: Wolf\r\n"
              "Control: 33000000 - Loot\r\n     (byte)Count: 2\r\n"
              "     Array: Drops[2]\r\n     Element 0\r\n          (uint)Item: 700\r\n"
              "     Element 1\r\n          (uint)Item: 701\r\n\r\n");
  }
}

TEST(DefinitionType, RecordKeepsItsDataWhenWritingFails) {
  const Bytes original = CreatureRecord(false);
  Archives::GameBINEntry ent("CREATURE", "WOLF", false, original, static_cast<int32_t>(original.size()));
  auto type = Creature();
  type->ReadIn(ent);
  // Picks Drops, the second member of Loot, to fill it past what its count can express. Larger
  // buffers do not help with that, so encoding fails at each size and the entry is not touched.
  auto& drops = *std::get<ArrayMember*>(type->Controls()[1]->Members().Item(1));
  while (drops.Elements().size() < 256) drops.Elements().push_back(drops.CreateElement());  // a BYTE count holds 255
  EXPECT_THROW(type->Write(ent), Error);
  EXPECT_EQ(ent.Data(), original);
  EXPECT_FALSE(ent.IsNew());
}

// An edit written back keeps the bytes beyond the schema after the new bytes, however long the
// schema's part has become; a record without such bytes is exactly the schema's part.
TEST(DefinitionType, WriteKeepingTailPutsTheBytesBeyondTheSchemaBackAfterIt) {
  for (const bool isXBox : {false, true}) {
    // With an empty tail the result must be just the schema's part; the other tail ends in a zero
    // byte, which must not be trimmed.
    for (const Bytes& tail : {Bytes{}, Bytes{0xDE, 0xAD, 0x00}}) {
      Bytes original = CreatureRecord(isXBox);
      original.insert(original.end(), tail.begin(), tail.end());
      Archives::GameBINEntry ent("CREATURE", "WOLF", isXBox, original, static_cast<int32_t>(original.size()));
      auto type = Creature();
      const int32_t consumed = type->ReadIn(ent);
      type->Controls()[0]->Members().GetMemberByName("Health")->SetValue("99");
      type->WriteKeepingTail(ent, consumed);
      Bytes expected = original;
      expected[3 + 2 + 24 + Control::HeaderSize(isXBox)] = 99;  // Health: flags, listing, Body header
      EXPECT_EQ(ent.Data(), expected) << isXBox << " tail " << tail.size();

      // A consumed count is valid only for the data it was read from, and the entry now holds new
      // data, so the record is read again.
      const int32_t again = type->ReadIn(ent);
      // Five letters longer than Wolf, so Loot and the tail must end up at offsets five bytes
      // higher.
      type->Controls()[0]->Members().GetMemberByName("Name")->SetValue("Grey wolf");
      type->WriteKeepingTail(ent, again);
      Bytes grown = RecordBytes()
                        .Flags(1, 0, 0)
                        .U16(2)
                        .U32(11)
                        .I32(12)
                        .I32(13)
                        .U32(21)
                        .I32(-1)
                        .I32(23)
                        .Header(0x1A2B, isXBox)
                        .I32(99)
                        .Z("Grey wolf")
                        .Header(0x33000000, isXBox)
                        .U8(2)
                        .U32(700)
                        .U32(701);
      grown.insert(grown.end(), tail.begin(), tail.end());
      EXPECT_EQ(ent.Data(), grown) << isXBox << " tail " << tail.size();
    }
  }
}

TEST(DefinitionType, WriteKeepingTailKeepsTheDataWhenWritingFailsAndRefusesAConsumedCountOutsideIt) {
  Bytes original = CreatureRecord(false);
  original.push_back(0xEE);
  Archives::GameBINEntry ent("CREATURE", "WOLF", false, original, static_cast<int32_t>(original.size()));
  auto type = Creature();
  const int32_t consumed = type->ReadIn(ent);
  // The two counts lie just outside the range from 0 to the length; both ends of that range are
  // allowed.
  EXPECT_THROW(type->WriteKeepingTail(ent, -1), std::out_of_range);
  EXPECT_THROW(type->WriteKeepingTail(ent, ent.Length() + 1), std::out_of_range);
  auto& drops = *std::get<ArrayMember*>(type->Controls()[1]->Members().Item(1));
  while (drops.Elements().size() < 256) drops.Elements().push_back(drops.CreateElement());  // a BYTE count holds 255
  // Encoding fails before the tail is joined on, so the old bytes, the extra 0xEE included, must
  // still be there.
  EXPECT_THROW(type->WriteKeepingTail(ent, consumed), Error);
  EXPECT_EQ(ent.Data(), original);
  EXPECT_FALSE(ent.IsNew());
}

// A record that is too short for the schema fails with where it stopped; the entry is unchanged.
TEST(DefinitionType, ShortDatabaseRecordReportsTheMemberThatDoesNotFit) {
  Bytes bytes = CreatureRecord(true);
  // Cuts the last Item in half, as in the plain PC test. The message has to show the full control
  // ID although an XBox header takes one byte.
  bytes.resize(bytes.size() - 2);
  Archives::GameBINEntry ent("CREATURE", "WOLF", true, bytes, static_cast<int32_t>(bytes.size()));
  auto type = Creature();
  EXPECT_EQ(MessageOf([&] { type->ReadIn(ent); }), "Control ID=33000000\r\nBuffer underrun reading Item.");
  EXPECT_EQ(ent.Data(), bytes);
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
