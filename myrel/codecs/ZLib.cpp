/*
 * Wraps zlib's one-shot calls and turns a status other than Z_OK into an exception. The array
 * forms first cut a checked slice, then allocate a fixed output room and shrink it to what zlib
 * produced. The pointer forms write the length back after success, so a throw leaves the caller's
 * value as it was.
 */
#include "myrel/codecs/ZLib.h"

#include <zlib.h>

#include <stdexcept>
#include <string>

#include "myrel/common/ArraySlice.h"
#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

namespace {

constexpr const char* kCompressionError = "ZLib compression error.";
constexpr const char* kDecompressionError = "ZLib decompression error.";

// An output larger than `room` makes compress2 fail; the buffer is not grown and retried. A level
// outside -1 to 9 ends in the same error.
std::vector<uint8_t> CompressWithRoom(std::span<const uint8_t> input, uint64_t room, int level) {
  std::vector<uint8_t> out(room);
  uLongf length = out.size();
  if (compress2(out.data(), &length, input.data(), input.size(), level) != Z_OK) throw Error(kCompressionError);
  out.resize(length);
  return out;
}

void CheckLength(int32_t len) {
  // Must run before the cast to uInt, which would turn -1 into 4294967295 bytes to read.
  if (len < 0) throw std::out_of_range("ZLib checksum of a negative length " + std::to_string(len));
}

}  // namespace

void ZLib::Decompress(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen) {
  uLongf length = *outlen;
  if (uncompress(out, &length, in, inlen) != Z_OK) throw Error(kDecompressionError);
  *outlen = static_cast<uint32_t>(length);
}

std::vector<uint8_t> ZLib::Decompress(std::span<const uint8_t> in, int32_t offset, int32_t count) {
  const auto input = ArraySlice(in, offset, count, "ZLib::Decompress");
  // A 10-byte stream gets 100 bytes of room; one that expands further raises the decompression
  // error.
  std::vector<uint8_t> out(input.size() * 10);
  uLongf length = out.size();
  // zlib treats a null output as an error even for an empty result; give it a byte to point at.
  uint8_t none = 0;
  if (uncompress(out.empty() ? &none : out.data(), &length, input.data(), input.size()) != Z_OK) {
    throw Error(kDecompressionError);
  }
  out.resize(length);
  return out;
}

void ZLib::Compress(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen, int32_t strength) {
  uLongf length = *outlen;
  if (compress2(out, &length, in, inlen, strength) != Z_OK) throw Error(kCompressionError);
  *outlen = static_cast<uint32_t>(length);
}

void ZLib::Compress(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen) {
  uLongf length = *outlen;
  if (compress(out, &length, in, inlen) != Z_OK) throw Error(kCompressionError);
  *outlen = static_cast<uint32_t>(length);
}

std::vector<uint8_t> ZLib::Compress(std::span<const uint8_t> in, int32_t offset, int32_t count, int32_t strength) {
  const auto input = ArraySlice(in, offset, count, "ZLib::Compress");
  // One byte gets 1 + 0 + 12 = 13 bytes of room.
  return CompressWithRoom(input, input.size() + input.size() / 1000 + 12, strength);
}

std::vector<uint8_t> ZLib::Compress(std::span<const uint8_t> in, int32_t offset, int32_t count) {
  const auto input = ArraySlice(in, offset, count, "ZLib::Compress");
  // One byte gets 2 bytes of room, less than the 6 that zlib's header and trailer take, so it
  // throws.
  return CompressWithRoom(input, 2 * input.size(), Z_DEFAULT_COMPRESSION);
}

uint32_t ZLib::Adler32(uint32_t adler, const uint8_t* data, int32_t len) {
  CheckLength(len);
  return static_cast<uint32_t>(adler32(adler, data, static_cast<uInt>(len)));
}

uint32_t ZLib::CRC32(uint32_t crc, const uint8_t* data, int32_t len) {
  CheckLength(len);
  return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(len)));
}

}  // namespace Myrel::ContentManagement
