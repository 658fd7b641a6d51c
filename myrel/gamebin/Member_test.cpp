/*
 * Pins down how a member reads, writes, parses and shows its value for each kind, along with the
 * name lookups for kinds and link destinations. Most tests build a member through one helper, give
 * it bytes or text, and compare its text or the bytes it writes. A recurring rule is that a
 * refused read or assignment leaves the old value in place, so several tests set a known value
 * before provoking the failure.
 */
#include "myrel/gamebin/Member.h"

#include <gtest/gtest.h>

#include "testing/ErrorMessage.h"

#include <cmath>
#include <limits>
#include <locale>
#include <stdexcept>
#include <vector>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::GameBIN {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds a member with no comments and no link; the default name "Value" is the one that shows up
// in error messages.
Member Make(MemberType type, std::string name = "Value") {
  return Member(type, std::move(name), std::nullopt, nullptr);
}

// Gives Write exactly Size() bytes of room, so each use also checks that the announced size is
// enough and is the count returned.
Bytes Written(const Member& member) {
  Bytes out(static_cast<size_t>(member.Size()));
  EXPECT_EQ(member.Write(out.data(), static_cast<int32_t>(out.size())), member.Size());
  return out;
}

using Testing::MessageOf;

// A blank STRING still takes one byte, its terminating zero. The kind is checked as well as the
// bytes, since a zero held as the wrong alternative could write the same bytes.
TEST(Member, NewMembersWriteBlankValues) {
  const struct {
    MemberType type;
    Bytes bytes;
  } cases[] = {
      {MemberType::INT, {0, 0, 0, 0}}, {MemberType::UINT, {0, 0, 0, 0}},  {MemberType::SHORT, {0, 0}},
      {MemberType::USHORT, {0, 0}},    {MemberType::CHAR, {0}},           {MemberType::BYTE, {0}},
      {MemberType::STRING, {0}},       {MemberType::FLOAT, {0, 0, 0, 0}}, {MemberType::DOUBLE, Bytes(8, 0)},
  };
  for (const auto& c : cases) {
    const Member member = Make(c.type);
    EXPECT_EQ(Written(member), c.bytes) << MemberTypeName(c.type);
    EXPECT_EQ(KindOf(member.Value()), c.type);
  }
}

// The bytes differ within most values so that a wrong byte order shows: 34 12 must read as 0x1234,
// which is 4660, and 00 5E D0 B2 as 0xB2D05E00, which is 3000000000. The negative cases check sign
// extension, FE FF FF FF being -2.
TEST(Member, DecodesEachKindLittleEndianAndWritesItBack) {
  const struct {
    MemberType type;
    Bytes bytes;
    std::string text;
  } cases[] = {
      {MemberType::INT, {0xFE, 0xFF, 0xFF, 0xFF}, "-2"},
      {MemberType::UINT, {0x00, 0x5E, 0xD0, 0xB2}, "3000000000"},
      {MemberType::SHORT, {0x00, 0x80}, "-32768"},
      {MemberType::USHORT, {0x34, 0x12}, "4660"},
      {MemberType::CHAR, {0xFF}, "-1"},
      {MemberType::BYTE, {0xC8}, "200"},
      {MemberType::FLOAT, {0x00, 0x00, 0xC0, 0x3F}, "1.5"},
      {MemberType::DOUBLE, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, "1.5"},
      {MemberType::STRING, {'A', 'B', 'C', 0}, "ABC"},
  };
  for (const auto& c : cases) {
    Member member = Make(c.type);
    EXPECT_EQ(member.ReadIn(c.bytes.data(), static_cast<int32_t>(c.bytes.size())),
              static_cast<int32_t>(c.bytes.size()));
    EXPECT_EQ(member.ValueText(), c.text) << MemberTypeName(c.type);
    EXPECT_EQ(Written(member), c.bytes) << MemberTypeName(c.type);
  }
}

// The size counts the terminating zero, so "abc" needs 4 bytes. With 3 bytes, reading finds no
// terminator and writing has no room for one; both must fail with the member's name in the
// message.
TEST(Member, StringSizeAndRoom) {
  Member text = Make(MemberType::STRING, "Title");
  text.SetValue("abc");
  EXPECT_EQ(text.Size(), 4);
  EXPECT_EQ(Written(text), (Bytes{'a', 'b', 'c', 0}));

  const Bytes four = {'x', 'y', 'z', 0};
  Member reader = Make(MemberType::STRING, "Title");
  EXPECT_EQ(reader.ReadIn(four.data(), 4), 4);
  EXPECT_EQ(std::get<std::string>(reader.Value()), "xyz");
  reader.SetValue("kept");
  EXPECT_EQ(MessageOf([&] { reader.ReadIn(four.data(), 3); }), "Buffer underrun reading Title.");
  EXPECT_EQ(std::get<std::string>(reader.Value()), "kept") << "a failed read leaves the value";

  uint8_t three[3];
  EXPECT_EQ(MessageOf([&] { text.Write(three, 3); }), "Buffer underrun writing Title.");
}

// A zero character would end the text early in the record, and "a\0b" would come back as "a". The
// explicit length 3 is needed because a string built from the literal alone would stop at the
// zero.
TEST(Member, TextWithAZeroCharacterIsRefused) {
  Member member = Make(MemberType::STRING, "Title");
  member.SetValue("kept");
  EXPECT_EQ(MessageOf([&] { member.SetValue(std::string("a\0b", 3)); }),
            "Text for member Title cannot contain a zero character.");
  EXPECT_EQ(member.ValueText(), "kept");
}

// The room needed for a read must be judged by the incoming bytes, not by the size of the value
// held before: 3 bytes are enough for "hi" although the old text is far longer.
TEST(Member, ShortTextReplacesLongOneWhenOnlyItFits) {
  Member member = Make(MemberType::STRING);
  member.SetValue("a much longer text than the record holds");
  const Bytes bytes = {'h', 'i', 0};
  EXPECT_EQ(member.ReadIn(bytes.data(), 3), 3);
  EXPECT_EQ(member.ValueText(), "hi");
  EXPECT_EQ(member.Size(), 3);
}

// The record holds one byte per character, while the text in memory is UTF-8. Here the three
// characters take 6 bytes in memory, yet the size must be 4: three record bytes and the zero.
TEST(Member, StringIsEightBitTextInBothDirections) {
  const Bytes bytes = {'c', 0xE9, 0x80, 0};  // "cé€" in Windows-1252
  Member member = Make(MemberType::STRING);
  EXPECT_EQ(member.ReadIn(bytes.data(), 4), 4);
  EXPECT_EQ(member.ValueText(), "c\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(member.Size(), 4);
  EXPECT_EQ(Written(member), bytes);
}

// One byte short of the 8 a DOUBLE needs is a failure, not a partial transfer. The buffer is
// filled with nines so that an early write would show.
TEST(Member, FixedWidthUnderrunNamesTheMemberAndKeepsTheValue) {
  Member member = Make(MemberType::DOUBLE, "Speed");
  member.SetValue("2.5");
  const Bytes seven(7, 0x11);
  EXPECT_EQ(MessageOf([&] { member.ReadIn(seven.data(), 7); }), "Buffer underrun reading Speed.");
  EXPECT_EQ(member.ValueText(), "2.5");
  uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(MessageOf([&] { member.Write(out, 7); }), "Buffer underrun writing Speed.");
  EXPECT_EQ(out[0], 9) << "nothing written";
  // A negative count must act as no room at all rather than turn into a huge unsigned size.
  EXPECT_EQ(MessageOf([&] { member.ReadIn(seven.data(), -1); }), "Buffer underrun reading Speed.");
}

// Offset 1 leaves exactly the 4 bytes a UINT needs, and offset 2 leaves 3, an underrun. An offset
// outside the 5 bytes, such as 6 or -1, is a different failure with the standard exception type.
TEST(Member, ArrayFormReadsFromOffsetToTheEnd) {
  const Bytes bytes = {0xAA, 0x01, 0x02, 0x03, 0x04};
  Member member = Make(MemberType::UINT);
  EXPECT_EQ(member.ReadIn(bytes, 1), 4);
  EXPECT_EQ(std::get<uint32_t>(member.Value()), 0x04030201u);
  EXPECT_EQ(MessageOf([&] { member.ReadIn(bytes, 2); }), "Buffer underrun reading Value.");
  EXPECT_THROW(member.ReadIn(bytes, 6), std::out_of_range);
  EXPECT_THROW(member.ReadIn(bytes, -1), std::out_of_range);
}

// Whatever NaN bits a FLOAT was given, the record gets four FF bytes. Both a NaN read from a
// record and a negated one set by code are tried.
TEST(Member, FloatNaNIsWrittenAsAllOnes) {
  const Bytes quietNaN = {0x00, 0x00, 0xC0, 0x7F};
  Member member = Make(MemberType::FLOAT);
  member.ReadIn(quietNaN.data(), 4);
  EXPECT_EQ(member.ValueText(), "NaN");
  EXPECT_EQ(Written(member), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  member.SetValue(-std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(Written(member), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

// Unlike FLOAT, a DOUBLE must write back the very NaN bits it read, although its text is just
// "NaN".
TEST(Member, DoubleNaNPayloadIsKept) {
  const Bytes payload = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xF8, 0x7F};
  Member member = Make(MemberType::DOUBLE);
  member.ReadIn(payload.data(), 8);
  EXPECT_EQ(member.ValueText(), "NaN");
  EXPECT_EQ(Written(member), payload);
}

// Runs text through the parser and back to text. The accepted cases sit on the limits of each kind
// and on the optional forms: signs, blanks, separators, exponents and the special words.
TEST(Member, TextIsParsedByTheKind) {
  const struct {
    MemberType type;
    const char* text;
    const char* shown;
  } accepted[] = {
      {MemberType::CHAR, "-1", "-1"},
      {MemberType::CHAR, " +127 ", "127"},
      {MemberType::BYTE, "255", "255"},
      {MemberType::SHORT, "-32768", "-32768"},
      {MemberType::USHORT, "65535", "65535"},
      {MemberType::INT, "-2147483648", "-2147483648"},
      {MemberType::UINT, "4294967295", "4294967295"},
      {MemberType::UINT, "-0", "0"},
      {MemberType::FLOAT, "1,000.25", "1000.25"},
      {MemberType::FLOAT, "-.5", "-0.5"},
      {MemberType::DOUBLE, "1e15", "1E+15"},
      {MemberType::DOUBLE, "1.5E-05", "1.5E-05"},
      {MemberType::DOUBLE, "0.0001", "0.0001"},
      {MemberType::DOUBLE, " nan ", "NaN"},
      {MemberType::DOUBLE, "Infinity", "Infinity"},
      {MemberType::FLOAT, "-Infinity", "-Infinity"},
      {MemberType::FLOAT, "1e-50", "0"},
      {MemberType::STRING, " as is ", " as is "},
  };
  // The shown text may differ from the input: "1,000.25" loses its separator, "1e15" becomes
  // "1E+15", and "1e-50" is too small for a FLOAT and becomes 0. Only STRING keeps its blanks.
  for (const auto& c : accepted) {
    Member member = Make(c.type);
    ASSERT_NO_THROW(member.SetValue(c.text)) << MemberTypeName(c.type) << " " << c.text;
    EXPECT_EQ(member.ValueText(), c.shown) << MemberTypeName(c.type) << " " << c.text;
  }

  const struct {
    MemberType type;
    const char* text;
  } refused[] = {
      {MemberType::CHAR, "200"},       {MemberType::CHAR, "-129"},       {MemberType::BYTE, "-1"},
      {MemberType::BYTE, "256"},       {MemberType::SHORT, "32768"},     {MemberType::USHORT, "65536"},
      {MemberType::INT, "2147483648"}, {MemberType::UINT, "4294967296"}, {MemberType::UINT, "-1"},
      {MemberType::INT, "1.0"},        {MemberType::INT, "1,000"},       {MemberType::INT, ""},
      {MemberType::INT, "+-1"},        {MemberType::INT, "0x10"},        {MemberType::INT, "99999999999999999999"},
      {MemberType::FLOAT, "1e39"},     {MemberType::DOUBLE, "1e400"},    {MemberType::DOUBLE, "1.5.5"},
      {MemberType::DOUBLE, "e5"},      {MemberType::DOUBLE, "1e"},       {MemberType::DOUBLE, ""},
  };
  for (const auto& c : refused) {
    Member member = Make(c.type);
    // 7 is valid for each kind in the table and is shown the same way by all of them, so one
    // expected text serves every case.
    member.SetValue("7");
    EXPECT_THROW(member.SetValue(c.text), Error) << MemberTypeName(c.type) << " " << c.text;
    EXPECT_EQ(member.ValueText(), "7") << "old value kept after " << c.text;
  }
}

// A typed number is never converted, even when it would fit: the INT member refuses 5 as uint32_t,
// int16_t or double. Text is the route that converts, so "5" is accepted.
TEST(Member, NumbersMustBeExactlyOfTheKind) {
  Member member = Make(MemberType::INT, "Health");
  member.SetValue(int32_t{12});
  EXPECT_THROW(member.SetValue(uint32_t{5}), Error);
  EXPECT_THROW(member.SetValue(int16_t{5}), Error);
  EXPECT_THROW(member.SetValue(5.0), Error);
  EXPECT_EQ(std::get<int32_t>(member.Value()), 12);
  member.SetValue("5");
  EXPECT_EQ(std::get<int32_t>(member.Value()), 5);

  Member text = Make(MemberType::STRING);
  EXPECT_THROW(text.SetValue(int32_t{1}), Error);
  text.SetValue(MemberValue(std::string("held as text")));
  EXPECT_EQ(text.ValueText(), "held as text");

  Member byte = Make(MemberType::BYTE);
  byte.SetValue(uint8_t{250});
  EXPECT_EQ(Written(byte), (Bytes{250}));
}

TEST(Member, RealTextUsesTheGeneralFormatWithSevenOrFifteenDigits) {
  const struct {
    MemberType type;
    double value;
    const char* text;
  } cases[] = {
      {MemberType::FLOAT, 0.1, "0.1"},
      {MemberType::FLOAT, 1.0 / 3.0, "0.3333333"},
      {MemberType::FLOAT, 1234567.0, "1234567"},
      {MemberType::FLOAT, 16777216.0, "1.677722E+07"},
      {MemberType::FLOAT, 123456789.0, "1.234568E+08"},
      {MemberType::FLOAT, 0.00001, "1E-05"},
      {MemberType::FLOAT, -0.0, "-0"},
      {MemberType::DOUBLE, 0.1, "0.1"},
      {MemberType::DOUBLE, 1.0 / 3.0, "0.333333333333333"},
      {MemberType::DOUBLE, 1e15, "1E+15"},
      {MemberType::DOUBLE, 999999999999999.0, "999999999999999"},
      {MemberType::DOUBLE, 0.000015, "1.5E-05"},
      {MemberType::DOUBLE, 1e-300, "1E-300"},
  };
  for (const auto& c : cases) {
    Member member = Make(c.type);
    // The table stores doubles, but a FLOAT member accepts only a float, hence the cast.
    if (c.type == MemberType::FLOAT) {
      member.SetValue(static_cast<float>(c.value));
    } else {
      member.SetValue(c.value);
    }
    EXPECT_EQ(member.ValueText(), c.text) << c.value;
  }
}

// Seven digits do not identify every float, so showing a value and storing that text again can
// change it: 3.14159274 is shown as 3.141593, which parses to a neighbouring float.
TEST(Member, FloatTextRoundedToSevenDigitsStoresTheRoundedValue) {
  Member member = Make(MemberType::FLOAT);
  member.SetValue(3.14159274f);
  EXPECT_EQ(member.ValueText(), "3.141593");
  member.SetValue(member.ValueText());
  EXPECT_EQ(std::get<float>(member.Value()), 3.141593f);
  EXPECT_NE(std::get<float>(member.Value()), 3.14159274f);
}

// Swaps the two separators of the classic locale, so that code with a fixed '.' or ',' would give
// wrong results.
class CommaDecimal : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
};

// Results are collected first and compared only after the old locale is back, so the swapped
// separators do not reach the checks or later tests. The locale object owns the facet created with
// new.
TEST(Member, RealsFollowTheGlobalLocale) {
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  Member member = Make(MemberType::DOUBLE);
  member.SetValue("1.234,5");
  const std::string shown = member.ValueText();
  // With the comma as decimal separator, the second one in "1,2,3" is left over after the
  // fraction, so the text must be refused.
  const bool refusesTwoSeparators = [&] {
    try {
      member.SetValue("1,2,3");
      return false;
    } catch (const Error&) {
      return true;
    }
  }();
  member.SetValue("1e-5");
  const std::string small = member.ValueText();
  std::locale::global(previous);
  EXPECT_EQ(shown, "1234,5");
  EXPECT_EQ(small, "1E-05");
  EXPECT_TRUE(refusesTwoSeparators);
}

TEST(Member, ToStringShowsKindNameAndValue) {
  Member count = Make(MemberType::USHORT, "Count");
  count.SetValue("3");
  EXPECT_EQ(count.ToString(), "(ushort)Count: 3");
  Member health = Make(MemberType::INT, "Health");
  health.SetValue("100");
  EXPECT_EQ(health.ToString(), "(int)Health: 100");
  Member flag = Make(MemberType::CHAR, "Flag");
  flag.SetValue("-5");
  EXPECT_EQ(flag.ToString(), "(char)Flag: -5") << "CHAR is a number, not a character";
}

// A copy starts with the blank value of its kind, here 0 instead of 42, but keeps the name, the
// comments and the same link object.
TEST(Member, CopyKeepsStructureAndLinkButNotTheValue) {
  auto link = std::make_shared<const Link>(LinkDestination::ModelID, std::nullopt);
  Member source(MemberType::INT, "Model", std::string("the model"), link);
  source.SetValue("42");
  const Member copy(source);
  EXPECT_EQ(copy.Name(), "Model");
  EXPECT_EQ(copy.Comments(), std::optional<std::string>("the model"));
  EXPECT_EQ(copy.Link(), link.get()) << "links are shared, not copied";
  EXPECT_EQ(std::get<int32_t>(copy.Value()), 0);
}

// "7" is accepted as the number of FLOAT, while "9" is one past the last kind. "FLOATS" shows that
// a name must match as a whole. Link destinations follow the same rules, with 15 accepted and 16
// refused.
TEST(MemberType, NamesParseWithoutRegardToCaseOrBlanks) {
  EXPECT_EQ(ParseMemberType("float"), MemberType::FLOAT);
  EXPECT_EQ(ParseMemberType(" Float\t"), MemberType::FLOAT);
  EXPECT_EQ(ParseMemberType("FLOAT"), MemberType::FLOAT);
  EXPECT_EQ(ParseMemberType("7"), MemberType::FLOAT);
  EXPECT_THROW(ParseMemberType("9"), Error);
  EXPECT_THROW(ParseMemberType("-1"), Error);
  EXPECT_THROW(ParseMemberType("FLOATS"), Error);
  EXPECT_EQ(MemberTypeLowerName(MemberType::USHORT), "ushort");
  EXPECT_EQ(ParseLinkDestination("namesbinenum"), LinkDestination::NamesBINEnum);
  EXPECT_EQ(ParseLinkDestination("15"), LinkDestination::ShaderID);
  EXPECT_THROW(ParseLinkDestination("16"), Error);
  EXPECT_EQ(LinkDestinationName(LinkDestination::GUITextureID), "GUITextureID");
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
