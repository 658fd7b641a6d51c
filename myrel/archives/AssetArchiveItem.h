#pragma once

#include <cstdint>

#include "myrel/common/ArchivesExport.h"

namespace Myrel::Archives {

class AssetArchive;

// What banks and entries share: the archive they belong to and where their own record lay in
// the file they were loaded from (both 0 for items created in memory).
class MYREL_ARCHIVES_API AssetArchiveItem {
 public:
  virtual ~AssetArchiveItem() = default;
  AssetArchiveItem(const AssetArchiveItem&) = delete;
  AssetArchiveItem& operator=(const AssetArchiveItem&) = delete;

  uint32_t SourceStartOffset() const { return m_SourceStartOffset; }
  uint32_t SourceLength() const { return m_SourceLength; }
  AssetArchive& Archive() const { return *m_Archive; }

 protected:
  explicit AssetArchiveItem(AssetArchive& archive) : m_Archive(&archive) {}

  AssetArchive* m_Archive;  // not owned
  uint32_t m_SourceStartOffset = 0;
  uint32_t m_SourceLength = 0;
};

}  // namespace Myrel::Archives
