/*
 * Exercises arrays whose length lives in another member: decoding, count limits, count updates,
 * listing and copying. Most tests start from a fixture whose element is a SHORT and a BYTE, so one
 * element takes 3 bytes and two take 6. Several tests add an element before a read, to tell a read
 * that replaced the elements from one that failed before touching them.
 */
#include "myrel/gamebin/ArrayMember.h"

#include <gtest/gtest.h>

#include "myrel/common/Error.h"
#include "testing/ErrorMessage.h"
#include "testing/SchemaBuilder.h"

namespace Myrel::ContentManagement::GameBIN {
namespace {

using Bytes = std::vector<uint8_t>;
using Testing::RecordBytes;
using Testing::SchemaBuilder;

using Testing::MessageOf;

// Owns the collection and keeps plain pointers to its count member and its array, which stay
// usable only while the collection lives.
struct Fixture {
  MemberCollection members;
  Member* count;
  ArrayMember* items;

  explicit Fixture(MemberType countType) {
    SchemaBuilder schema(members);
    schema.Add(countType, "Count");
    schema.Array("Items", "Count").Add(MemberType::SHORT, "A").Add(MemberType::BYTE, "B");
    count = members.GetMemberByName("Count");
    // Index 1 is the array because the count member was added first, at index 0.
    items = std::get<ArrayMember*>(members.Item(1));
  }
};

TEST(ArrayMember, CountZeroConsumesNothing) {
  Fixture f(MemberType::INT);
  f.items->Elements().push_back(f.items->CreateElement());
  const uint8_t none = 0;
  EXPECT_EQ(f.items->ReadIn(&none, 0), 0);
  EXPECT_TRUE(f.items->Elements().empty()) << "reading replaces the elements";
}

TEST(ArrayMember, CountBeyondTheBytesEndsWithTheFirstMissingMember) {
  Fixture f(MemberType::UINT);
  f.count->SetValue("4000000000");
  // Five bytes hold one whole element (2 + 1) and the SHORT of a second, so decoding stops at B of
  // the second element despite a count of 4000000000.
  const Bytes bytes = RecordBytes().U16(1).U8(2).U16(3);
  EXPECT_EQ(MessageOf([&] { f.items->ReadIn(bytes.data(), static_cast<int32_t>(bytes.size())); }),
            "Buffer underrun reading B.");
  EXPECT_EQ(f.items->Elements().size(), 1u) << "the element decoded before the failure stays";
}

TEST(ArrayMember, CountThatIsNotAWholeNumberFailsBeforeDecoding) {
  for (const char* held : {"-1", "2.5", "NaN"}) {
    // "-1" needs a signed integer kind to be held at all, while "2.5" and "NaN" need a real one.
    // All three then fail when the count is parsed as a whole number.
    Fixture f(held[0] == '-' ? MemberType::INT : MemberType::FLOAT);
    f.items->Elements().push_back(f.items->CreateElement());
    f.count->SetValue(held);
    const Bytes bytes(16, 0);
    EXPECT_THROW(f.items->ReadIn(bytes.data(), 16), Error) << held;
    EXPECT_EQ(f.items->Elements().size(), 1u) << "previous elements stay for " << held;
  }
  Fixture real(MemberType::FLOAT);
  real.count->SetValue("2");
  // Two elements of 3 bytes each use up exactly these 6 bytes.
  const Bytes bytes(6, 0);
  EXPECT_EQ(real.items->ReadIn(bytes.data(), 6), 6) << "a real count that is whole counts";
}

TEST(ArrayMember, EmptyTemplateTakesAtMostAMillionElements) {
  MemberCollection members;
  SchemaBuilder schema(members);
  schema.Add(MemberType::UINT, "Count");
  schema.Array("Nothing", "Count");
  auto& nothing = *std::get<ArrayMember*>(members.Item(1));
  members.GetMemberByName("Count")->SetValue("1000000");
  // A null buffer of length 0 is enough, since elements without members read no bytes.
  EXPECT_EQ(nothing.ReadIn(nullptr, 0), 0);
  EXPECT_EQ(nothing.Elements().size(), 1000000u);
  members.GetMemberByName("Count")->SetValue("1000001");
  EXPECT_THROW(nothing.ReadIn(nullptr, 0), Error);
  // The limit is checked before the old elements are cleared, so the million from the first read
  // are still there.
  EXPECT_EQ(nothing.Elements().size(), 1000000u);
}

TEST(ArrayMember, UpdateCountUsesTheCountMembersKind) {
  Fixture f(MemberType::BYTE);
  // 255 is the largest BYTE value; the 256th element added below no longer fits, and the failed
  // update leaves "255" in place.
  for (int i = 0; i < 255; ++i) f.items->Elements().push_back(f.items->CreateElement());
  f.items->UpdateCount();
  EXPECT_EQ(f.count->ValueText(), "255");
  f.items->Elements().push_back(f.items->CreateElement());
  EXPECT_THROW(f.items->UpdateCount(), Error);
  EXPECT_EQ(f.count->ValueText(), "255");
}

// Every kind of count member takes the number of elements and gives it back to the decoding.
TEST(ArrayMember, CountMembersOfEveryKindCount) {
  for (const MemberType kind :
       {MemberType::INT, MemberType::UINT, MemberType::SHORT, MemberType::USHORT, MemberType::CHAR, MemberType::BYTE,
        MemberType::STRING, MemberType::FLOAT, MemberType::DOUBLE}) {
    Fixture f(kind);
    for (int i = 0; i < 2; ++i) f.items->Elements().push_back(f.items->CreateElement());
    f.items->UpdateCount();
    EXPECT_EQ(f.count->ValueText(), "2") << MemberTypeName(kind);
    // The same two-element record is decoded for each kind, which shows that the value stored by
    // UpdateCount can be read back as a count, even from text or a real.
    const Bytes bytes = RecordBytes().U16(1).U8(2).U16(3).U8(4);
    EXPECT_EQ(f.items->ReadIn(bytes.data(), static_cast<int32_t>(bytes.size())), 6) << MemberTypeName(kind);
    EXPECT_EQ(f.items->Elements().size(), 2u) << MemberTypeName(kind);
  }
}

TEST(ArrayMember, CountOutsideTheCountMembersRangeFailsWithItsParsingMessage) {
  Fixture f(MemberType::CHAR);
  // 128 is one more than a CHAR holds, so the count takes the text path and its parsing error
  // reaches the caller unchanged.
  for (int i = 0; i < 128; ++i) f.items->Elements().push_back(f.items->CreateElement());
  EXPECT_EQ(MessageOf([&] { f.items->UpdateCount(); }),
            "\"128\" is not a valid char value: outside the range -128 to 127.");
  EXPECT_EQ(f.count->ValueText(), "0");
}

TEST(ArrayMember, ElementCountIsTheCountMembersName) {
  Fixture f(MemberType::INT);
  EXPECT_EQ(f.items->ElementCount(), "Count");
}

TEST(ArrayMember, ToStringListsElementsWithIndents) {
  Fixture f(MemberType::INT);
  f.count->SetValue("2");
  const Bytes bytes = RecordBytes().U16(5).U8(6).U16(7).U8(8);
  f.items->ReadIn(bytes.data(), 6);
  EXPECT_EQ(f.items->ToString(),
            "Array: Items[2]\r\n"
            "     Element 0\r\n"
            "          (short)A: 5\r\n"
            "          (byte)B: 6\r\n"
            "     Element 1\r\n"
            "          (short)A: 7\r\n"
            "          (byte)B: 8\r\n");
}

TEST(ArrayMember, CopyIntoACollectionWithoutTheCountMemberFails) {
  Fixture f(MemberType::INT);
  MemberCollection elsewhere;
  // The target collection is empty, so the lookup of "Count" finds nothing and the constructor
  // throws.
  EXPECT_THROW(ArrayMember(*f.items, elsewhere), Error);
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
