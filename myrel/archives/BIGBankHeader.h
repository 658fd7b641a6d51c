#pragma once

#include <cstdint>

#include "myrel/common/ArchivesExport.h"
#include "myrel/common/ByteWriter.h"

namespace Myrel::Archives {

// The 20 bytes behind a BIG bank's name in the bank table.
struct MYREL_ARCHIVES_API BIGBankHeader {
  static constexpr uint32_t kSize = 20;

  uint32_t ID = 0;
  uint32_t EntryCount = 0;
  uint32_t EntryStartOffset = 0;
  uint32_t Length = 0;  // of the bank's entry table, in bytes
  uint32_t BlockSize = 0;

  void Write(ByteWriter& out) const {
    out.WriteU32(ID);
    out.WriteU32(EntryCount);
    out.WriteU32(EntryStartOffset);
    out.WriteU32(Length);
    out.WriteU32(BlockSize);
  }
};
static_assert(sizeof(BIGBankHeader) == BIGBankHeader::kSize);

}  // namespace Myrel::Archives
