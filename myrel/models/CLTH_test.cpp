/*
 * Checks the cloth payload against bytes written by hand in the expected order. Payload builds one
 * small valid record; the tests parse it whole, extend it, cut it short or spoil a count, and
 * compare the serialized result with the input where parsing succeeds.
 */
#include "myrel/models/CLTH.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ElementsAre;

// A payload laid out field by field, each element filled with a marker byte of its array.
Bytes Payload() {
  ByteWriter out;
  out.WriteU32(0xA0);  // not interpreted
  out.WriteU32(2);     // C1
  out.WriteBytes(Bytes{0xC1, 0xC1});
  for (uint32_t v : {1u, 2u, 3u}) out.WriteU32(v);
  out.WriteU32(1);  // C2
  out.WriteBytes(Bytes(12, 0x2A));
  out.WriteBytes(Bytes(4, 0x2B));
  out.WriteBytes(Bytes(19, 0x19));
  out.WriteU32(1);  // C3
  for (uint16_t v : {7, 8, 9}) out.WriteU16(v);
  out.WriteU32(0xA4);
  out.WriteU32(1);  // C4
  out.WriteBytes(Bytes(4, 0x44));
  out.WriteU32(1);  // C5
  out.WriteBytes(Bytes(12, 0x55));
  out.WriteU32(1);  // C6
  out.WriteF32(0.25f);
  out.WriteF32(0.75f);
  out.WriteU32(1);  // C7
  out.WriteBytes(Bytes(4, 0x77));
  out.WriteU32(2);  // C8
  // Two elements of 4 bytes, so that a count other than 1 is covered as well.
  out.WriteBytes(Bytes(8, 0x88));
  out.WriteU32(0x91);
  out.WriteU32(0x92);
  out.WriteU8(0x93);
  out.WriteU32(1);  // first vertex group list: one group of two vertices
  out.WriteU32(0x61);
  out.WriteU32(2);
  out.WriteBytes(Bytes(16, 0x66));
  out.WriteU32(0);  // second list empty
  return out.Take();
}

TEST(CLTH, PayloadFieldsInTheirOrder) {
  const Bytes payload = Payload();
  ByteReader in(payload, "cloth");
  CLTH cloth;
  cloth.ReadPayload(in);
  EXPECT_EQ(cloth.unknown0, 0xA0u);
  EXPECT_THAT(cloth.bytes1, ElementsAre(0xC1, 0xC1));
  EXPECT_THAT(cloth.unknown1, ElementsAre(1, 2, 3));
  ASSERT_EQ(cloth.elements2a.size(), 1u);
  // The last byte of the element is looked at, which shows that all 12 were copied; index 18 of
  // unknown2 does the same for its 19.
  EXPECT_EQ(cloth.elements2a[0][11], 0x2A);
  EXPECT_EQ(cloth.elements2b[0][0], 0x2B);
  EXPECT_EQ(cloth.unknown2[18], 0x19);
  ASSERT_EQ(cloth.triangles.size(), 1u);
  EXPECT_THAT(cloth.triangles[0].indices, ElementsAre(7, 8, 9));
  EXPECT_EQ(cloth.unknown3, 0xA4u);
  EXPECT_EQ(cloth.elements4.size(), 1u);
  EXPECT_EQ(cloth.elements5[0][0], 0x55);
  ASSERT_EQ(cloth.texCoords.size(), 1u);
  EXPECT_EQ(cloth.texCoords[0].v, 0.75f);
  EXPECT_EQ(cloth.elements7.size(), 1u);
  EXPECT_EQ(cloth.elements8.size(), 2u);
  EXPECT_EQ(cloth.unknown9c, 0x93);
  ASSERT_EQ(cloth.vertexGroups[0].groups.size(), 1u);
  EXPECT_EQ(cloth.vertexGroups[0].groups[0].unknown, 0x61u);
  EXPECT_EQ(cloth.vertexGroups[0].groups[0].vertices.size(), 2u);
  EXPECT_TRUE(cloth.vertexGroups[1].groups.empty());
  EXPECT_TRUE(cloth.trailingBytes.empty());
  // Writing must give back the input byte for byte, which also covers the fields not checked
  // above.
  EXPECT_EQ(cloth.SerializePayload(), payload);
}

TEST(CLTH, TrailingBytesAreKept) {
  Bytes payload = Payload();
  payload.insert(payload.end(), {1, 2, 3});
  ByteReader in(payload, "cloth");
  CLTH cloth;
  cloth.ReadPayload(in);
  EXPECT_THAT(cloth.trailingBytes, ElementsAre(1, 2, 3));
  EXPECT_EQ(cloth.SerializePayload(), payload);
}

TEST(CLTH, TruncatedOrOvercountedPayloadsAreFormatErrors) {
  const Bytes payload = Payload();
  // The payload has 172 bytes and ends with the 4-byte count of the second group list, so even the
  // longest cut, at 171, breaks a field. No proper prefix is a valid payload.
  for (size_t n = 0; n < payload.size(); ++n) {
    const Bytes cut(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(n));
    ByteReader in(cut, "cloth");
    CLTH cloth;
    EXPECT_THROW(cloth.ReadPayload(in), FormatError) << n;
  }
  Bytes huge = payload;
  // C1 follows the 4 bytes of unknown0, so it lies at offsets 4 to 7. It now claims 4294967295
  // bytes, and the read must fail on the count.
  huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;  // C1
  ByteReader in(huge, "cloth");
  CLTH cloth;
  EXPECT_THROW(cloth.ReadPayload(in), FormatError);
}

TEST(CLTH, ArraysSharingACountMustAgree) {
  CLTH cloth;
  // Such a mismatch can only be set up by hand, since ReadPayload sizes both arrays from one
  // count.
  cloth.elements2a.resize(2);
  cloth.elements2b.resize(1);
  EXPECT_THROW(cloth.SerializePayload(), Error);
}

}  // namespace
}  // namespace Myrel::ContentManagement
