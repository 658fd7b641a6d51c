#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::Archives {
class AssetEntry;
}

namespace Myrel::ContentManagement {

// A text group entry of the text archive: a list of entry IDs.
//
// Entry data: u32 count n, then n u32 entry IDs (4 + 4n bytes).
class MYREL_CM_API BIGTextGroup {
 public:
  BIGTextGroup() = default;

  // Reads the entry's data (from its archive's file when it is not in memory). A count that
  // runs past the end of the data raises Myrel::FormatError naming the entry and the offset.
  explicit BIGTextGroup(Archives::AssetEntry& ent);

  // Reads an entry's data; `source` names the entry in errors. A count that runs past the end
  // of the data raises Myrel::FormatError.
  static BIGTextGroup FromBytes(std::span<const uint8_t> data, const std::string& source = "text group entry");

  std::vector<uint8_t> ToBytes() const;

  // Sets the entry's data to the count and the IDs (4 + 4 x count bytes); its header and
  // sub-header stay as they are.
  void ApplyToEntry(Archives::AssetEntry& entry) const;

  std::vector<uint32_t> Entries() const { return m_Entries; }
  void SetEntries(std::span<const uint32_t> entries);

  // Frees the list, leaving an empty group; may be called twice.
  void Dispose();

 private:
  std::vector<uint32_t> m_Entries;
  uint32_t m_EntryCount = 0;
};

}  // namespace Myrel::ContentManagement
