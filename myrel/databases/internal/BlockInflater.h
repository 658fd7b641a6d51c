#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace Myrel::Archives {

// Inflates the blocks of a database one after the other through one zlib stream, reset between
// blocks instead of set up and torn down for each. Each block is inflated in one call that asks
// for the end of the stream (Z_FINISH), so zlib keeps no copy of the output in a window of its
// own: the whole output is in the caller's buffer anyway.
class BlockInflater {
 public:
  BlockInflater();  // std::bad_alloc when zlib has no memory for its state
  ~BlockInflater();
  BlockInflater(const BlockInflater&) = delete;
  BlockInflater& operator=(const BlockInflater&) = delete;

  // Inflates a whole zlib stream into `out` and sets `produced`, returning what uncompress would
  // for the same stream and room: Z_OK once the stream ended, Z_BUF_ERROR when `capacity` bytes
  // were produced without reaching its end, Z_DATA_ERROR for a damaged stream or one that ends
  // early, Z_MEM_ERROR.
  int Inflate(const uint8_t* stream, size_t length, uint8_t* out, size_t capacity, size_t& produced);

 private:
  bool ChecksumMatches(const uint8_t* stream, const uint8_t* out) const;

  z_stream m_Stream{};
};

}  // namespace Myrel::Archives
