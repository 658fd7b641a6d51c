#pragma once

#include <cstdint>

namespace Myrel::Archives {

// The 20 bytes behind a BIG bank's name in the bank table.
struct BIGBankHeader {
  static constexpr uint32_t kSize = 20;

  uint32_t ID = 0;
  uint32_t EntryCount = 0;
  uint32_t EntryStartOffset = 0;
  uint32_t Length = 0;  // of the bank's entry table, in bytes
  uint32_t BlockSize = 0;
};

}  // namespace Myrel::Archives
