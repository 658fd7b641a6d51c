/*
 * Checks how a control's header and members are laid out, and which messages a failure produces,
 * for both the PC and the XBox form. Records are built by hand and compared with what the control
 * reads and writes. The members used take 5 bytes, so a whole record is 9 bytes on PC and 6 on
 * XBox.
 */
#include "myrel/gamebin/Control.h"

#include <gtest/gtest.h>

#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "testing/ErrorMessage.h"
#include "testing/SchemaBuilder.h"

namespace Myrel::ContentManagement::GameBIN {
namespace {

using Bytes = std::vector<uint8_t>;
using Testing::RecordBytes;
using Testing::SchemaBuilder;

using Testing::MessageOf;

// Builds a control with an INT and a BYTE member. The default ID has four different bytes, so a
// wrong byte order would show.
std::unique_ptr<Control> MakeControl(uint32_t id = 0x1A2B3C4D) {
  auto control = std::make_unique<Control>(id, "Stats");
  SchemaBuilder(control->Members()).Add(MemberType::INT, "Health").Add(MemberType::BYTE, "Level");
  return control;
}

TEST(Control, HeaderIsTheIdMostSignificantByteFirstOrItsTopByteOnXBox) {
  for (const bool isXBox : {false, true}) {
    auto owned = MakeControl();
    Control& control = *owned;
    const Bytes record = RecordBytes().Header(0x1A2B3C4D, isXBox).I32(100).U8(3);
    // Both forms start with 0x1A, because the big-endian ID begins with the same top byte that
    // XBox stores alone.
    EXPECT_EQ(record[0], 0x1A);
    EXPECT_EQ(control.ReadIn(record.data(), static_cast<int32_t>(record.size()), isXBox),
              static_cast<int32_t>(record.size()));
    EXPECT_EQ(control.Members().GetMemberByName("Health")->ValueText(), "100");
    Bytes out(32);
    // The buffer is larger than needed and is cut to the returned length, so the comparison covers
    // the length as well as the bytes.
    out.resize(static_cast<size_t>(control.Write(out.data(), 32, isXBox)));
    EXPECT_EQ(out, record) << (isXBox ? "XBox" : "PC");
  }
}

// Through one cursor, controls follow each other; a growing writer takes them the same way.
TEST(Control, CursorFormsReadAndWriteControlsOneAfterAnother) {
  for (const bool isXBox : {false, true}) {
    SCOPED_TRACE(isXBox ? "XBox" : "PC");
    auto first = MakeControl(0x1A2B3C4D);
    auto second = MakeControl(0x5E6F7081);
    const Bytes record = RecordBytes().Header(0x1A2B3C4D, isXBox).I32(-1).U8(2).Header(0x5E6F7081, isXBox).I32(7).U8(9);
    ByteReader in(record, "fixture");
    first->ReadIn(in, isXBox);
    // The reader must stop right after the first control, at 4 + 5 = 9 or 1 + 5 = 6, or the second
    // header would not match.
    EXPECT_EQ(in.Position(), static_cast<size_t>(Control::HeaderSize(isXBox) + 5));
    second->ReadIn(in, isXBox);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(second->Members().GetMemberByName("Level")->ValueText(), "9");
    ByteWriter out;
    first->Write(out, isXBox);
    second->Write(out, isXBox);
    EXPECT_EQ(out.Data(), record);
  }
}

TEST(Control, HeaderMismatchNamesTheExpectedValueWithoutWrapping) {
  auto owned = MakeControl();
  Control& control = *owned;
  // This ID differs from the expected one only in its last byte, which the PC header check must
  // notice.
  const Bytes pc = RecordBytes().Header(0x1A2B3C4E, false).I32(0).U8(0);
  EXPECT_EQ(MessageOf([&] { control.ReadIn(pc.data(), static_cast<int32_t>(pc.size()), false); }),
            "Control bytes mismatch. ID=1A2B3C4D");
  const Bytes xbox = RecordBytes().U8(0x1B).I32(0).U8(0);
  EXPECT_EQ(MessageOf([&] { control.ReadIn(xbox.data(), static_cast<int32_t>(xbox.size()), true); }),
            "Control byte mismatch.  Byte=1A");
  // The top byte of this ID is zero, so the XBox message shows "0" and the PC message drops the
  // leading zeros to give "ABCD".
  auto ownedSmall = MakeControl(0x0000ABCD);
  Control& small = *ownedSmall;
  const Bytes zero = {0x05, 0, 0, 0, 0, 0};
  EXPECT_EQ(MessageOf([&] { small.ReadIn(zero.data(), 6, true); }), "Control byte mismatch.  Byte=0");
  EXPECT_EQ(MessageOf([&] { small.ReadIn(zero.data(), 6, false); }), "Control bytes mismatch. ID=ABCD");
}

TEST(Control, MemberFailuresAreWrappedWithTheControlId) {
  auto owned = MakeControl(0x00C0FFEE);
  Control& control = *owned;
  // Header and Health fill all 8 bytes, leaving none for Level. The 8-byte output buffer below
  // runs out at the same member.
  const Bytes record = RecordBytes().Header(0x00C0FFEE, false).I32(1);
  EXPECT_EQ(MessageOf([&] { control.ReadIn(record.data(), static_cast<int32_t>(record.size()), false); }),
            "Control ID=C0FFEE\r\nBuffer underrun reading Level.");
  Bytes out(8);
  EXPECT_EQ(MessageOf([&] { control.Write(out.data(), 8, false); }),
            "Control ID=C0FFEE\r\nBuffer underrun writing Level.");
}

TEST(Control, HeaderMustFitTheBytesGiven) {
  auto owned = MakeControl();
  Control& control = *owned;
  // Three bytes are one short of a PC header; with a length of 0 even the single XBox byte is
  // missing.
  const Bytes three = {0x1A, 0x2B, 0x3C};
  EXPECT_THROW(control.ReadIn(three.data(), 3, false), Error);
  EXPECT_THROW(control.ReadIn(three.data(), 0, true), Error);
  // The fill value makes a partly written header visible.
  Bytes out(3, 0x77);
  EXPECT_THROW(control.Write(out.data(), 3, false), Error);
  EXPECT_EQ(out, Bytes(3, 0x77)) << "nothing written past a short buffer";
}

TEST(Control, CopyKeepsIdNameAndStructureWithBlankValues) {
  auto owned = MakeControl();
  Control& source = *owned;
  // A nonblank source value is needed to show that the copy starts from "0" and does not take over
  // the 5.
  source.Members().GetMemberByName("Health")->SetValue("5");
  const Control copy(source);
  EXPECT_EQ(copy.ID(), 0x1A2B3C4Du);
  EXPECT_EQ(copy.Name(), "Stats");
  EXPECT_EQ(copy.Members().Count(), 2);
  EXPECT_EQ(copy.Members().GetMemberByName("Health")->ValueText(), "0");
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
