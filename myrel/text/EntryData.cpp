/*
 * Gives readers an entry's bytes as a view, without copying them, and builds the name that their
 * errors carry.
 */
#include "myrel/text/EntryData.h"

#include "myrel/archives/AssetArchive.h"

namespace Myrel::ContentManagement {

std::span<const uint8_t> EntryData(Archives::AssetEntry& entry) {
  const uint8_t* data = entry.GetData();
  return {data, entry.Length()};
}

std::string EntryDataSource(const Archives::AssetEntry& entry) {
  std::string source = "data of entry '" + entry.DevSymbolName() + "' (ID " + std::to_string(entry.ID()) + ")";
  const std::string& file = entry.Archive().OriginalFileName();
  // The name is empty for an archive made in memory.
  if (!file.empty()) source += " in " + file;
  return source;
}

}  // namespace Myrel::ContentManagement
