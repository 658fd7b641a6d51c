/*
 * Checks the LZO codec by round trips, by hand-built damaged chunks and by comparing the pointer
 * forms with the array forms. Small helpers build chunks and decode them with a chosen capacity,
 * and noise comes from fixed seeds so that runs repeat exactly. Several tests place guard bytes of
 * 0xAA behind the permitted room to catch writes past it. The chunk scans are tested on both forms
 * together, because they differ on purpose in what they accept.
 */
#include "myrel/codecs/LZO.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <algorithm>
#include <map>
#include <random>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return {s.begin(), s.end()}; }

// The Mersenne Twister's output is fixed by the C++ standard, so a seed gives the same bytes on
// each platform.
Bytes Incompressible(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Room is reckoned from the whole input although the trailing bytes are not compressed, so it is
// more than enough. `length` starts at 0 because the compressor does not read it as a capacity.
Bytes Chunk(const Bytes& in, int32_t trail = 3, bool forceDword = false) {
  Bytes out(6 + static_cast<size_t>(trail) + LZO::WorstCaseCompressedSize(in.size()));
  uint32_t length = 0;
  LZO::CompressChunk(in.data(), static_cast<uint32_t>(in.size()), out.data(), &length, trail, forceDword);
  out.resize(length);
  return out;
}

// `capacity` is the exact room offered, so passing the expected size also proves that the decoder
// needs no slack.
Bytes DecodePointerForm(const Bytes& chunk, uint32_t capacity) {
  Bytes out(capacity);
  uint32_t length = capacity;
  LZO::DecompressChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), out.data(), &length);
  out.resize(length);
  return out;
}

uint16_t U16At(const Bytes& b, size_t i) { return static_cast<uint16_t>(b[i] | (b[i + 1] << 8)); }
uint32_t U32At(const Bytes& b, size_t i) { return U16At(b, i) | (uint32_t{U16At(b, i + 2)} << 16); }

// With three trailing bytes, "0123456" is compressed and "789" stored raw. The stream is one
// opcode, seven literals and the 3-byte marker, 11 bytes, which makes a chunk of 2 + 11 + 3 = 16.
TEST(LZO, ShortChunkOfTenBytes) {
  const Bytes in = Text("0123456789");
  const Bytes chunk = Chunk(in);
  const uint16_t streamLength = U16At(chunk, 0);
  ASSERT_EQ(chunk.size(), 2u + streamLength + 3);
  EXPECT_EQ(Bytes(chunk.end() - 3, chunk.end()), Text("789"));
  EXPECT_EQ(Bytes(chunk.end() - 6, chunk.end() - 3), (Bytes{0x11, 0, 0})) << "stream ends with its marker";
  EXPECT_EQ(DecodePointerForm(chunk, 10), in);
  EXPECT_EQ(LZO::DecompressChunk(chunk, 0, static_cast<int32_t>(chunk.size())), in);
}

TEST(LZO, ForcedLongFormChunk) {
  const Bytes in = Text("0123456789");
  const Bytes shortChunk = Chunk(in);
  const Bytes chunk = Chunk(in, 3, true);
  const uint32_t streamLength = U32At(chunk, 2);
  EXPECT_EQ(U16At(chunk, 0), 0xFFFF);
  EXPECT_EQ(streamLength, U16At(shortChunk, 0));
  ASSERT_EQ(chunk.size(), 6u + streamLength + 3);
  // Past the prefixes, 6 bytes against 2, both forms must hold the same stream and trailing bytes.
  EXPECT_EQ(Bytes(chunk.begin() + 6, chunk.end()), Bytes(shortChunk.begin() + 2, shortChunk.end()));
  EXPECT_EQ(DecodePointerForm(chunk, 10), in);
  EXPECT_EQ(LZO::DecompressChunk(chunk, 0, static_cast<int32_t>(chunk.size())), in);
}

// The form switches when the stream reaches 0xFFFF bytes, not 0x10000. Incompressible input
// grows by a known amount, so search the input size whose stream is 0xFFFE, 0xFFFF and 0x10000.
TEST(LZO, LongFormFromAStreamOf0xFFFFBytes) {
  // Covers the largest input the loop can cut from it, 65,999 + 3 bytes.
  const Bytes noise = Incompressible(70000, 7);
  std::map<uint32_t, Bytes> chunkOfStreamLength;
  for (size_t size = 65000; size < 66000 && chunkOfStreamLength.size() < 3; ++size) {
    // The three extra bytes become the raw trail, so exactly `size` bytes are compressed.
    Bytes in(noise.begin(), noise.begin() + static_cast<long>(size) + 3);
    Bytes chunk = Chunk(in);
    // The length is read from whichever prefix the chunk has; a first word of 0xFFFF means it
    // stands in the next four bytes.
    const uint32_t stream = U16At(chunk, 0) == 0xFFFF ? U32At(chunk, 2) : U16At(chunk, 0);
    if (stream >= 0xFFFE && stream <= 0x10000) chunkOfStreamLength.emplace(stream, std::move(chunk));
    if (stream > 0x10000) break;
  }
  // Only 0xFFFF is required. The lengths on either side are checked when the search meets them,
  // since one more input byte need not add exactly one stream byte.
  ASSERT_TRUE(chunkOfStreamLength.count(0xFFFF)) << "no input size gave a stream of exactly 0xFFFF bytes";
  for (const auto& [stream, chunk] : chunkOfStreamLength) {
    SCOPED_TRACE(stream);
    const bool longForm = stream >= 0xFFFF;
    EXPECT_EQ(U16At(chunk, 0), longForm ? 0xFFFF : stream);
    EXPECT_EQ(chunk.size(), (longForm ? 6u : 2u) + stream + 3);
    // The array form runs first because its result supplies the exact capacity for the pointer
    // form, and the two outputs are then compared.
    const Bytes decoded = LZO::DecompressChunk(chunk, 0, static_cast<int32_t>(chunk.size()));
    EXPECT_EQ(DecodePointerForm(chunk, static_cast<uint32_t>(decoded.size())), decoded);
  }
}

TEST(LZO, StoredChunkDecodesInBothForms) {
  const Bytes stored = {0, 0, 'a', 'b', 'c', 'd', 'e'};
  EXPECT_EQ(DecodePointerForm(stored, 5), Text("abcde"));
  EXPECT_EQ(LZO::DecompressChunk(stored, 0, 7), Text("abcde"));
  // A bare stored prefix is a valid chunk that decodes to nothing, even with no room at all.
  EXPECT_EQ(DecodePointerForm({0, 0}, 0), Bytes{});
}

TEST(LZO, ChunkRoundTripsAcrossTrailCountsAndSizes) {
  std::mt19937 random(3);
  for (size_t size : {size_t{3}, size_t{4}, size_t{100}, size_t{4096}, size_t{200000}}) {
    Bytes in(size);
    // In each run of 251 bytes the first 128 follow a short repeating pattern and the other 123
    // are noise, so streams mix matches with literals.
    for (size_t i = 0; i < size; ++i) in[i] = static_cast<uint8_t>(i % 251 < 128 ? i % 7 : random());
    // A trail equal to the size leaves nothing to compress, and the stream is then just its end
    // marker.
    for (int32_t trail : {0, 3, static_cast<int32_t>(size)}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, trail " + std::to_string(trail));
      const Bytes chunk = Chunk(in, trail);
      EXPECT_EQ(Bytes(chunk.end() - trail, chunk.end()), Bytes(in.end() - trail, in.end()));
      EXPECT_EQ(DecodePointerForm(chunk, static_cast<uint32_t>(size)), in);
      if (size >= 100) {
        EXPECT_EQ(LZO::DecompressChunk(chunk, 0, static_cast<int32_t>(chunk.size())), in);
      }
    }
  }
}

TEST(LZO, ArrayFormsHonourOffsetAndCount) {
  const Bytes in = Text("0123456789abcdef0123456789abcdef");
  // Two bytes before the chunk and one after it show that the decoder keeps to the given range; a
  // stray 'y' would otherwise appear as an extra trailing byte.
  Bytes framed = Text("xx");
  const Bytes chunk = Chunk(in);
  framed.insert(framed.end(), chunk.begin(), chunk.end());
  framed.push_back('y');
  EXPECT_EQ(LZO::DecompressChunk(framed, 2, static_cast<int32_t>(chunk.size())), in);

  const Bytes stream = LZO::CompressRaw(framed, 2, 20);
  EXPECT_EQ(LZO::DecompressRaw(stream, 0, static_cast<int32_t>(stream.size())),
            Bytes(framed.begin() + 2, framed.begin() + 22));

  // A negative offset, a negative count and two ranges past the end. The exception is
  // std::out_of_range rather than Error, because the range is checked before any LZO work starts.
  for (auto [offset, count] : {std::pair{-1, 2}, {0, -1}, {30, 10}, {0, 100}}) {
    EXPECT_THROW(LZO::DecompressChunk(framed, offset, count), std::out_of_range);
    EXPECT_THROW(LZO::DecompressRaw(framed, offset, count), std::out_of_range);
    EXPECT_THROW(LZO::CompressRaw(framed, offset, count), std::out_of_range);
  }
}

TEST(LZO, ArrayCompressRawRefusesStreamsLargerThanTwiceTheInput) {
  // One byte becomes a stream of 5 bytes (literal run plus end marker): more than 2 x 1.
  EXPECT_THROW(LZO::CompressRaw(Text("x"), 0, 1), Error);
  // Noise does grow a little when compressed, but at this size it stays far below the 2,000-byte
  // limit.
  const Bytes noise = Incompressible(1000, 1);
  const Bytes stream = LZO::CompressRaw(noise, 0, 1000);
  EXPECT_EQ(LZO::DecompressRaw(stream, 0, static_cast<int32_t>(stream.size())), noise);
}

TEST(LZO, ArrayDecompressRawLimitsOutputToTenTimesTheStream) {
  const Bytes zeros(100000, 0);
  Bytes stream(LZO::WorstCaseCompressedSize(zeros.size()));
  uint32_t length = 0;
  LZO::CompressRaw(zeros.data(), static_cast<uint32_t>(zeros.size()), stream.data(), &length);
  stream.resize(length);
  // Makes sure the zeros shrink by more than ten times, without which the expected errors below
  // would prove nothing.
  ASSERT_LT(stream.size() * 10, zeros.size());
  EXPECT_THROW(LZO::DecompressRaw(stream, 0, static_cast<int32_t>(stream.size())), Error);
  EXPECT_THROW(LZO::DecompressChunk(Chunk(zeros), 0, static_cast<int32_t>(Chunk(zeros).size())), Error);
}

TEST(LZO, ArrayCompressChunkIsNotProvided) {
  try {
    LZO::CompressChunk(Text("abcdef"), 0, 6, 3);
    FAIL();
  } catch (const Error& e) {
    // The text is compared literally, so its spelling has to match the one thrown in the codec.
    EXPECT_STREQ(e.what(), "Not implimented");
  }
}

// Damaged chunks fail with an error and never write past the room given.
TEST(LZO, DamagedChunksFailCleanly) {
  const Bytes good = Chunk(Text("some texture data, some texture data, some texture data"));
  Bytes corrupt = good;
  // Index 2 is the first stream byte, just after the short prefix. As a first opcode, 0xFF asks
  // for 255 - 17 = 238 literals.
  corrupt[2] = 0xFF;  // the first opcode now asks for a literal run longer than the stream
  // Declares 16 stream bytes while only 3 follow the 6-byte prefix.
  Bytes longTooShort = {0xFF, 0xFF, 0x10, 0, 0, 0, 0x11, 0, 0};
  struct Case {
    const char* name;
    Bytes chunk;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {5}},
      {"short length past the end", {0x40, 0x00, 0x11, 0, 0}},
      {"long form without its length", {0xFF, 0xFF, 1, 0}},
      {"long length past the end", longTooShort},
      {"truncated stream", Bytes(good.begin(), good.end() - 4)},
      {"corrupt stream", corrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer is larger than the 100 bytes declared below, so a write past the declared room
    // lands in the 0xAA filling and is seen.
    Bytes out(1000, 0xAA);
    uint32_t length = 100;
    EXPECT_THROW(LZO::DecompressChunk(c.chunk.data(), static_cast<uint32_t>(c.chunk.size()), out.data(), &length),
                 Error);
    EXPECT_TRUE(std::all_of(out.begin() + 100, out.end(), [](uint8_t b) { return b == 0xAA; }));
    EXPECT_THROW(LZO::DecompressChunk(c.chunk, 0, static_cast<int32_t>(c.chunk.size())), Error);
  }
}

TEST(LZO, PointerFormRefusesOutputThatDoesNotFitTheRoom) {
  const Bytes in = Text("0123456789abcdefghij");
  const Bytes chunk = Chunk(in);
  // Rooms 0 and 16 run out while the stream is decoded; 19 passes that stage but leaves 2 bytes
  // for 3 raw ones.
  for (uint32_t room : {0u, 16u, 19u}) {  // 17 decoded bytes, then 3 raw ones
    SCOPED_TRACE(room);
    Bytes out(room + 8, 0xAA);
    uint32_t length = room;
    EXPECT_THROW(LZO::DecompressChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), out.data(), &length), Error);
    EXPECT_TRUE(std::all_of(out.begin() + room, out.end(), [](uint8_t b) { return b == 0xAA; }));
  }
  const Bytes stored = {0, 0, 1, 2, 3};
  Bytes out(2);
  uint32_t length = 2;
  EXPECT_THROW(LZO::DecompressChunk(stored.data(), 5, out.data(), &length), Error);
}

TEST(LZO, CompressChunkRefusesATrailLongerThanTheInput) {
  Bytes out(100);
  uint32_t length = 0;
  // One buffer can serve as input and output here because the trail is checked before anything is
  // read or written.
  EXPECT_THROW(LZO::CompressChunk(out.data(), 2, out.data() + 10, &length, 3), Error);
  EXPECT_THROW(LZO::CompressChunk(out.data(), 2, out.data() + 10, &length, -1), Error);
}

Bytes BackToBack(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The first chunk's raw bytes are "vel", and the scan resumes at the 'e'. The pair "el" reads as a
// length of 27,749, far past the buffer, so the scan steps on until it reaches the second chunk.
TEST(LZO, FindChunksLocatesChunksWrittenBackToBack) {
  const Bytes first = Chunk(Text("the first level of a texture, the first level"));
  const Bytes second = Chunk(Text("and the second, smaller level of it"), 3, true);
  const Bytes buffer = BackToBack({first, second, Text("tail")});

  const auto table = LZO::FindChunks(buffer);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0][0], 0u);
  EXPECT_EQ(table[0][1], first.size() - 3);
  EXPECT_EQ(table[1][0], table[0][0] + table[0][1] + 3) << "the scan resumes inside the trailing bytes";
  EXPECT_EQ(table[1][1], second.size() - 3);
  EXPECT_EQ(LZO::FindChunks(buffer.data(), static_cast<uint32_t>(buffer.size())), table);
}

TEST(LZO, FindChunksFormsDifferAtTheEndOfTheBuffer) {
  // No trailing bytes, so the stream ends with the buffer, which is the one case where the bounds
  // checks of the two forms disagree.
  Bytes chunk = Chunk(Text("a level whose stream ends the buffer, a level"), 0);
  chunk.insert(chunk.begin(), {'p', 'a', 'd'});
  const auto arrayTable = LZO::FindChunks(chunk);
  ASSERT_EQ(arrayTable.size(), 1u);
  EXPECT_EQ(arrayTable[0], (std::array<uint32_t, 2>{3, static_cast<uint32_t>(chunk.size() - 3)}));
  EXPECT_TRUE(LZO::FindChunks(chunk.data(), static_cast<uint32_t>(chunk.size())).empty());
}

TEST(LZO, FindChunksArrayFormSkipsCandidatesThatDoNotDecode) {
  // A prefix and an end marker in the right places around bytes that are not a stream.
  const Bytes fake = {0x08, 0x00, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0x11, 0x00, 0x00, 0, 0, 0};
  EXPECT_TRUE(LZO::FindChunks(fake).empty());
  EXPECT_EQ(LZO::FindChunks(fake.data(), static_cast<uint32_t>(fake.size())).size(), 1u);
}

// A scan needs 8 bytes to take its first step. With fewer, the 0xFF bytes would look like a
// long-form marker whose length field may lie outside the buffer.
TEST(LZO, FindChunksOfShortBuffersIsEmpty) {
  for (size_t size = 0; size <= 7; ++size) {
    const Bytes buffer(size, 0xFF);
    EXPECT_TRUE(LZO::FindChunks(buffer).empty());
    EXPECT_TRUE(LZO::FindChunks(buffer.data(), static_cast<uint32_t>(size)).empty());
  }
}

TEST(LZO, FindChunksSurvivesLengthsThatOverflow) {
  // The declared length is 0xFFFFFFFE. Adding 6 in 32 bits would wrap to 4 and seem to fit the 12
  // bytes; in 64 bits it stays 4,294,967,300 and is refused.
  const Bytes buffer = {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x11, 0, 0, 0, 0, 0};
  EXPECT_TRUE(LZO::FindChunks(buffer).empty());
  EXPECT_TRUE(LZO::FindChunks(buffer.data(), static_cast<uint32_t>(buffer.size())).empty());
}

TEST(LZO, RawPointerFormsMatchTheLibrary) {
  const Bytes in = Text("raw streams are what animations hold, raw streams");
  Bytes stream(LZO::WorstCaseCompressedSize(in.size()));
  uint32_t length = 0;
  LZO::CompressRaw(in.data(), static_cast<uint32_t>(in.size()), stream.data(), &length);
  Bytes out(in.size());
  lzo_uint produced = out.size();
  // Decoding with the library directly shows that the compressor's output is a plain LZO1X stream,
  // with no prefix added.
  ASSERT_EQ(lzo1x_decompress_safe(stream.data(), length, out.data(), &produced, nullptr), LZO_E_OK);
  EXPECT_EQ(out, in);

  uint32_t outlen = static_cast<uint32_t>(in.size());
  LZO::DecompressRaw(stream.data(), length, out.data(), &outlen);
  EXPECT_EQ(outlen, in.size());
  // One byte too little room must raise an error instead of returning a shortened result.
  outlen = static_cast<uint32_t>(in.size() - 1);
  EXPECT_THROW(LZO::DecompressRaw(stream.data(), length, out.data(), &outlen), Error);
}

}  // namespace
}  // namespace Myrel::ContentManagement
