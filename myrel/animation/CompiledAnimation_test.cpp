/*
 * Checks the parser on animations built byte by byte. Xseq writes a sequence, Aobj wraps sequences
 * in an object, and Unpacked puts the header and body around the chunks, so a test changes one
 * part and leaves the rest well formed. The tests cover how keys choose values, how positions are
 * scaled, what is kept of each chunk, which errors damaged bytes raise, and the LZO step in front
 * of the parser.
 */
#include "myrel/animation/CompiledAnimation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "myrel/codecs/LZO.h"
#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {
namespace {

// Bytes of an unpacked animation written field by field, so that a test can also write what a
// writer never would (unknown tags, short tables, lengths past the data).
struct Bytes {
  std::vector<uint8_t> out;
  Bytes& Raw(const std::vector<uint8_t>& b) {
    out.insert(out.end(), b.begin(), b.end());
    return *this;
  }
  Bytes& Tag(const char* t) { return Raw({uint8_t(t[0]), uint8_t(t[1]), uint8_t(t[2]), uint8_t(t[3])}); }
  // Low byte first, as XSEQ::KeyCount puts the value together: 0x0104 is written as 04 01.
  Bytes& U16(uint16_t v) { return Raw({uint8_t(v), uint8_t(v >> 8)}); }
  Bytes& U32(uint32_t v) { return Raw({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
  Bytes& F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  Bytes& Name(const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
    return *this;
  }
};

// What Xseq writes for one sequence. The counts of values and indexes come from the vectors, while
// keys is set apart from them, so a test can make a table that does not fit its keys.
struct Seq {
  std::string bone = "bone";
  uint16_t keys = 1;
  float scale = 1;
  std::vector<std::array<float, 4>> rotations;
  std::vector<uint8_t> rotationIndices;
  std::vector<std::array<int16_t, 3>> positions;
  std::vector<uint8_t> positionIndices;
};

std::vector<uint8_t> Xseq(const Seq& s) {
  Bytes b;
  b.Tag("XSEQ").U32(0).Raw(std::vector<uint8_t>(8, 0xEE)).Name(s.bone);
  // The 23 bytes after the name start here: 5 bytes put keys at offset 5, 5 + 2 + 6 = 13 is the
  // scale, and 13 + 4 + 4 = 21 is the rotation count written next.
  b.Raw({1, 2, 3, 4, 5}).U16(s.keys).Raw(std::vector<uint8_t>(6, 0)).F32(s.scale).Raw({0, 0, 0, 0});
  b.U16(static_cast<uint16_t>(s.rotations.size()));
  for (const auto& q : s.rotations) b.F32(q[0]).F32(q[1]).F32(q[2]).F32(q[3]);
  b.U16(static_cast<uint16_t>(s.rotationIndices.size())).Raw(s.rotationIndices);
  b.U16(static_cast<uint16_t>(s.positions.size()));
  // The cast keeps the bits of a negative value: -200 is written as 0xFF38 and read back as -200.
  for (const auto& p : s.positions) b.U16(uint16_t(p[0])).U16(uint16_t(p[1])).U16(uint16_t(p[2]));
  b.U16(static_cast<uint16_t>(s.positionIndices.size())).Raw(s.positionIndices);
  return b.out;
}

// The length counts the body alone, without the tag or the length field.
std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& body) {
  return Bytes().Tag(tag).U32(static_cast<uint32_t>(body.size())).Raw(body).out;
}

std::vector<uint8_t> Aobj(const std::string& name, const std::vector<std::vector<uint8_t>>& subChunks) {
  Bytes b;
  b.Name(name).U32(0xABCD);
  for (const auto& c : subChunks) b.Raw(c);
  return Chunk("AOBJ", b.out);
}

// The header takes 12 + 5 ("anim" and its zero) + 4 + 4 = 25 bytes and the body opens with 5 more,
// so the first chunk's tag is at offset 30, which the damage test relies on.
std::vector<uint8_t> Unpacked(const std::vector<std::vector<uint8_t>>& chunks) {
  Bytes body;
  body.Raw({1, 2, 3, 4, 5});
  for (const auto& c : chunks) body.Raw(c);
  Bytes file;
  file.Raw(std::vector<uint8_t>(12, 0)).Name("anim").U32(0).U32(static_cast<uint32_t>(body.out.size())).Raw(body.out);
  return file.out;
}

CompiledAnimation ParseOne(const Seq& s) { return CompiledAnimation::Parse(Unpacked({Aobj("o", {Xseq(s)})}), "test"); }

std::vector<gfx::Quaternion> Rotations(const XSEQ& s) {
  std::vector<gfx::Quaternion> keys;
  for (uint32_t k = 0; k < s.KeyCount(); ++k) keys.push_back(s.RotationKey(k));
  return keys;
}

const std::array<float, 4> kQ0 = {0, 0, 0, 1}, kQ1 = {1, 0, 0, 0};
const gfx::Quaternion Q0{0, 0, 0, 1}, Q1{1, 0, 0, 0};

TEST(CompiledAnimation, KeySelectionRules) {
  // Without an index table key k takes value min(k, count - 1).
  Seq plain;
  plain.keys = 4;
  plain.rotations = {kQ0, kQ1};
  // min(k, 1) for k = 0 to 3 gives values 0, 1, 1, 1.
  EXPECT_EQ(Rotations(ParseOne(plain).objects[0].sequences[0]), (std::vector{Q0, Q1, Q1, Q1}));
  // With one, the table chooses.
  Seq indexed;
  indexed.keys = 3;
  indexed.rotations = {kQ0, kQ1};
  indexed.rotationIndices = {1, 0, 1};
  EXPECT_EQ(Rotations(ParseOne(indexed).objects[0].sequences[0]), (std::vector{Q1, Q0, Q1}));
  // No values: the identity and no translation.
  Seq none;
  none.keys = 2;
  const CompiledAnimation animation = ParseOne(none);
  const XSEQ& s = animation.objects[0].sequences[0];
  EXPECT_EQ(s.RotationKey(1), (gfx::Quaternion{0, 0, 0, 1}));
  EXPECT_EQ(s.TranslationKey(1), (gfx::Vector3{0, 0, 0}));
}

TEST(CompiledAnimation, PositionsAreScaled) {
  Seq s;
  s.keys = 2;
  s.scale = 0.01f;
  s.positions = {{100, -200, 0}, {1, 2, 3}};
  // Both keys choose value 0, so key 1 gives 100 * 0.01 and -200 * 0.01; without the table it
  // would take {1, 2, 3}.
  s.positionIndices = {0, 0};
  const CompiledAnimation animation = ParseOne(s);
  const XSEQ& read = animation.objects[0].sequences[0];
  EXPECT_EQ(read.TranslationKey(1), (gfx::Vector3{1.0f, -2.0f, 0.0f}));
  EXPECT_EQ(read.PositionScale(), 0.01f);
}

TEST(CompiledAnimation, KeepsEveryChunkInFileOrder) {
  Seq a, b;
  a.bone = "2 Handed#Sword";
  b.bone = "second";
  const auto mask = Bytes().Tag("AMSK").U32(0).U32(3).Raw({7, 8, 9}).out;
  const auto helper =
      Chunk("HLPR",
            Bytes().Tag("TMEV").U32(2).Raw({1, 2}).Tag("XALO").U32(0).U32(15).U32(29).Tag("MVEC").U32(1).Raw({3}).out);
  // The helper is placed ahead of the objects to show that the body's chunks need no fixed order.
  const auto animation =
      CompiledAnimation::Parse(Unpacked({helper, Aobj("first", {mask, Xseq(a)}), Aobj("other", {Xseq(b)})}), "test");
  EXPECT_EQ(animation.reserved, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
  ASSERT_EQ(animation.objects.size(), 2u);
  EXPECT_EQ(animation.objects[0].name, "first");
  EXPECT_EQ(animation.objects[0].reserved, 0xABCDu);
  EXPECT_EQ(animation.objects[0].masks[0].bytes, (std::vector<uint8_t>{7, 8, 9}));
  EXPECT_EQ(animation.objects[0].sequences[0].boneName, "2 Handed#Sword");
  EXPECT_EQ(animation.objects[0].sequences[0].reserved,
            (std::array<uint8_t, 8>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(animation.objects[1].sequences[0].boneName, "second");
  ASSERT_EQ(animation.helpers.size(), 1u);
  EXPECT_EQ(animation.helpers[0].TMEV, (std::vector<std::vector<uint8_t>>{{1, 2}}));
  EXPECT_EQ(animation.helpers[0].MVEC, (std::vector<std::vector<uint8_t>>{{3}}));
  EXPECT_EQ(animation.helpers[0].XALO, (std::vector<std::array<uint32_t, 2>>{{15, 29}}));
}

// Each damage names the chunk it was found in and where.
TEST(CompiledAnimation, DamageRaisesFormatErrors) {
  // Two indexes for three keys: the table ends before key 2.
  Seq shortTable;
  shortTable.keys = 3;
  shortTable.rotations = {kQ0, kQ1};
  shortTable.rotationIndices = {1, 0};
  // Key 1 asks for value 1 where only value 0 exists.
  Seq pastValues;
  pastValues.keys = 2;
  pastValues.positions = {{1, 1, 1}};
  pastValues.positionIndices = {0, 1};
  auto truncated = Xseq(shortTable);
  // The sequence ends in two 2-byte counts, both 0 here. Without its last 3 bytes only one byte of
  // the position count is left, so reading that count runs out of data inside the AOBJ chunk.
  truncated.resize(truncated.size() - 3);
  // The offsets follow from the first tag at 30: 8 bytes of tag and length lead to 38, where the
  // HLPR chunk holds its bad tag, and in the AOBJ chunk 2 bytes of name and 4 reserved bytes lead
  // on to 44.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"unknown body tag", Unpacked({Chunk("ABCD", {})}), "test animation body chunk: offset 30: unknown chunk tag"},
      {"unknown AOBJ tag", Unpacked({Aobj("o", {Chunk("ZZZZ", {})})}),
       "test AOBJ chunk: offset 44: unknown chunk tag in AOBJ 'o'"},
      {"unknown HLPR tag", Unpacked({Chunk("HLPR", Chunk("QQQQ", {}))}),
       "test HLPR chunk: offset 38: unknown chunk tag in HLPR"},
      {"short index table", Unpacked({Aobj("o", {Xseq(shortTable)})}), "shorter than the 3 keys"},
      {"index past values", Unpacked({Aobj("o", {Xseq(pastValues)})}),
       "position index 1 of key 1 is past the 1 values"},
      {"AOBJ past the body", Unpacked({Aobj("o", {truncated})}), "AOBJ chunk"},
      {"chunk length past the data", Unpacked({Bytes().Tag("AOBJ").U32(1000).out}), "animation body chunk"},
      {"body length past the data", std::vector<uint8_t>(12 + 5 + 4, 0), "animation"},
  };
  for (Case& c : cases) {
    // The 21 zero bytes alone would be a header with an empty name and a body length of 0. A
    // one-letter name moves the later fields on by one, so the length is made of three zeros and
    // the first 0xFF, read as 0xFF000000.
    if (std::string(c.what) == "body length past the data") {
      c.bytes[12] = 'a';  // a name, then 4 bytes, then a body length of 0xFF...
      c.bytes.insert(c.bytes.end(), {0xFF, 0xFF, 0, 0});
    }
    try {
      CompiledAnimation::Parse(c.bytes, "test");
      ADD_FAILURE() << c.what << ": parsed";
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(CompiledAnimation, EntryDataIsAWordThenARawLZOStreamOfAtMostAMillionBytes) {
  const std::vector<uint8_t> unpacked = Unpacked({Aobj("o", {Xseq(Seq{})})});
  const std::vector<uint8_t> packed = LZO::CompressRaw(unpacked, 0, static_cast<int32_t>(unpacked.size()));
  // Four arbitrary bytes take the place of the leading word, which is skipped unread.
  std::vector<uint8_t> data = {0xDE, 0xAD, 0xBE, 0xEF};
  data.insert(data.end(), packed.begin(), packed.end());
  EXPECT_EQ(CompiledAnimation::FromEntryData(data, "test").objects[0].sequences[0].boneName, "bone");

  std::vector<uint8_t> huge = unpacked;
  // One byte past the limit, so the output buffer has no room for the last byte.
  huge.resize(CompiledAnimation::kMaxUnpackedSize + 1);
  std::vector<uint8_t> tooLarge(4);
  const auto packedHuge = LZO::CompressRaw(huge, 0, static_cast<int32_t>(huge.size()));
  tooLarge.insert(tooLarge.end(), packedHuge.begin(), packedHuge.end());
  EXPECT_THROW(CompiledAnimation::FromEntryData(tooLarge, "test"), Error);
  // Too short even for the leading word, so this fails before unpacking starts.
  EXPECT_THROW(CompiledAnimation::FromEntryData(std::vector<uint8_t>{1, 2}, "test"), FormatError);
  data.back() ^= 0xFF;
  // The last five bytes are left out, so the stream stops before its end.
  EXPECT_THROW(CompiledAnimation::FromEntryData(std::vector<uint8_t>(data.begin(), data.end() - 5), "test"), Error);
}

}  // namespace
}  // namespace Myrel::ContentManagement
