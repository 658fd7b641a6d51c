#pragma once

#include <cstdint>

#include "myrel/common/ArchivesExport.h"
#include "myrel/common/ByteWriter.h"

namespace Myrel::Archives {

// The 12-byte file header of a BBB archive: Magic "BBBB", Version (117 in archives we create)
// and the kind of archive. The bank table follows it directly.
struct MYREL_ARCHIVES_API BBBHeader {
  static constexpr uint32_t kSize = 12;
  static constexpr uint32_t kMagic = 0x42424242;  // "BBBB"
  static constexpr uint32_t kVersion = 117;

  uint32_t Magic = kMagic;
  uint32_t Version = kVersion;
  int32_t ContentType = 0;

  void Write(ByteWriter& out) const {
    out.WriteU32(Magic);
    out.WriteU32(Version);
    out.WriteI32(ContentType);
  }
};
static_assert(sizeof(BBBHeader) == BBBHeader::kSize);

}  // namespace Myrel::Archives
