/*
 * Packs and unpacks LZO1X streams and the length-prefixed chunks around them, and scans buffers
 * for such chunks. Decoding a chunk first turns its prefix into a ChunkLayout, checked against the
 * chunk's size, then decodes the stream and appends the raw bytes behind it. Pointer forms work
 * within the caller's room, while array forms allocate their own and cap its size. The library is
 * initialised at the entry points that reach it, so the decoding helper used by the scan relies on
 * its caller for that.
 */
#include "myrel/codecs/LZO.h"

#include <lzo/lzo1x.h>

#include <cstring>
#include <string>

#include "myrel/common/ArraySlice.h"
#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

namespace {

constexpr uint8_t kEndOfStream[3] = {0x11, 0x00, 0x00};
constexpr const char* kChunk = "LZO chunk";

void InitialiseLibrary() { lzo_init(); }

std::string LibraryErrorName(int code) {
  switch (code) {
    case LZO_E_OUT_OF_MEMORY:
      return "out of memory";
    case LZO_E_INPUT_OVERRUN:
      return "the stream ends early";
    case LZO_E_OUTPUT_OVERRUN:
      return "the output does not fit";
    case LZO_E_LOOKBEHIND_OVERRUN:
      return "a match points before the start of the output";
    case LZO_E_EOF_NOT_FOUND:
      return "no end-of-stream marker";
    case LZO_E_INPUT_NOT_CONSUMED:
      return "bytes follow the end-of-stream marker";
    default:
      return "error " + std::to_string(code);
  }
}

// Built byte by byte as little-endian, so neither host byte order nor alignment matters: the bytes
// 05 01 give 0x0105, or 261.
uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void StoreU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Decodes into `out`, returning the bytes produced or the library's error code.
int DecodeStream(std::span<const uint8_t> stream, std::span<uint8_t> out, size_t& produced) {
  // In and out for the library: the room on entry, the bytes written on return. The result is the
  // library's status code alone; the count travels through `produced`.
  lzo_uint length = out.size();
  const int result = lzo1x_decompress_safe(stream.data(), stream.size(), out.data(), &length, nullptr);
  produced = length;
  return result;
}

// The array form's decoder: room for ten times the stream, and exactly the bytes produced.
std::vector<uint8_t> DecodeStreamWithTenfoldRoom(std::span<const uint8_t> stream) {
  InitialiseLibrary();
  std::vector<uint8_t> out(stream.size() * 10);
  size_t produced = 0;
  const int result = DecodeStream(stream, out, produced);
  if (result != LZO_E_OK) {
    throw Error("LZO decompression failed: " + LibraryErrorName(result) + " (stream of " +
                std::to_string(stream.size()) + " bytes, room for " + std::to_string(out.size()) + ")");
  }
  out.resize(produced);
  return out;
}

// Tests a scan candidate by decoding it and dropping the output. A stream that expands more than
// tenfold counts as not decoding, and so does one whose end marker comes before its last byte,
// since the library reports leftover input as an error.
bool DecodesWithTenfoldRoom(std::span<const uint8_t> stream) {
  std::vector<uint8_t> out(stream.size() * 10);
  size_t produced = 0;
  return DecodeStream(stream, out, produced) == LZO_E_OK;
}

// `streamEnd` must be at least 3 and inside the buffer; callers test both first in the same
// condition.
bool EndsWithMarker(const uint8_t* data, uint64_t streamEnd) {
  return std::memcmp(data + streamEnd - 3, kEndOfStream, 3) == 0;
}

// Where a chunk's stream starts and how long it is, after checking that the prefix and stream
// lie inside the chunk.
struct ChunkLayout {
  bool stored;
  size_t streamOffset;
  size_t streamLength;
};

// Tells the three forms apart by the first two bytes. A 10-byte chunk with prefix 5 has its stream
// at bytes 2 to 6 and three raw bytes after it.
ChunkLayout ReadChunkLayout(std::span<const uint8_t> chunk) {
  if (chunk.size() < 2) {
    throw FormatError(kChunk, 0, "a chunk of " + std::to_string(chunk.size()) + " bytes has no length prefix");
  }
  const uint16_t prefix = LoadU16(chunk.data());
  if (prefix == 0) return {true, 2, chunk.size() - 2};
  if (prefix != LZO::kLongFormMarker) {
    // Compared with what is left after the prefix; the size check above keeps the subtraction from
    // going below zero.
    if (prefix > chunk.size() - 2) {
      throw FormatError(kChunk, 0,
                        "stream length " + std::to_string(prefix) + " runs past the chunk's " +
                            std::to_string(chunk.size()) + " bytes");
    }
    return {false, 2, prefix};
  }
  if (chunk.size() < 6) {
    throw FormatError(kChunk, 2,
                      "a long-form chunk of " + std::to_string(chunk.size()) + " bytes has no stream length");
  }
  const uint32_t length = LoadU32(chunk.data() + 2);
  if (length > chunk.size() - 6) {
    throw FormatError(kChunk, 2,
                      "stream length " + std::to_string(length) + " runs past the chunk's " +
                          std::to_string(chunk.size()) + " bytes");
  }
  return {false, 6, length};
}

}  // namespace

void LZO::DecompressRaw(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen) {
  InitialiseLibrary();
  size_t produced = 0;
  // `*outlen` is the room here and is overwritten only on success, though a failed decode may
  // already have written part of `out`.
  const int result = DecodeStream({in, inlen}, {out, *outlen}, produced);
  if (result != LZO_E_OK) {
    throw Error("LZO decompression failed: " + LibraryErrorName(result) + " (stream of " + std::to_string(inlen) +
                " bytes, room for " + std::to_string(*outlen) + ")");
  }
  *outlen = static_cast<uint32_t>(produced);
}

std::vector<uint8_t> LZO::DecompressRaw(std::span<const uint8_t> in, int32_t offset, int32_t count) {
  return DecodeStreamWithTenfoldRoom(ArraySlice(in, offset, count, "LZO::DecompressRaw"));
}

void LZO::CompressRaw(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen) {
  InitialiseLibrary();
  std::vector<uint8_t> workArea(LZO1X_999_MEM_COMPRESS);
  // The compressor only sets this length and never reads it as a limit, so the caller's room must
  // cover the worst case.
  lzo_uint length = 0;
  const int result = lzo1x_999_compress(in, inlen, out, &length, workArea.data());
  if (result != LZO_E_OK) throw Error("LZO compression failed: " + LibraryErrorName(result));
  *outlen = static_cast<uint32_t>(length);
}

std::vector<uint8_t> LZO::CompressRaw(std::span<const uint8_t> in, int32_t offset, int32_t count) {
  const auto input = ArraySlice(in, offset, count, "LZO::CompressRaw");
  // The compressor cannot be bounded, so it writes into room for its worst case; the result
  // must still fit the twice-the-input the array form promises.
  std::vector<uint8_t> out(WorstCaseCompressedSize(input.size()));
  uint32_t length = 0;
  CompressRaw(input.data(), static_cast<uint32_t>(input.size()), out.data(), &length);
  // 1,000 input bytes get 1,129 bytes of working room and a limit of 2,000. The limit bites on
  // tiny inputs, where the stream's fixed overhead outweighs the data.
  const uint64_t limit = 2 * input.size();
  if (length > limit) {
    throw Error("LZO compression failed: a stream of " + std::to_string(length) + " bytes does not fit the " +
                std::to_string(limit) + " bytes reserved for " + std::to_string(input.size()) + " input bytes");
  }
  out.resize(length);
  return out;
}

void LZO::DecompressChunk(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen) {
  const std::span<const uint8_t> chunk(in, inlen);
  const ChunkLayout layout = ReadChunkLayout(chunk);
  const uint32_t capacity = *outlen;
  uint32_t produced = 0;
  if (!layout.stored) {
    produced = capacity;
    DecompressRaw(in + layout.streamOffset, static_cast<uint32_t>(layout.streamLength), out, &produced);
  }
  // In the stored form the raw bytes begin right after the prefix, and the layout's stream length
  // covers those same bytes, so it must not be added.
  const size_t rawStart = layout.streamOffset + (layout.stored ? 0 : layout.streamLength);
  const size_t rawCount = inlen - rawStart;
  // `produced` cannot exceed `capacity`, so this cannot wrap. With room for 10 and 7 bytes
  // decoded, 3 raw bytes fit and 4 raise the error.
  if (rawCount > capacity - produced) {
    throw Error("LZO chunk: " + std::to_string(produced) + " decoded bytes and " + std::to_string(rawCount) +
                " raw bytes do not fit the " + std::to_string(capacity) + " bytes of room");
  }
  if (rawCount > 0) std::memcpy(out + produced, in + rawStart, rawCount);
  *outlen = static_cast<uint32_t>(produced + rawCount);
}

std::vector<uint8_t> LZO::DecompressChunk(std::span<const uint8_t> in, int32_t offset, int32_t count) {
  const auto chunk = ArraySlice(in, offset, count, "LZO::DecompressChunk");
  const ChunkLayout layout = ReadChunkLayout(chunk);
  if (layout.stored) return {chunk.begin() + 2, chunk.end()};
  // The tenfold limit applies to the stream alone; the raw bytes are appended afterwards and do
  // not count against it.
  std::vector<uint8_t> out = DecodeStreamWithTenfoldRoom(chunk.subspan(layout.streamOffset, layout.streamLength));
  const auto raw = chunk.subspan(layout.streamOffset + layout.streamLength);
  out.insert(out.end(), raw.begin(), raw.end());
  return out;
}

void LZO::CompressChunk(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen, int32_t trailcount,
                        bool forceDwordLength) {
  // The sign is tested first, because the cast would turn a negative count into a huge one.
  if (trailcount < 0 || static_cast<uint32_t>(trailcount) > inlen) {
    throw Error("LZO::CompressChunk: " + std::to_string(trailcount) + " trailing bytes asked of " +
                std::to_string(inlen) + " input bytes");
  }
  const uint32_t trail = static_cast<uint32_t>(trailcount);
  const uint32_t packed = inlen - trail;
  uint32_t length = 0;
  // The stream goes behind room for the long prefix, since its length, and so the form, is known
  // only afterwards. `in` must not overlap `out`: the trailing bytes are read from it after this
  // write.
  CompressRaw(in, packed, out + 6, &length);
  // A stream of exactly 0xFFFF bytes needs the long form, as that value in a short prefix is the
  // long-form marker. A prefix of 0 cannot arise here, because even an empty input yields the end
  // marker.
  if (length < kLongFormMarker && !forceDwordLength) {
    StoreU16(out, static_cast<uint16_t>(length));
    // Closes the 4-byte gap between the two prefix sizes; source and target overlap, hence
    // memmove.
    std::memmove(out + 2, out + 6, length);
    std::memcpy(out + 2 + length, in + packed, trail);
    *outlen = length + 2 + trail;
  } else {
    StoreU16(out, static_cast<uint16_t>(kLongFormMarker));
    StoreU32(out + 2, length);
    std::memcpy(out + 6 + length, in + packed, trail);
    *outlen = length + 6 + trail;
  }
}

void LZO::CompressChunk(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen, int32_t trailcount) {
  CompressChunk(in, inlen, out, outlen, trailcount, false);
}

std::vector<uint8_t> LZO::CompressChunk(std::span<const uint8_t>, int32_t, int32_t, int32_t) {
  throw Error("Not implimented");
}

LZO::ChunkTable LZO::FindChunks(std::span<const uint8_t> data) {
  // The table holds offsets and lengths as 32-bit values.
  if (data.size() > UINT32_MAX) throw Error("LZO::FindChunks: buffers over 4 GiB cannot be described");
  InitialiseLibrary();
  ChunkTable table;
  const uint64_t n = data.size();
  const uint8_t* p = data.data();
  // At least 8 bytes must remain, so the 6-byte long prefix can be read without a further check.
  for (uint64_t i = 0; i + 7 < n; ++i) {
    const uint16_t v = LoadU16(p + i);
    if (v == kLongFormMarker) {
      const uint64_t c = LoadU32(p + i + 2);
      // The bounds are tested before the marker is looked at, and the costly trial decode comes
      // last. `c` is 64 bits wide so that adding 6 to a length near 4 GiB does not wrap.
      if (c + 6 <= n - i && c >= 3 && EndsWithMarker(p, i + 6 + c) && DecodesWithTenfoldRoom(data.subspan(i + 6, c))) {
        table.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(c + 6)});
        // The loop's own increment comes on top: after a chunk at 0 whose prefix and stream take
        // 20 bytes, the scan resumes at 21.
        i += c + 6;
      }
    } else if (v > 3) {
      if (uint64_t{v} + 2 <= n - i && EndsWithMarker(p, i + 2 + v) && DecodesWithTenfoldRoom(data.subspan(i + 2, v))) {
        table.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(v + 2)});
        i += v + 2;
      }
    }
  }
  return table;
}

LZO::ChunkTable LZO::FindChunks(const uint8_t* data, uint32_t length) {
  ChunkTable table;
  const uint64_t n = length;
  for (uint64_t i = 0; i + 7 < n; ++i) {
    const uint16_t v = LoadU16(data + i);
    if (v == kLongFormMarker) {
      const uint64_t c = LoadU32(data + i + 2);
      // Strictly less, unlike the array form, so at least one byte must follow the stream. For a
      // chunk at offset 3 of a 20-byte buffer with 17 bytes of prefix and stream, 17 < 17 fails
      // here while 17 <= 17 passes there.
      if (c + 6 < n - i && c >= 3 && EndsWithMarker(data, i + 6 + c)) {
        table.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(c + 6)});
        i += c + 6;
      }
    } else if (v > 3) {
      if (uint64_t{v} + 2 < n - i && EndsWithMarker(data, i + 2 + v)) {
        table.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(v + 2)});
        i += v + 2;
      }
    }
  }
  return table;
}

}  // namespace Myrel::ContentManagement
