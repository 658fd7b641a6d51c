#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement {

// Whole-buffer zlib streams and the two checksums. Pointer forms take an in/out length (the
// capacity of `out` on entry, the bytes produced on return); array forms take (bytes, offset,
// count), never change the caller's array and return a new one. Failures raise Myrel::Error
// with "ZLib compression error." or "ZLib decompression error."; an offset or count outside the
// array raises std::out_of_range.
class MYREL_CM_API ZLib {
 public:
  static void Decompress(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen);
  // Output is limited to 10 times the input.
  static std::vector<uint8_t> Decompress(std::span<const uint8_t> in, int32_t offset, int32_t count);

  static void Compress(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen, int32_t strength);
  static void Compress(const uint8_t* in, uint32_t inlen, uint8_t* out, uint32_t* outlen);
  // Room for count + count/1000 + 12 bytes.
  static std::vector<uint8_t> Compress(std::span<const uint8_t> in, int32_t offset, int32_t count, int32_t strength);
  // Default level; room for 2 * count bytes, so inputs of a few bytes do not fit.
  static std::vector<uint8_t> Compress(std::span<const uint8_t> in, int32_t offset, int32_t count);

  static uint32_t Adler32(uint32_t adler, const uint8_t* data, int32_t len);
  static uint32_t CRC32(uint32_t crc, const uint8_t* data, int32_t len);

  ZLib() = delete;
};

}  // namespace Myrel::ContentManagement
