#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace Myrel::Archives {

// Compresses the blocks of a database one after the other through one zlib stream at level 1,
// reset between blocks instead of set up and torn down for each. The streams are byte for byte
// those of compress2 at level 1: the same settings, each block compressed in one call that ends
// the stream, and the zlib header and checksum that compress2 would write around the data.
class BlockDeflater {
 public:
  BlockDeflater();  // std::bad_alloc when zlib has no memory for its state
  ~BlockDeflater();
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  // The most a stream of `size` bytes of input can take.
  static size_t Bound(size_t size) { return compressBound(static_cast<uLong>(size)); }

  // Compresses `image` into `out`, which has room for Bound(image.size()) bytes, and sets
  // `length`; returns what compress2 would (Z_OK on success).
  int Deflate(std::span<const uint8_t> image, uint8_t* out, size_t& length);

 private:
  z_stream m_Stream{};
};

}  // namespace Myrel::Archives
