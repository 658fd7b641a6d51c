#pragma once

#include <cstdint>

#include "myrel/common/ArchivesExport.h"

namespace Myrel::Archives {

// One record of a bank's type table: how many of the bank's entries have the type.
struct MYREL_ARCHIVES_API TypeCountEntry {
  uint32_t Type = 0;
  uint32_t Count = 0;

  bool operator==(const TypeCountEntry&) const = default;
};

}  // namespace Myrel::Archives
