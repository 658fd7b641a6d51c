/*
 * Tests a member collection against records spelled out value by value, mostly with a small layout
 * of a count, an array and a tail. SchemaBuilder makes the layouts, RecordBytes the expected
 * bytes, and the helpers fetch items by index or encode the whole collection. The index helpers
 * use std::get, so an item of the other kind ends the test with an exception. Decoding, encoding,
 * copying, moving, name lookup and nested arrays are covered.
 */
#include "myrel/gamebin/MemberCollection.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "myrel/gamebin/ArrayMember.h"
#include "myrel/gamebin/RecordError.h"
#include "testing/SchemaBuilder.h"

namespace Myrel::ContentManagement::GameBIN {
namespace {

using Bytes = std::vector<uint8_t>;
using Testing::RecordBytes;
using Testing::SchemaBuilder;

// Count (byte), Items[Count] of {Id (ushort), Name (string)}, Tail (int).
void BuildInventory(MemberCollection& members) {
  SchemaBuilder schema(members);
  schema.Add(MemberType::BYTE, "Count");
  // Array gives a builder for the element, so Id and Name become element members; Tail goes
  // through the outer schema and follows the array.
  schema.Array("Items", "Count").Add(MemberType::USHORT, "Id").Add(MemberType::STRING, "Name");
  schema.Add(MemberType::INT, "Tail");
}

Bytes WriteAll(MemberCollection& members, int32_t room = 256) {
  Bytes out(static_cast<size_t>(room));
  // Cut to the bytes written, so that comparing with a record checks the length as well.
  out.resize(static_cast<size_t>(members.Write(out.data(), room)));
  return out;
}

ArrayMember& ArrayAt(MemberCollection& members, int32_t index) { return *std::get<ArrayMember*>(members.Item(index)); }
Member& MemberAt(MemberCollection& members, int32_t index) { return *std::get<Member*>(members.Item(index)); }

TEST(MemberCollection, DecodesAndEncodesItemsInOrder) {
  MemberCollection members;
  BuildInventory(members);
  // 16 bytes: 1 for Count, 2 + 6 for the first element, 2 + 1 for the one with the empty name and
  // 4 for Tail.
  const Bytes record = RecordBytes().U8(2).U16(7).Z("sword").U16(9).Z("").I32(-5);
  ASSERT_EQ(members.ReadIn(record.data(), static_cast<int32_t>(record.size())), static_cast<int32_t>(record.size()));
  ArrayMember& items = ArrayAt(members, 1);
  ASSERT_EQ(items.Elements().size(), 2u);
  EXPECT_EQ(items.Elements()[0]->GetMemberByName("Name")->ValueText(), "sword");
  EXPECT_EQ(items.Elements()[1]->GetMemberByName("Id")->ValueText(), "9");
  EXPECT_EQ(MemberAt(members, 2).ValueText(), "-5");
  EXPECT_EQ(WriteAll(members), record);
}

// The cursor forms start where the cursor stands, leave it behind the items, and count a
// failure's offset from where they started.
TEST(MemberCollection, CursorFormsWorkFromWhereTheCursorStands) {
  MemberCollection members;
  BuildInventory(members);
  const Bytes first = RecordBytes().U8(1).U16(7).Z("sword").I32(-5);
  const Bytes second = RecordBytes().U8(0).I32(3);
  // Two leading bytes belong to no item, so a read that began at the buffer's start would take
  // 0xAA as Count.
  Bytes bytes = {0xAA, 0xBB};
  bytes.insert(bytes.end(), first.begin(), first.end());
  bytes.insert(bytes.end(), second.begin(), second.end());
  ByteReader in(bytes, "fixture");
  in.Skip(2);
  members.ReadIn(in);
  // The first record has 1 + 2 + 6 + 4 = 13 bytes, which leaves the cursor at 15, right where the
  // second begins.
  EXPECT_EQ(in.Position(), 2 + first.size());
  EXPECT_EQ(ArrayAt(members, 1).Elements()[0]->GetMemberByName("Name")->ValueText(), "sword");

  ByteWriter out;
  out.WriteU8(0xAA);
  members.Write(out);
  // The byte written beforehand stays in front, so the comparison begins after it.
  EXPECT_EQ(Bytes(out.Data().begin() + 1, out.Data().end()), first);

  // The second record is read into the same collection; its count of 0 must remove the element
  // left by the first read.
  members.ReadIn(in);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_TRUE(ArrayAt(members, 1).Elements().empty());

  const Bytes cut = RecordBytes().U8(0xAA).U8(1).U16(7);  // the first Name has no zero byte
  ByteReader cutIn(cut, "fixture");
  cutIn.Skip(1);
  try {
    members.ReadIn(cutIn);
    FAIL() << "no error";
  } catch (const RecordError& e) {
    EXPECT_STREQ(e.what(), "Buffer underrun reading Name.");
    // Counted from where the read began: the skipped 0xAA is left out, so the result is 3 and not
    // 4.
    EXPECT_EQ(e.Offset(), 1 + 2) << "the array after Count, the Name after Id";
  }
}

TEST(MemberCollection, WriteSetsTheCountFromTheElementsFirst) {
  MemberCollection members;
  BuildInventory(members);
  // A deliberately wrong count. The two elements added below must replace the 9 with 2, both in
  // the bytes and in the member itself.
  MemberAt(members, 0).SetValue("9");
  ArrayMember& items = ArrayAt(members, 1);
  items.Elements().push_back(items.CreateElement());
  items.Elements().push_back(items.CreateElement());
  items.Elements()[1]->GetMemberByName("Name")->SetValue("bow");
  EXPECT_EQ(WriteAll(members), (RecordBytes().U8(2).U16(0).Z("").U16(0).Z("bow").I32(0).Data()));
  EXPECT_EQ(MemberAt(members, 0).ValueText(), "2");
}

TEST(MemberCollection, CountThatNoLongerFitsItsKindStopsTheWrite) {
  MemberCollection members;
  BuildInventory(members);
  ArrayMember& items = ArrayAt(members, 1);
  // 256 is the first count beyond a byte's 255. The items would take 1 + 256 * 3 + 4 = 773 bytes,
  // so the 4096 bytes of room cannot be what stops the write.
  for (int i = 0; i < 256; ++i) items.Elements().push_back(items.CreateElement());
  Bytes out(4096);
  EXPECT_THROW(members.Write(out.data(), 4096), Error) << "a byte count member refuses 256";
}

TEST(MemberCollection, CopyCountsThroughTheCopiedMember) {
  MemberCollection source;
  BuildInventory(source);
  const MemberCollection copy(source);
  MemberCollection& target = const_cast<MemberCollection&>(copy);
  ArrayMember& copied = ArrayAt(target, 1);
  // Addresses are compared because both count members have the same name and value.
  EXPECT_EQ(&copied.CountMember(), &MemberAt(target, 0));
  EXPECT_NE(&copied.CountMember(), &MemberAt(source, 0));

  // The source now says 3 while the record says 1. An array still counting through the source
  // would look for three elements and not end with one.
  MemberAt(source, 0).SetValue("3");
  const Bytes record = RecordBytes().U8(1).U16(4).Z("x").I32(1);
  EXPECT_EQ(target.ReadIn(record.data(), static_cast<int32_t>(record.size())), static_cast<int32_t>(record.size()));
  EXPECT_EQ(copied.Elements().size(), 1u);
  EXPECT_EQ(MemberAt(source, 0).ValueText(), "3") << "the source's count is untouched";
}

TEST(MemberCollection, CopyHasBlankValuesAndNoElements) {
  MemberCollection source;
  BuildInventory(source);
  // The source is filled with values other than blank, so the zeros in the copy show that values
  // were left behind.
  const Bytes record = RecordBytes().U8(1).U16(4).Z("x").I32(77);
  source.ReadIn(record.data(), static_cast<int32_t>(record.size()));
  MemberCollection copy(source);
  EXPECT_EQ(MemberAt(copy, 0).ValueText(), "0");
  EXPECT_EQ(MemberAt(copy, 2).ValueText(), "0");
  EXPECT_TRUE(ArrayAt(copy, 1).Elements().empty());
  // The element's layout is copied even though the elements are not.
  EXPECT_EQ(ArrayAt(copy, 1).ElementMembers().Count(), 2);
}

// A copy takes members and arrays after its copied items; moving it keeps every item in place.
TEST(MemberCollection, CopyGrowsAfterItsCopiedItemsAndMovesWhole) {
  MemberCollection source;
  BuildInventory(source);
  MemberCollection copy(source);
  // Taken before the copy grows and is moved, since the member must stay at this address through
  // both.
  const Member* count = &MemberAt(copy, 0);
  copy.AddMember(std::make_unique<Member>(MemberType::BYTE, "More", std::nullopt, nullptr));
  // A second builder on the same collection appends to it: More is item 3 and Extra item 4.
  SchemaBuilder(copy).Array("Extra", "More").Add(MemberType::BYTE, "V");
  MemberCollection moved(std::move(copy));
  ASSERT_EQ(moved.Count(), 5);
  EXPECT_EQ(&MemberAt(moved, 0), count);
  // The array was tied to More while both were in `copy`; the move must leave that tie intact.
  EXPECT_EQ(&ArrayAt(moved, 4).CountMember(), &MemberAt(moved, 3));
  const Bytes record = RecordBytes().U8(1).U16(4).Z("x").I32(7).U8(2).Bytes({5, 6});
  EXPECT_EQ(moved.ReadIn(record.data(), static_cast<int32_t>(record.size())), static_cast<int32_t>(record.size()));
  EXPECT_EQ(ArrayAt(moved, 4).Elements().size(), 2u);
  EXPECT_EQ(WriteAll(moved), record);
}

TEST(MemberCollection, GetMemberByNameSkipsArraysAndTakesTheFirstMatch) {
  MemberCollection members;
  SchemaBuilder schema(members);
  schema.Add(MemberType::BYTE, "N");
  // The array stands before both members of the same name, so a lookup that considered arrays
  // would meet it first. Of the members, the INT comes before the SHORT.
  schema.Array("Twin", "N");
  schema.Add(MemberType::INT, "Twin").Add(MemberType::SHORT, "Twin");
  Member* found = members.GetMemberByName("Twin");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Type(), MemberType::INT);
  // Lookup is case-sensitive.
  EXPECT_EQ(members.GetMemberByName("twin"), nullptr);
  // Four items take indexes 0 to 3, so 4 is the first one outside.
  EXPECT_THROW(members.Item(4), std::out_of_range);
}

TEST(MemberCollection, NestedArraysCountThroughTheirOwnElement) {
  MemberCollection members;
  SchemaBuilder schema(members);
  schema.Add(MemberType::BYTE, "Rows");
  // Each Array call moves the chain one level down: Cells and Row belong to an element of Grid,
  // and V to an element of Row.
  schema.Array("Grid", "Rows").Add(MemberType::BYTE, "Cells").Array("Row", "Cells").Add(MemberType::BYTE, "V");
  // Two rows: one cell (10), then three cells (20, 21, 22). Each row carries its own count in
  // front.
  const Bytes record = RecordBytes().Bytes({2, 1, 10, 3, 20, 21, 22});
  EXPECT_EQ(members.ReadIn(record.data(), 7), 7);
  ArrayMember& grid = ArrayAt(members, 1);
  ASSERT_EQ(grid.Elements().size(), 2u);
  ArrayMember& second = ArrayAt(*grid.Elements()[1], 1);
  EXPECT_EQ(second.Elements().size(), 3u);
  // Dropping 22 must turn the second row's count from 3 to 2, while the outer count stays 2.
  second.Elements().pop_back();
  EXPECT_EQ(WriteAll(members), (Bytes{2, 1, 10, 2, 20, 21})) << "the inner count follows its elements";
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
