#pragma once

#include <cstdint>

#include "myrel/common/ArchivesExport.h"
#include "myrel/common/ByteWriter.h"

namespace Myrel::Archives {

// The 16-byte file header of a BIG archive: Magic "BIGB", Version (101 in archives we create),
// the offset of the bank table and the kind of archive.
struct MYREL_ARCHIVES_API BIGHeader {
  static constexpr uint32_t kSize = 16;
  static constexpr uint32_t kMagic = 0x42474942;  // "BIGB" as stored
  static constexpr uint32_t kVersion = 101;

  uint32_t Magic = kMagic;
  uint32_t Version = kVersion;
  uint32_t BankTableOffset = 0;
  int32_t ContentType = 0;

  void Write(ByteWriter& out) const {
    out.WriteU32(Magic);
    out.WriteU32(Version);
    out.WriteU32(BankTableOffset);
    out.WriteI32(ContentType);
  }
};
static_assert(sizeof(BIGHeader) == BIGHeader::kSize);

}  // namespace Myrel::Archives
