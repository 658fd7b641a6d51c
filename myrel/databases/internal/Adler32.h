#pragma once

#include <cstdint>
#include <span>

namespace Myrel::Archives {

// The Adler-32 checksum that ends a zlib stream, continued from `adler` over `bytes` (start
// from 1), equal to zlib's adler32(). Where the processor has AVX2 it sums 32 bytes a step,
// several times faster than zlib's own, which otherwise is a fifth of inflating a block.
uint32_t Adler32(uint32_t adler, std::span<const uint8_t> bytes);

}  // namespace Myrel::Archives
