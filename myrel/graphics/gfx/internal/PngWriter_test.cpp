/*
 * Checks the PNG writer from two sides: stb_image decodes its files back to pixels, and zlib
 * verifies the chunk CRCs and the compressed stream, which a decoder may pass over. Pixels turns a
 * Picture into repeatable sample bytes, and PngWriter::Write makes the file from them. Chunks then
 * splits that file, and Inflated joins its IDAT data to recover the filtered rows. The tests build
 * on these helpers to compare pixels, thread counts, compressed sizes and refusals.
 */
#include "myrel/graphics/gfx/internal/PngWriter.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <string>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {
namespace {

struct Picture {
  uint32_t width, height, channels;
  // Random bytes when true; otherwise each channel holds one value over the whole picture.
  bool noise;
};

// The seed comes from the sides and channel count, so a failing picture is the same on the next
// run. Flat pictures give channel c the value 40 + 50 * c: an RGBA pixel is 40, 90, 140, 190, so
// its alpha is neither 0 nor 255, and swapped channels would show.
std::vector<uint8_t> Pixels(const Picture& picture) {
  std::vector<uint8_t> pixels(size_t{picture.width} * picture.height * picture.channels);
  std::mt19937 random(picture.width * 31 + picture.height * 7 + picture.channels);
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = picture.noise ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(40 + 50 * (i % picture.channels));
  }
  return pixels;
}

// PNG stores its integers with the high byte first: 00 00 01 02 reads as 258. The casts keep the
// shift by 24 in unsigned arithmetic.
uint32_t BigEndian(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// The chunks after the signature, each checked against its CRC (which stb_image does not read).
std::vector<Chunk> Chunks(const std::vector<uint8_t>& file) {
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // EXPECT and not ASSERT, because gtest's fatal checks can only be used in functions returning
  // void. The code therefore goes on after a failure, and a file too short for one chunk gives an
  // empty list.
  EXPECT_TRUE(file.size() >= 8 && std::equal(signature, signature + 8, file.begin()));
  std::vector<Chunk> chunks;
  // A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC, so 12 bytes is the smallest
  // one, with no data.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = BigEndian(&file[at]);
    // A length running past the end of the file stops the walk before its bytes are read; the
    // chunks found so far are still returned.
    if (at + 12 + length > file.size()) break;
    const uint8_t* type = &file[at + 4];
    // The CRC covers the type and the data but not the length field, hence length + 4 bytes
    // starting at the type. The stored value follows the data.
    EXPECT_EQ(crc32(0, type, length + 4), BigEndian(type + 4 + length)) << "chunk at " << at;
    chunks.push_back({std::string(type, type + 4), std::vector<uint8_t>(type + 4, type + 4 + length)});
    at += 12 + length;
  }
  return chunks;
}

// The colour types of the channel counts, as stb wrote them before.
int ColourType(uint32_t channels) { return std::array{0, 0, 4, 2, 6}[channels]; }

TEST(PngWriter, DecodesToThePixelsWrittenWithSoundChunks) {
  for (const Picture& picture :
       {Picture{1, 1, 3, true}, Picture{1, 1, 4, false}, Picture{16, 16, 3, true}, Picture{16, 16, 4, true},
        Picture{16, 16, 4, false}, Picture{5, 3, 3, true}, Picture{5, 3, 4, true}, Picture{257, 3, 3, true},
        Picture{257, 3, 4, false}, Picture{3, 257, 4, true}, Picture{7, 5, 1, true}, Picture{7, 5, 2, true}}) {
    SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height) + ", " +
                 std::to_string(picture.channels) + (picture.noise ? " channels, noise" : " channels, flat"));
    const std::vector<uint8_t> pixels = Pixels(picture);
    const std::vector<uint8_t> file = PngWriter::Write(pixels, picture.width, picture.height, picture.channels);

    int width = 0, height = 0, channels = 0;
    // The last argument 0 keeps the channels the file declares, so `channels` tests the colour
    // type as stb understands it.
    std::unique_ptr<uint8_t, decltype(&stbi_image_free)> decoded(
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 0),
        &stbi_image_free);
    ASSERT_TRUE(decoded) << stbi_failure_reason();
    EXPECT_EQ(width, static_cast<int>(picture.width));
    EXPECT_EQ(height, static_cast<int>(picture.height));
    ASSERT_EQ(channels, static_cast<int>(picture.channels));
    EXPECT_EQ(std::vector<uint8_t>(decoded.get(), decoded.get() + pixels.size()), pixels);

    const std::vector<Chunk> chunks = Chunks(file);
    // IHDR, at least one IDAT, and IEND. Fatal, since front() and back() below need a list that is
    // not empty.
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    // IHDR holds width and height in 4 bytes each, so the bit depth is at offset 8 and the colour
    // type at 9.
    ASSERT_EQ(chunks.front().data.size(), 13u);
    EXPECT_EQ(chunks.front().data[8], 8);  // bit depth
    EXPECT_EQ(chunks.front().data[9], ColourType(picture.channels));
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
    // Everything between the first and the last chunk must be IDAT, so a writer that adds another
    // kind of chunk fails here.
    for (size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT");
  }
}

// The level may change the size of the file but not its pixels. Level 0 stores the data without
// compressing it, and 9 is zlib's highest.
TEST(PngWriter, EveryDeflateLevelDecodesAlike) {
  const Picture picture{33, 9, 4, true};
  const std::vector<uint8_t> pixels = Pixels(picture);
  for (const int level : {0, 1, 3, 6, 9}) {
    const std::vector<uint8_t> file = PngWriter::Write(pixels, picture.width, picture.height, 4, level);
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<uint8_t, decltype(&stbi_image_free)> decoded(
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 4),
        &stbi_image_free);
    ASSERT_TRUE(decoded) << level;
    EXPECT_EQ(std::vector<uint8_t>(decoded.get(), decoded.get() + pixels.size()), pixels) << level;
  }
}

// The zlib stream of the IDAT chunks, inflated by zlib itself, which checks the Adler-32 at its end.
std::vector<uint8_t> Inflated(const std::vector<uint8_t>& file, size_t size) {
  std::vector<uint8_t> stream;
  // The stream may be cut into chunks at any byte, so the pieces only make sense once joined in
  // file order.
  for (const Chunk& chunk : Chunks(file)) {
    if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
  }
  // One byte more than expected, so that a stream one byte too long still inflates and the caller
  // sees the wrong size.
  std::vector<uint8_t> inflated(size + 1);
  // uncompress takes the room available in `length` and leaves the number of bytes written there.
  uLongf length = static_cast<uLongf>(inflated.size());
  EXPECT_EQ(uncompress(inflated.data(), &length, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
  inflated.resize(length);
  return inflated;
}

TEST(PngWriter, LargePicturesAreTheSameFileOnAnyNumberOfThreadsAndOneSoundStream) {
  for (const Picture& picture : {Picture{2048, 1024, 4, true}, Picture{2048, 1024, 4, false},
                                 Picture{2048, 1024, 3, true}, Picture{700, 301, 1, true}}) {
    SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height) + ", " +
                 std::to_string(picture.channels) + (picture.noise ? " channels, noise" : " channels, flat"));
    std::vector<uint8_t> pixels = Pixels(picture);
    if (!picture.noise) {
      // A gradient over the whole picture, so that rows differ and the bands refer back to each other.
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i / picture.channels * 3 / 7);
    }
    // The file made on one thread is the reference for the run on 8 threads and for the one with
    // default arguments, which also ties the default level to kLevel.
    const std::vector<uint8_t> file =
        PngWriter::Write(pixels, picture.width, picture.height, picture.channels, PngWriter::kLevel, 1);
    EXPECT_EQ(PngWriter::Write(pixels, picture.width, picture.height, picture.channels, PngWriter::kLevel, 8), file);
    EXPECT_EQ(PngWriter::Write(pixels, picture.width, picture.height, picture.channels), file);

    int width = 0, height = 0, channels = 0;
    std::unique_ptr<uint8_t, decltype(&stbi_image_free)> decoded(
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 0),
        &stbi_image_free);
    ASSERT_TRUE(decoded) << stbi_failure_reason();
    ASSERT_EQ(channels, static_cast<int>(picture.channels));
    EXPECT_EQ(std::vector<uint8_t>(decoded.get(), decoded.get() + pixels.size()), pixels);

    // Each row is preceded by one byte naming its filter: 2048 RGBA pixels take 8193 bytes.
    const size_t filteredRow = size_t{picture.width} * picture.channels + 1;
    const std::vector<uint8_t> inflated = Inflated(file, filteredRow * picture.height);
    ASSERT_EQ(inflated.size(), filteredRow * picture.height);
    // Filter type 4 is Paeth. The decoded pixels cannot show this, since a decoder undoes
    // whichever filter a row names.
    for (uint32_t y = 0; y < picture.height; ++y) EXPECT_EQ(inflated[y * filteredRow], 4) << "filter of row " << y;
  }
}

// Each band starts from the bytes before it, so a picture in bands is hardly larger than in one
// stream.
TEST(PngWriter, BandsCostLittleSizeAgainstOneStream) {
  const Picture picture{2048, 1024, 4, false};
  std::vector<uint8_t> pixels = Pixels(picture);
  std::mt19937 random(5);
  // A row is 2048 * 4 = 8192 bytes, so the ramp restarts on each one. It runs from 0 to 8191 / 37
  // = 221, and the noise adds at most 3, so no value wraps.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i % 8192) / 37 + random() % 4);
  const std::vector<uint8_t> file = PngWriter::Write(pixels, picture.width, picture.height, 4);
  // Compressing the writer's own filtered rows again leaves only the banding and the PNG framing
  // to differ, not the filtering.
  const std::vector<uint8_t> filtered = Inflated(file, size_t{2048 * 4 + 1} * 1024);
  std::vector<uint8_t> oneStream(compressBound(static_cast<uLong>(filtered.size())));
  uLongf oneStreamSize = static_cast<uLongf>(oneStream.size());
  ASSERT_EQ(compress2(oneStream.data(), &oneStreamSize, filtered.data(), static_cast<uLong>(filtered.size()),
                      PngWriter::kLevel),
            Z_OK);
  // Allows 2% for the bands and 200 bytes for framing that a bare zlib stream lacks: against
  // 1,000,000 bytes the file must stay below 1,020,200.
  EXPECT_LT(static_cast<double>(file.size()), static_cast<double>(oneStreamSize) * 1.02 + 200);
}

// The 64 bytes are just enough for 4 x 4 RGBA. A side or channel count of 0 needs no bytes, so
// only the range checks can refuse it, while 5 x 4 x 4 needs 80 and fails for its length.
TEST(PngWriter, RefusesPicturesItCannotWrite) {
  const std::vector<uint8_t> pixels(64);
  EXPECT_THROW(PngWriter::Write(pixels, 0, 4, 4), Error);
  EXPECT_THROW(PngWriter::Write(pixels, 4, 0, 4), Error);
  EXPECT_THROW(PngWriter::Write(pixels, 4, 4, 5), Error);
  EXPECT_THROW(PngWriter::Write(pixels, 4, 4, 0), Error);
  EXPECT_THROW(PngWriter::Write(pixels, 5, 4, 4), Error);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
