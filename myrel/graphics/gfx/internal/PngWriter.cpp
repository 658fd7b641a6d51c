#include "myrel/graphics/gfx/internal/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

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

// Deflate state for one stream. The default is a zlib stream (header and Adler-32 included); a
// negative window gives raw deflate, the blocks alone.
class Deflater {
 public:
  Deflater(int level, int windowBits, int memLevel) {
    if (deflateInit2(&stream_, level, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw Error("cannot start a zlib stream for a PNG file");
    }
  }
  // A window no larger than the data, and a hash table to match: zlib clears its tables for every
  // stream, which costs more than compressing a small tile.
  static Deflater ForSize(int level, size_t size) {
    int windowBits = 9;
    while (windowBits < 15 && (size_t{1} << windowBits) < size) ++windowBits;
    return Deflater(level, windowBits, std::max(1, windowBits - 7));
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Starts a new stream with the same settings; cheaper than a new Deflater.
  void Reset() {
    if (deflateReset(&stream_) != Z_OK) throw Error("cannot restart a zlib stream for a PNG file");
  }

  // The bytes a raw stream may refer back to before its first byte.
  void SetDictionary(std::span<const uint8_t> bytes) {
    if (deflateSetDictionary(&stream_, bytes.data(), static_cast<uInt>(bytes.size())) != Z_OK) {
      throw Error("cannot start a zlib stream for a PNG file");
    }
  }

  void Add(std::span<const uint8_t> bytes, int flush, std::vector<uint8_t>& out) {
    stream_.next_in = const_cast<Bytef*>(bytes.data());
    stream_.avail_in = static_cast<uInt>(bytes.size());
    int result = Z_OK;
    do {
      uint8_t buffer[16384];
      stream_.next_out = buffer;
      stream_.avail_out = sizeof buffer;
      result = deflate(&stream_, flush);
      if (result == Z_STREAM_ERROR) throw Error("compressing a PNG file failed");
      out.insert(out.end(), buffer, buffer + (sizeof buffer - stream_.avail_out));
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  }

 private:
  // Built by the constructor only: moving a z_stream would leave zlib's state pointing at the old
  // place.
  z_stream stream_{};
};

// The rows of a picture and how they are filtered.
struct Rows {
  std::span<const uint8_t> pixels;
  size_t length;  // bytes of a row before filtering
  uint32_t count;
  uint32_t channels;

  size_t FilteredLength() const { return length + 1; }

  // Rows first ... last - 1, filtered, appended to `out`.
  void Filter(uint32_t first, uint32_t last, std::vector<uint8_t>& out) const {
    const std::vector<uint8_t> zeros(length, 0);
    const size_t at = out.size();
    out.resize(at + size_t{last - first} * FilteredLength());
    for (uint32_t y = first; y < last; ++y) {
      const uint8_t* row = pixels.data() + y * length;
      const uint8_t* above = y == 0 ? zeros.data() : row - length;
      FilterRow(row, above, length, channels, out.data() + at + (y - first) * FilteredLength());
    }
  }
};

std::vector<uint8_t> CompressedInOneStream(const Rows& rows, int level) {
  const std::vector<uint8_t> zeros(rows.length, 0);
  std::vector<uint8_t> filtered(rows.FilteredLength());
  std::vector<uint8_t> compressed;
  Deflater deflater = Deflater::ForSize(level, rows.FilteredLength() * rows.count);
  for (uint32_t y = 0; y < rows.count; ++y) {
    const uint8_t* row = rows.pixels.data() + y * rows.length;
    const uint8_t* above = y == 0 ? zeros.data() : row - rows.length;
    FilterRow(row, above, rows.length, rows.channels, filtered.data());
    deflater.Add(filtered, y + 1 == rows.count ? Z_FINISH : Z_NO_FLUSH, compressed);
  }
  return compressed;
}

// Large pictures are compressed in bands of whole rows on several threads, as one zlib stream:
// each band is raw deflate ended by a sync flush (which ends on a byte boundary, so the bands join
// by concatenation), the last band ends the stream, and each band starts with the 32 KiB of
// filtered bytes before it as its dictionary, so that it loses little against one stream. The
// bands are cut by size alone, so the file is the same for any number of threads.
constexpr size_t kBandBytes = size_t{256} << 10;
constexpr size_t kDictionaryBytes = size_t{32} << 10;

struct Band {
  std::vector<uint8_t> compressed;
  uLong adler = 0;
  size_t filteredSize = 0;
};

// The zlib header that deflate writes for a 32 KiB window: the level class in the flags, and the
// check bits that make the pair a multiple of 31.
std::array<uint8_t, 2> ZlibHeader(int level) {
  if (level == Z_DEFAULT_COMPRESSION) level = 6;
  const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = (0x78u << 8) | (levelClass << 6);
  header += 31 - header % 31;
  return {static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)};
}

void CompressBand(const Rows& rows, uint32_t rowsPerBand, size_t index, Deflater& deflater, Band& band) {
  const uint32_t first = static_cast<uint32_t>(index * rowsPerBand);
  const uint32_t last = std::min<uint32_t>(rows.count, first + rowsPerBand);
  const uint32_t dictionaryRows = std::min<uint32_t>(
      first, static_cast<uint32_t>((kDictionaryBytes + rows.FilteredLength() - 1) / rows.FilteredLength()));
  std::vector<uint8_t> filtered;
  rows.Filter(first - dictionaryRows, last, filtered);
  const size_t bandAt = size_t{dictionaryRows} * rows.FilteredLength();
  const std::span<const uint8_t> bytes = std::span(filtered).subspan(bandAt);
  deflater.Reset();
  if (bandAt != 0) {
    const size_t dictionary = std::min(bandAt, kDictionaryBytes);
    deflater.SetDictionary(std::span(filtered).subspan(bandAt - dictionary, dictionary));
  }
  deflater.Add(bytes, last == rows.count ? Z_FINISH : Z_SYNC_FLUSH, band.compressed);
  band.adler = adler32_z(adler32(0L, Z_NULL, 0), bytes.data(), bytes.size());
  band.filteredSize = bytes.size();
}

std::vector<uint8_t> CompressedInBands(const Rows& rows, int level, unsigned threads) {
  const uint32_t rowsPerBand = static_cast<uint32_t>(std::max<size_t>(1, kBandBytes / rows.FilteredLength()));
  const size_t bandCount = (rows.count + rowsPerBand - 1) / rowsPerBand;
  std::vector<Band> bands(bandCount);
  std::atomic<size_t> next = 0;
  std::atomic<bool> failed = false;
  std::exception_ptr failure;
  std::mutex failureMutex;
  const auto work = [&] {
    try {
      Deflater deflater(level, -15, 8);
      for (size_t i = next.fetch_add(1); i < bandCount && !failed.load(); i = next.fetch_add(1)) {
        CompressBand(rows, rowsPerBand, i, deflater, bands[i]);
      }
    } catch (...) {
      const std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
      failed.store(true);
    }
  };
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const size_t workers = std::min<size_t>(threads, bandCount);
  {
    std::vector<std::jthread> pool;
    pool.reserve(workers - 1);
    for (size_t t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);

  const std::array<uint8_t, 2> header = ZlibHeader(level);
  std::vector<uint8_t> compressed(header.begin(), header.end());
  size_t total = header.size() + 4;
  for (const Band& band : bands) total += band.compressed.size();
  compressed.reserve(total);
  uLong adler = adler32(0L, Z_NULL, 0);
  for (const Band& band : bands) {
    compressed.insert(compressed.end(), band.compressed.begin(), band.compressed.end());
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredSize));
  }
  AppendBigEndian(compressed, static_cast<uint32_t>(adler));
  return compressed;
}

std::vector<uint8_t> CompressedRows(const Rows& rows, int level, unsigned threads) {
  if (rows.FilteredLength() * rows.count <= kBandBytes) return CompressedInOneStream(rows, level);
  return CompressedInBands(rows, level, threads);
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
                                      uint32_t channels, int level, unsigned threads) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    throw Error("cannot write a PNG file of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  if (channels < 1 || channels > 4) throw Error("cannot write a PNG file of " + std::to_string(channels) + " channels");
  if (pixels.size() / height / width < channels) throw Error("too few pixels for a PNG file");
  const Rows rows{pixels, size_t{width} * channels, height, channels};
  const std::vector<uint8_t> compressed = CompressedRows(rows, level, threads);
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
