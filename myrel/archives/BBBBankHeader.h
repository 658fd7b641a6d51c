#pragma once

#include <cstdint>

#include "myrel/common/ArchivesExport.h"

namespace Myrel::Archives {

// A BBB bank's 16-byte record in the bank table.
struct MYREL_ARCHIVES_API BBBBankHeader {
  static constexpr uint32_t kSize = 16;

  uint32_t BlockSize = 0;
  uint32_t Reserved = 0;  // not interpreted; carried over
  uint32_t EntryCount = 0;
  uint32_t EntryStartOffset = 0;
};

}  // namespace Myrel::Archives
