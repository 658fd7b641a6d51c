#include "myrel/graphics/gfx/internal/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {

namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// PNG colour types by channel count (index 0 unused): gray, gray + alpha, RGB, RGBA.
constexpr std::array<uint8_t, 5> kColourType = {0, 0, 4, 2, 6};
// Deflate output is cut into IDAT chunks of this size at most; readers take any split.
constexpr size_t kMaxChunkData = size_t{1} << 20;
constexpr uint32_t kMaxSide = 0x7fffffff;

// Every row takes the Paeth filter: on our textures choosing the filter of each row by the least
// sum of its bytes picks Paeth for nearly all rows and gains under 0.1% of size for three times
// the time.
constexpr uint8_t kPaethFilter = 4;

void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendChunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> data) {
  AppendBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32_z(crc32(0L, Z_NULL, 0), out.data() + typeAt, out.size() - typeAt);
  AppendBigEndian(out, static_cast<uint32_t>(crc));
}

// Of left, up and up-left, the one nearest to left + up - up-left (ties in that order); written
// without branches so that the compiler can run it over many bytes at once.
uint8_t Paeth(int left, int up, int upLeft) {
  const int toLeft = std::abs(up - upLeft);
  const int toUp = std::abs(left - upLeft);
  const int toUpLeft = std::abs(left + up - 2 * upLeft);
  const int upOrUpLeft = toUp <= toUpLeft ? up : upLeft;
  return static_cast<uint8_t>(toLeft <= toUp && toLeft <= toUpLeft ? left : upOrUpLeft);
}

// The filter type byte, then the row less its Paeth prediction. The first pixel has nothing on its
// left, so it is done apart and the rest runs without a test.
void FilterRow(const uint8_t* row, const uint8_t* above, size_t length, size_t bpp, uint8_t* out) {
  out[0] = kPaethFilter;
  ++out;
  for (size_t i = 0; i < bpp && i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - Paeth(0, above[i], 0));
  for (size_t i = bpp; i < length; ++i) {
    out[i] = static_cast<uint8_t>(row[i] - Paeth(row[i - bpp], above[i], above[i - bpp]));
  }
}

class Deflater {
 public:
  // A window no larger than the data, and a hash table to match: zlib clears its tables for every
  // stream, which costs more than compressing a small tile.
  Deflater(int level, size_t size) {
    int windowBits = 9;
    while (windowBits < 15 && (size_t{1} << windowBits) < size) ++windowBits;
    const int memLevel = std::max(1, windowBits - 7);
    if (deflateInit2(&stream_, level, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw Error("cannot start a zlib stream for a PNG file");
    }
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void Add(std::span<const uint8_t> bytes, bool last, std::vector<uint8_t>& out) {
    stream_.next_in = const_cast<Bytef*>(bytes.data());
    stream_.avail_in = static_cast<uInt>(bytes.size());
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    do {
      uint8_t buffer[16384];
      stream_.next_out = buffer;
      stream_.avail_out = sizeof buffer;
      result = deflate(&stream_, flush);
      if (result == Z_STREAM_ERROR) throw Error("compressing a PNG file failed");
      out.insert(out.end(), buffer, buffer + (sizeof buffer - stream_.avail_out));
    } while (stream_.avail_out == 0 || (last && result != Z_STREAM_END));
  }

 private:
  z_stream stream_{};
};

std::vector<uint8_t> CompressedRows(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, uint32_t channels,
                                    int level) {
  const size_t length = size_t{width} * channels;
  std::vector<uint8_t> zeros(length, 0);
  std::vector<uint8_t> filtered(length + 1);
  std::vector<uint8_t> compressed;
  Deflater deflater(level, (length + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels.data() + y * length;
    const uint8_t* above = y == 0 ? zeros.data() : row - length;
    FilterRow(row, above, length, channels, filtered.data());
    deflater.Add(filtered, y + 1 == height, compressed);
  }
  return compressed;
}

std::vector<uint8_t> Header(uint32_t width, uint32_t height, uint32_t channels) {
  std::vector<uint8_t> header;
  AppendBigEndian(header, width);
  AppendBigEndian(header, height);
  // Bit depth 8, the colour type, deflate, the five adaptive filters, no interlace.
  header.insert(header.end(), {8, kColourType[channels], 0, 0, 0});
  return header;
}

}  // namespace

std::vector<uint8_t> PngWriter::Write(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                                      uint32_t channels, int level) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    throw Error("cannot write a PNG file of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  if (channels < 1 || channels > 4) throw Error("cannot write a PNG file of " + std::to_string(channels) + " channels");
  if (pixels.size() / height / width < channels) throw Error("too few pixels for a PNG file");
  const std::vector<uint8_t> compressed = CompressedRows(pixels, width, height, channels, level);
  std::vector<uint8_t> out(kSignature.begin(), kSignature.end());
  out.reserve(compressed.size() + 64 + compressed.size() / kMaxChunkData * 12);
  AppendChunk(out, "IHDR", Header(width, height, channels));
  for (size_t at = 0; at < compressed.size(); at += kMaxChunkData) {
    AppendChunk(out, "IDAT", std::span(compressed).subspan(at, std::min(kMaxChunkData, compressed.size() - at)));
  }
  AppendChunk(out, "IEND", {});
  return out;
}

}  // namespace Myrel::ContentManagement::gfx
