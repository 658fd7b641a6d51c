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
  bool noise;
};

std::vector<uint8_t> Pixels(const Picture& picture) {
  std::vector<uint8_t> pixels(size_t{picture.width} * picture.height * picture.channels);
  std::mt19937 random(picture.width * 31 + picture.height * 7 + picture.channels);
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = picture.noise ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(40 + 50 * (i % picture.channels));
  }
  return pixels;
}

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
  EXPECT_TRUE(file.size() >= 8 && std::equal(signature, signature + 8, file.begin()));
  std::vector<Chunk> chunks;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = BigEndian(&file[at]);
    if (at + 12 + length > file.size()) break;
    const uint8_t* type = &file[at + 4];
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
    std::unique_ptr<uint8_t, decltype(&stbi_image_free)> decoded(
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 0),
        &stbi_image_free);
    ASSERT_TRUE(decoded) << stbi_failure_reason();
    EXPECT_EQ(width, static_cast<int>(picture.width));
    EXPECT_EQ(height, static_cast<int>(picture.height));
    ASSERT_EQ(channels, static_cast<int>(picture.channels));
    EXPECT_EQ(std::vector<uint8_t>(decoded.get(), decoded.get() + pixels.size()), pixels);

    const std::vector<Chunk> chunks = Chunks(file);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    ASSERT_EQ(chunks.front().data.size(), 13u);
    EXPECT_EQ(chunks.front().data[8], 8);  // bit depth
    EXPECT_EQ(chunks.front().data[9], ColourType(picture.channels));
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
    for (size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT");
  }
}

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
