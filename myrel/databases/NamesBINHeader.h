#pragma once

#include <array>
#include <cstdint>

#include "myrel/common/ArchivesExport.h"

namespace Myrel::Archives {

// The 20-byte header of the names table. Only the name count (at 8) and the offset the next
// appended name would receive (at 12) mean anything; the other bytes are kept as loaded.
struct MYREL_ARCHIVES_API NamesBINHeader {
  static constexpr size_t kSize = 20;
  static constexpr size_t kEntryCountAt = 8;
  static constexpr size_t kNextOffsetAt = 12;

  std::array<uint8_t, kSize> bytes{};

  uint32_t EntryCount() const { return Get(kEntryCountAt); }
  uint32_t NextOffset() const { return Get(kNextOffsetAt); }
  void SetEntryCount(uint32_t value) { Set(kEntryCountAt, value); }
  void SetNextOffset(uint32_t value) { Set(kNextOffsetAt, value); }

 private:
  uint32_t Get(size_t at) const {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
  }
  void Set(size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
};
static_assert(sizeof(NamesBINHeader) == NamesBINHeader::kSize);

}  // namespace Myrel::Archives
