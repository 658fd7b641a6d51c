// Both forms of LZO::FindChunks over arbitrary bytes: rows must lie inside the buffer, in order,
// and every row of the array form must decode.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "myrel/codecs/LZO.h"
#include "myrel/common/Error.h"

using Myrel::ContentManagement::LZO;

namespace {
void CheckRows(const LZO::ChunkTable& table, size_t size) {
  uint64_t previousEnd = 0;
  for (const auto& row : table) {
    if (row[0] < previousEnd || uint64_t{row[0]} + row[1] > size) std::abort();
    previousEnd = uint64_t{row[0]} + row[1];
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return -1;
  const auto found = LZO::FindChunks(std::span<const uint8_t>(data, size));
  CheckRows(found, size);
  for (const auto& row : found) {
    try {
      LZO::DecompressChunk(std::span<const uint8_t>(data, size), static_cast<int32_t>(row[0]),
                           static_cast<int32_t>(row[1]));
    } catch (const Myrel::Error&) {
      std::abort();
    }
  }
  CheckRows(LZO::FindChunks(data, static_cast<uint32_t>(size)), size);
  return 0;
}
