/*
 * Checks the reader against bytes from ByteWriter and against small hand-made arrays. Besides the
 * values, the cases pin down cursor positions and the offsets carried by errors, which callers
 * rely on when a file is damaged. Many readers start at a nonzero base or cursor so that relative
 * and absolute offsets cannot be confused.
 */
#include "myrel/common/ByteReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"

namespace Myrel {
namespace {

TEST(ByteReader, ReadsWhatTheWriterWrote) {
  ByteWriter w;
  w.WriteU8(0xAB);
  w.WriteU16(0x1234);
  w.WriteU32(0xDEADBEEF);
  w.WriteI32(-5);
  w.WriteI16(-2);
  w.WriteU64(0x0102030405060708ULL);
  w.WriteF32(1.5f);
  w.WriteF64(-0.25);
  w.WriteZString("name");
  w.WriteString("xyz");
  w.WriteZText("caf\xC3\xA9");  // "café" in UTF-8 is five bytes, four in the 8-bit form
  w.WriteF32(std::numeric_limits<float>::quiet_NaN());
  w.WriteI8(-3);
  w.WriteU32BigEndian(0x1A2B3C4D);

  ByteReader r(w.Data(), "fixture");
  EXPECT_EQ(r.ReadU8(), 0xAB);
  EXPECT_EQ(r.ReadU16(), 0x1234);
  EXPECT_EQ(r.ReadU32(), 0xDEADBEEFu);
  EXPECT_EQ(r.ReadI32(), -5);
  EXPECT_EQ(r.ReadI16(), -2);
  EXPECT_EQ(r.ReadU64(), 0x0102030405060708ULL);
  EXPECT_EQ(r.ReadF32(), 1.5f);
  EXPECT_EQ(r.ReadF64(), -0.25);
  EXPECT_EQ(r.ReadZString(), "name");
  EXPECT_EQ(r.ReadCountedString(3), "xyz");
  // The numbers take 1 + 2 + 4 + 4 + 2 + 8 + 4 + 8 = 33 bytes, "name" with its zero 5, and "xyz"
  // 3.
  EXPECT_EQ(r.Position(), 41u);
  EXPECT_EQ(r.ReadZText(), "caf\xC3\xA9");
  // NaN compares unequal even to itself, so EXPECT_EQ could not be used.
  EXPECT_TRUE(std::isnan(r.ReadF32()));
  EXPECT_EQ(r.ReadI8(), -3);
  EXPECT_EQ(r.ReadU32BigEndian(), 0x1A2B3C4Du);
  EXPECT_TRUE(r.AtEnd());
}

TEST(ByteReader, BytesAreLittleEndianUnlessBigEndianIsAsked) {
  const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xFE};
  ByteReader r(bytes, "fixture");
  EXPECT_EQ(r.ReadU32(), 0x12345678u);
  r.Seek(0);
  EXPECT_EQ(r.ReadU32BigEndian(), 0x78563412u);
  // The cursor is at 4 again after the second four-byte read; 0xFE as a signed byte is -2.
  EXPECT_EQ(r.ReadI8(), -2);
}

// A string without its zero byte gives none and leaves the cursor, so that the caller can say
// what is missing in its own words.
TEST(ByteReader, TryReadZStringViewTakesTheZeroByteOrNothing) {
  const uint8_t bytes[] = {'a', 'b', 0, 0, 'c', 'd'};
  ByteReader r(bytes, "fixture");
  EXPECT_EQ(r.TryReadZStringView(), "ab");
  EXPECT_EQ(r.Position(), 3u);
  // Two zero bytes in a row give an empty string, which differs from no string: the cursor still
  // moves past the zero.
  EXPECT_EQ(r.TryReadZStringView(), "");
  EXPECT_EQ(r.Position(), 4u);
  EXPECT_EQ(r.TryReadZStringView(), std::nullopt);
  EXPECT_EQ(r.Position(), 4u);
  // At the end nothing is left to search, a separate path from the unterminated "cd" above.
  r.Seek(6);
  EXPECT_EQ(r.TryReadZStringView(), std::nullopt);
  ByteReader empty(std::span<const uint8_t>(), "fixture");
  EXPECT_EQ(empty.TryReadZStringView(), std::nullopt);
}

// Every kind of read that runs out reports the source and the absolute offset where it started.
TEST(ByteReader, RunningOutRaisesFormatErrorWithOffset) {
  const uint8_t bytes[] = {1, 2, 3, 'a', 'b'};
  struct Case {
    // `start` is the cursor before the read and so the offset expected in the error, less the base
    // of 1000.
    const char* name;
    size_t start;
    void (*read)(ByteReader&);
  };
  const Case cases[] = {
      {"u16 at end", 4, [](ByteReader& r) { r.ReadU16(); }},
      {"u32 across end", 2, [](ByteReader& r) { r.ReadU32(); }},
      {"big-endian u32 across end", 3, [](ByteReader& r) { r.ReadU32BigEndian(); }},
      {"i8 at end", 5, [](ByteReader& r) { r.ReadI8(); }},
      {"f64", 0, [](ByteReader& r) { r.ReadF64(); }},
      {"bytes", 1, [](ByteReader& r) { r.ReadBytes(5); }},
      {"counted string", 3, [](ByteReader& r) { r.ReadCountedString(3); }},
      {"string without zero", 3, [](ByteReader& r) { r.ReadZString(); }},
      {"skip", 5, [](ByteReader& r) { r.Skip(1); }},
      {"sub-reader", 0, [](ByteReader& r) { r.ReadSub(6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteReader r(bytes, "archive.big", 1000);
    // Starting at 5, the size of the array, is a valid seek; the read after it is what fails.
    r.Seek(c.start);
    try {
      c.read(r);
      // Reached when the read wrongly succeeds; without it such a case would pass unnoticed.
      FAIL() << "no error";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.Source(), "archive.big");
      // For the u32 case this is 1002, where the value starts, not 1005, where the data ends.
      EXPECT_EQ(e.Offset(), 1000 + c.start);
      EXPECT_NE(std::string(e.what()).find("archive.big: offset " + std::to_string(1000 + c.start)), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(r.Position(), c.start) << "a failed read must not move the cursor";
  }
}

TEST(ByteReader, SubReaderReportsOffsetsInTheWholeFile) {
  const uint8_t bytes[] = {0, 0, 0, 0, 9, 8, 7};
  ByteReader r(bytes, "f");
  r.Skip(4);
  ByteReader sub = r.ReadSub(2);
  EXPECT_EQ(r.Position(), 6u);
  EXPECT_EQ(sub.ReadU8(), 9);
  try {
    sub.ReadU16();
    FAIL();
  } catch (const FormatError& e) {
    // The sub-reader begins at 4 in the whole array and has read one byte, hence 5. Its own
    // two-byte limit fails the read although the parent has a byte more.
    EXPECT_EQ(e.Offset(), 5u);
  }
}

TEST(ByteReader, SeekPastEndFails) {
  const uint8_t bytes[] = {1, 2};
  ByteReader r(bytes, "f");
  r.Seek(2);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_THROW(r.Seek(3), FormatError);
}

TEST(ByteReader, RequireCountRefusesCountsTheDataCannotHold) {
  const uint8_t bytes[16] = {};
  ByteReader r(bytes, "f");
  // RequireCount does not move the cursor, so each call here sees the same 16 bytes: 16 / 4 = 4
  // fits and 5 does not.
  EXPECT_EQ(r.RequireCount(4, 4, "entries"), 4u);
  EXPECT_THROW(r.RequireCount(5, 4, "entries"), FormatError);
  EXPECT_THROW(r.RequireCount(0xFFFFFFFFFFFFFFFFull, 1, "entries"), FormatError);
  // Elements that may take no bytes cannot be bounded by the data, so the count comes back
  // unchecked.
  EXPECT_EQ(r.RequireCount(1000, 0, "empty things"), 1000u);
}

}  // namespace
}  // namespace Myrel
