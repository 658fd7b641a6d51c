#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "myrel/archives/AssetEntry.h"
#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement {

// The data of an entry, as the text and shader readers see it: read from the archive's file
// when it is not in memory, valid until the entry's data changes.
MYREL_CM_API std::span<const uint8_t> EntryData(Archives::AssetEntry& entry);

// How those readers name an entry's data in their errors, whose offsets count from the start of
// the data: "data of entry 'SYMBOL' (ID 5) in text.big".
MYREL_CM_API std::string EntryDataSource(const Archives::AssetEntry& entry);

}  // namespace Myrel::ContentManagement
