/*
 * Checks an offset and count against an array and returns a view into it, which stays valid just
 * as long as the caller's bytes.
 */
#include "myrel/common/ArraySlice.h"

#include <stdexcept>
#include <string>

namespace Myrel {

std::span<const uint8_t> ArraySlice(std::span<const uint8_t> array, int32_t offset, int32_t count,
                                    std::string_view operation) {
  // Negatives are refused before widening: -1 + 3 would wrap to 2 and pass. The 64-bit sum cannot
  // overflow, and an offset at the end with count 0 gives an empty span.
  if (offset < 0 || count < 0 || static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) > array.size()) {
    throw std::out_of_range(std::string(operation) + ": offset " + std::to_string(offset) + " and count " +
                            std::to_string(count) + " fall outside an array of " + std::to_string(array.size()) +
                            " bytes");
  }
  return array.subspan(static_cast<size_t>(offset), static_cast<size_t>(count));
}

}  // namespace Myrel
