/*
 * Checks ByteWriter in both of its modes, the growing buffer and the fixed room. Byte order and
 * patching come first, then one list of writes is run in both modes and the results are compared,
 * and last come writes that do not fit. Rooms are prefilled with 0xEE, so that a byte touched by
 * mistake shows up.
 */
#include "myrel/common/ByteWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace Myrel {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteWriter, PatchOverwritesInPlaceAndChecksBounds) {
  ByteWriter w;
  w.WriteU32(0);
  w.WriteU8(7);
  w.PatchU32(0, 0x11223344);
  EXPECT_EQ(w.Data(), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 7}));
  // Five bytes are written, so position 2 leaves only three to overwrite.
  EXPECT_THROW(w.PatchU32(2, 1), std::out_of_range);
}

TEST(ByteWriter, BigEndianAndSignedBytes) {
  ByteWriter w;
  w.WriteU32BigEndian(0x1A2B3C4D);
  w.WriteI8(-1);
  w.WriteI8(5);
  EXPECT_EQ(w.Data(), (Bytes{0x1A, 0x2B, 0x3C, 0x4D, 0xFF, 5}));
}

// The same writes into a room the caller owns give the same bytes as into a buffer of the
// writer's own, and only the bytes written are touched.
TEST(ByteWriter, FixedRoomHoldsWhatAGrowingBufferWould) {
  // The writes add up to 23 bytes, which leaves the end of the 32-byte room untouched. The single
  // byte in front puts the numbers after it at odd offsets.
  const auto writeAll = [](ByteWriter& w) {
    w.WriteU8(1);
    w.WriteI16(-2);
    w.WriteU32BigEndian(0x01020304);
    w.WriteF64(0.5);
    w.WriteZString("ab");
    w.WriteString("c");
    w.WriteZeros(2);
    w.WriteBytes(Bytes{9});
    w.WriteZString("");
  };
  ByteWriter growing;
  writeAll(growing);

  std::array<uint8_t, 32> room;
  room.fill(0xEE);
  ByteWriter fixed(room);
  writeAll(fixed);
  ASSERT_EQ(fixed.Position(), growing.Position());
  EXPECT_EQ(Bytes(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(fixed.Position())), growing.Data());
  EXPECT_EQ(room[fixed.Position()], 0xEE);
  EXPECT_EQ(fixed.Room(), room.size() - fixed.Position());
  EXPECT_TRUE(fixed.Data().empty());
  EXPECT_GT(growing.Room(), size_t{1} << 31);

  fixed.PatchU32(1, 0xAABBCCDD);
  EXPECT_EQ(room[1], 0xDD);
  // Three bytes before the end is one too few for a four-byte patch.
  EXPECT_THROW(fixed.PatchU32(fixed.Position() - 3, 0), std::out_of_range);
  fixed.Clear();
  EXPECT_EQ(fixed.Position(), 0u);
  EXPECT_EQ(fixed.Room(), room.size());
}

// A write that does not fit the room fails whole: nothing of it is written and the position
// stays.
TEST(ByteWriter, FixedRoomRefusesWritesThatDoNotFit) {
  struct Case {
    const char* name;
    void (*write)(ByteWriter&);
  };
  const Case cases[] = {
      {"u32", [](ByteWriter& w) { w.WriteU32(7); }},
      {"big-endian u32", [](ByteWriter& w) { w.WriteU32BigEndian(7); }},
      {"f64", [](ByteWriter& w) { w.WriteF64(7); }},
      {"bytes", [](ByteWriter& w) { w.WriteBytes(Bytes(4, 7)); }},
      {"zeros", [](ByteWriter& w) { w.WriteZeros(4); }},
      {"string whose zero byte does not fit", [](ByteWriter& w) { w.WriteZString("abc"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<uint8_t, 4> room;
    room.fill(0xEE);
    ByteWriter w(room);
    // One byte taken first leaves three, one fewer than each case needs, and lets the test tell a
    // kept position from one reset to zero.
    w.WriteU8(1);
    EXPECT_THROW(c.write(w), std::out_of_range);
    EXPECT_EQ(w.Position(), 1u);
    EXPECT_EQ(room, (std::array<uint8_t, 4>{1, 0xEE, 0xEE, 0xEE}));
  }
  // An empty room refuses even one byte but accepts empty writes, which claim nothing.
  ByteWriter none(std::span<uint8_t>{});
  EXPECT_THROW(none.WriteU8(0), std::out_of_range);
  none.WriteBytes({});
  none.WriteString("");
  EXPECT_EQ(none.Position(), 0u);
}

}  // namespace
}  // namespace Myrel
