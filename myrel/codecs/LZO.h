#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement {

// LZO1X streams and LZO chunks.
//
// A chunk is an LZO1X stream behind a length prefix, followed by raw trailing bytes:
//   short form:  uint16 L (1..65534), L stream bytes, trailing bytes
//   long form:   uint16 0xFFFF, uint32 L, L stream bytes, trailing bytes
//   stored form: uint16 0, raw bytes
// Its total length is kept beside it by whoever stores it; every decoder takes it as an argument.
//
// Pointer forms take an in/out length: on entry the capacity of `out`, on return the bytes
// produced. Array forms take (bytes, offset, count) and return a new array. Failures raise
// Myrel::Error; an offset or count outside the array raises std::out_of_range.
class MYREL_CM_API LZO {
 public:
  // One row per chunk found: {offset of the chunk, length of its prefix and stream}.
  using ChunkTable = std::vector<std::array<uint32_t, 2>>;

  static constexpr uint32_t kLongFormMarker = 0xFFFF;

  static void DecompressRaw(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen);
  // Output is limited to 10 times the input.
  static std::vector<uint8_t> DecompressRaw(std::span<const uint8_t> in, int32_t offset, int32_t count);

  // The caller provides room for the LZO1X worst case, WorstCaseCompressedSize(inlen).
  static void CompressRaw(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen);
  // Output is limited to 2 times the input; a stream that would not fit raises an error.
  static std::vector<uint8_t> CompressRaw(std::span<const uint8_t> in, int32_t offset, int32_t count);

  static void DecompressChunk(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen);
  static std::vector<uint8_t> DecompressChunk(std::span<const uint8_t> in, int32_t offset, int32_t count);

  // Compresses all but the last `trailcount` input bytes and stores those raw after the stream.
  // The caller provides room for 6 + trailcount + WorstCaseCompressedSize(inlen - trailcount)
  // bytes; the capacity passed in `*outlen` is not consulted.
  static void CompressChunk(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen, int32_t trailcount,
                            bool forceDwordLength);
  static void CompressChunk(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen, int32_t trailcount);
  // Not provided: always fails with "Not implimented".
  static std::vector<uint8_t> CompressChunk(std::span<const uint8_t> in, int32_t offset, int32_t count,
                                            int32_t trailcount);

  // Scans for chunks by their prefix and the LZO1X end-of-stream marker. The array form also
  // checks that each candidate decodes; the pointer form only looks at the marker and does not
  // find a stream that ends exactly at the end of the buffer.
  static ChunkTable FindChunks(std::span<const uint8_t> data);
  static ChunkTable FindChunks(const uint8_t* data, uint32_t length);

  static uint64_t WorstCaseCompressedSize(uint64_t inlen) { return inlen + inlen / 16 + 64 + 3; }

  LZO() = delete;
};

}  // namespace Myrel::ContentManagement
