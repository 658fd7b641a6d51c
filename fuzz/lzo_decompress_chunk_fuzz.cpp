// Both forms of LZO::DecompressChunk over arbitrary bytes: any outcome but an exception of ours
// or a correct decode is a bug, and both forms must agree.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "myrel/codecs/LZO.h"
#include "myrel/common/Error.h"

using Myrel::ContentManagement::LZO;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return -1;
  const auto inlen = static_cast<uint32_t>(size);

  std::vector<uint8_t> pointerOut(size * 10 + 16);
  uint32_t outlen = static_cast<uint32_t>(pointerOut.size());
  bool pointerDecoded = false;
  try {
    LZO::DecompressChunk(data, inlen, pointerOut.data(), &outlen);
    pointerDecoded = true;
  } catch (const Myrel::Error&) {
  }

  // A capacity too small by one must fail cleanly, never write past the buffer.
  if (pointerDecoded && outlen > 0) {
    std::vector<uint8_t> tight(outlen - 1);
    uint32_t tightlen = static_cast<uint32_t>(tight.size());
    try {
      LZO::DecompressChunk(data, inlen, tight.data(), &tightlen);
      std::abort();
    } catch (const Myrel::Error&) {
    }
  }

  try {
    const auto arrayOut = LZO::DecompressChunk(std::span<const uint8_t>(data, size), 0, static_cast<int32_t>(size));
    if (!pointerDecoded || arrayOut.size() != outlen ||
        !std::equal(arrayOut.begin(), arrayOut.end(), pointerOut.begin())) {
      // The array form has less room (ten times the stream, not the chunk), so it may fail
      // where the pointer form succeeds, but what it returns must match.
      std::abort();
    }
  } catch (const Myrel::Error&) {
  }
  return 0;
}
