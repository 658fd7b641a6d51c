/*
 * Checks the codec through round trips, forced failures and known checksum values. Streams are
 * made by the compressing calls and fed to the decompressing ones, so most cases exercise both
 * directions. The failure cases pick sizes that just miss the room each form allows.
 */
#include "myrel/codecs/ZLib.h"

#include <gtest/gtest.h>

#include <functional>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return {s.begin(), s.end()}; }

// Gives the text of a Myrel Error, or "no error" when the action returns. Another exception type
// passes through and fails the test.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

TEST(ZLib, ArrayFormsRoundTrip) {
  const Bytes in = Text("game definition records, game definition records, game definition records");
  // Level 0 stores the 73 bytes uncompressed: with 11 bytes of framing that makes 84, inside the
  // room of 73 + 0 + 12 = 85.
  for (int32_t level : {0, 1, 6, 9}) {
    const Bytes stream = ZLib::Compress(in, 0, static_cast<int32_t>(in.size()), level);
    EXPECT_EQ(ZLib::Decompress(stream, 0, static_cast<int32_t>(stream.size())), in) << level;
  }
  const Bytes stream = ZLib::Compress(in, 0, static_cast<int32_t>(in.size()));
  EXPECT_EQ(ZLib::Decompress(stream, 0, static_cast<int32_t>(stream.size())), in);
}

TEST(ZLib, EmptyInputWithAStrength) {
  // Zero bytes still get 12 bytes of room here, enough for an empty stream. The form without a
  // strength would get 2 * 0 = 0.
  const Bytes stream = ZLib::Compress(Bytes{}, 0, 0, 6);
  EXPECT_FALSE(stream.empty());
  EXPECT_EQ(ZLib::Decompress(stream, 0, static_cast<int32_t>(stream.size())), Bytes{});
}

TEST(ZLib, FailuresCarryTheirMessages) {
  const Bytes one = {'x'};
  const Bytes zeros(10000, 0);
  const Bytes packedZeros = ZLib::Compress(zeros, 0, 10000, 9);
  // Guards the later decompression check: if ten times the stream could hold 10000 bytes, that
  // call would succeed and prove nothing about the limit.
  ASSERT_LT(packedZeros.size() * 10, zeros.size());
  Bytes corrupt = ZLib::Compress(Text("abcdefgh"), 0, 8, 6);
  corrupt[corrupt.size() - 1] ^= 0xFF;  // the Adler-32 no longer matches

  // The same byte fails with 2 bytes of room and fits with 13. Level 10 fails for its value, not
  // for lack of room.
  EXPECT_EQ(MessageOf([&] { ZLib::Compress(one, 0, 1); }), "ZLib compression error.");
  EXPECT_EQ(MessageOf([&] { ZLib::Compress(one, 0, 1, 9); }), "no error");
  EXPECT_EQ(MessageOf([&] { ZLib::Compress(one, 0, 1, 10); }), "ZLib compression error.");
  EXPECT_EQ(MessageOf([&] { ZLib::Decompress(packedZeros, 0, static_cast<int32_t>(packedZeros.size())); }),
            "ZLib decompression error.");
  EXPECT_EQ(MessageOf([&] { ZLib::Decompress(corrupt, 0, static_cast<int32_t>(corrupt.size())); }),
            "ZLib decompression error.");
  // No bytes at all are not a stream; even an empty result needs a header and trailer.
  EXPECT_EQ(MessageOf([&] { ZLib::Decompress(Bytes{}, 0, 0); }), "ZLib decompression error.");

  // Ten bytes of text cannot go into a capacity of 4.
  Bytes out(4);
  uint32_t length = 4;
  const Bytes stream = ZLib::Compress(Text("0123456789"), 0, 10, 6);
  EXPECT_EQ(
      MessageOf([&] { ZLib::Decompress(stream.data(), static_cast<uint32_t>(stream.size()), out.data(), &length); }),
      "ZLib decompression error.");
  // Sets the capacity afresh so that each case stands alone, whatever the call before did to it.
  length = 4;
  EXPECT_EQ(MessageOf([&] { ZLib::Compress(zeros.data(), 10000, out.data(), &length, 6); }), "ZLib compression error.");
  length = 4;
  EXPECT_EQ(MessageOf([&] { ZLib::Compress(zeros.data(), 10000, out.data(), &length); }), "ZLib compression error.");
}

TEST(ZLib, PointerFormsReportTheLengthProduced) {
  const Bytes in = Text("0123456789012345678901234567890123456789");
  Bytes stream(100);
  uint32_t length = 100;
  ZLib::Compress(in.data(), static_cast<uint32_t>(in.size()), stream.data(), &length, 9);
  // The length went in as the capacity, 100, and came back as the stream's size; the vector is cut
  // to match.
  stream.resize(length);
  EXPECT_EQ(ZLib::Decompress(stream, 0, static_cast<int32_t>(stream.size())), in);

  Bytes out(100);
  uint32_t outlen = 100;
  ZLib::Decompress(stream.data(), static_cast<uint32_t>(stream.size()), out.data(), &outlen);
  EXPECT_EQ(outlen, in.size());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + outlen), in);
}

TEST(ZLib, ArrayFormsTakeASliceAndLeaveTheCallersArray) {
  Bytes framed = Text("##payload, payload, payload##");
  const Bytes before = framed;
  // Offset 2 and count 25 leave out the two '#' at each end of the 29 bytes.
  const Bytes stream = ZLib::Compress(framed, 2, 25, 6);
  EXPECT_EQ(framed, before);
  EXPECT_EQ(ZLib::Decompress(stream, 0, static_cast<int32_t>(stream.size())),
            Bytes(framed.begin() + 2, framed.end() - 2));
  // 20 + 20 = 40 runs past the 29 bytes.
  EXPECT_THROW(ZLib::Compress(framed, 20, 20, 6), std::out_of_range);
  EXPECT_THROW(ZLib::Decompress(framed, -1, 3), std::out_of_range);
}

TEST(ZLib, Checksums) {
  const Bytes abc = Text("abc");
  // zlib inverts the value on entry and exit, so this seed starts the register at zero. The
  // complement on the next line undoes the final inversion.
  EXPECT_EQ(ZLib::CRC32(0xFFFFFFFFu, abc.data(), 3), 0x359A672Fu);
  EXPECT_EQ(~ZLib::CRC32(0xFFFFFFFFu, abc.data(), 3), 0xCA6598D0u);
  EXPECT_EQ(ZLib::CRC32(0, abc.data(), 3), 0x352441C2u);  // the standard CRC-32 of "abc"
  // The low half is 1 + 97 + 98 + 99 = 295 (0x0127); the high half sums the running values 98 +
  // 196 + 295 = 589 (0x024D).
  EXPECT_EQ(ZLib::Adler32(1, abc.data(), 3), 0x024D0127u);
  // Both continue a running checksum.
  EXPECT_EQ(ZLib::Adler32(ZLib::Adler32(1, abc.data(), 1), abc.data() + 1, 2), 0x024D0127u);
  EXPECT_EQ(ZLib::CRC32(ZLib::CRC32(0, abc.data(), 2), abc.data() + 2, 1), 0x352441C2u);
  EXPECT_THROW(ZLib::CRC32(0, abc.data(), -1), std::out_of_range);
}

}  // namespace
}  // namespace Myrel::ContentManagement
