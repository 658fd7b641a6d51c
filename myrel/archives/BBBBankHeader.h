#pragma once

#include <cstdint>

#include "myrel/common/ArchivesExport.h"
#include "myrel/common/ByteWriter.h"

namespace Myrel::Archives {

// A BBB bank's 16-byte record in the bank table.
struct MYREL_ARCHIVES_API BBBBankHeader {
  static constexpr uint32_t kSize = 16;

  uint32_t BlockSize = 0;
  uint32_t Reserved = 0;  // not interpreted; carried over
  uint32_t EntryCount = 0;
  uint32_t EntryStartOffset = 0;

  void Write(ByteWriter& out) const {
    out.WriteU32(BlockSize);
    out.WriteU32(Reserved);
    out.WriteU32(EntryCount);
    out.WriteU32(EntryStartOffset);
  }
};
static_assert(sizeof(BBBBankHeader) == BBBBankHeader::kSize);

}  // namespace Myrel::Archives
