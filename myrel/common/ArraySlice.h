#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "myrel/common/ArchivesExport.h"

namespace Myrel {

// The `count` bytes at `offset` of an array given to an array-form operation (bytes, offset,
// count); raises std::out_of_range naming `operation` when they fall outside the array.
MYREL_ARCHIVES_API std::span<const uint8_t> ArraySlice(std::span<const uint8_t> array, int32_t offset, int32_t count,
                                                       std::string_view operation);

}  // namespace Myrel
