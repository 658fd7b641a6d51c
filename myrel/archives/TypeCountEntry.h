#pragma once

#include <cstdint>

#include "myrel/common/ArchivesExport.h"
#include "myrel/common/ByteWriter.h"

namespace Myrel::Archives {

// One record of a bank's type table: how many of the bank's entries have the type.
struct MYREL_ARCHIVES_API TypeCountEntry {
  static constexpr uint32_t kSize = 8;

  uint32_t Type = 0;
  uint32_t Count = 0;

  bool operator==(const TypeCountEntry&) const = default;

  void Write(ByteWriter& out) const {
    out.WriteU32(Type);
    out.WriteU32(Count);
  }
};
static_assert(sizeof(TypeCountEntry) == TypeCountEntry::kSize);

}  // namespace Myrel::Archives
