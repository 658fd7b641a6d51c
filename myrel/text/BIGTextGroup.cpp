/*
 * Converts a text group between its stored form and a list of IDs. The count is held beside the
 * list, and ToBytes writes the held count but loops over the list, so reading, setting and
 * disposing each change the two together.
 */
#include "myrel/text/BIGTextGroup.h"

#include <limits>

#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "myrel/text/EntryData.h"

namespace Myrel::ContentManagement {

BIGTextGroup BIGTextGroup::FromBytes(std::span<const uint8_t> data, const std::string& source) {
  ByteReader reader(data, source);
  BIGTextGroup group;
  // The count is checked against the bytes left, at 4 for each ID, before the reserve, so a stored
  // 0xFFFFFFFF raises an error instead of asking for 16 GB.
  group.m_EntryCount = static_cast<uint32_t>(reader.RequireCount(reader.ReadU32(), 4, "group entry IDs"));
  group.m_Entries.reserve(group.m_EntryCount);
  for (uint32_t i = 0; i < group.m_EntryCount; ++i) group.m_Entries.push_back(reader.ReadU32());
  return group;
}

BIGTextGroup::BIGTextGroup(Archives::AssetEntry& ent) : BIGTextGroup(FromBytes(EntryData(ent), EntryDataSource(ent))) {}

void BIGTextGroup::ApplyToEntry(Archives::AssetEntry& entry) const { entry.SetData(ToBytes()); }

std::vector<uint8_t> BIGTextGroup::ToBytes() const {
  ByteWriter writer(4 + 4 * m_Entries.size());
  writer.WriteU32(m_EntryCount);
  for (const uint32_t id : m_Entries) writer.WriteU32(id);
  return writer.Take();
}

void BIGTextGroup::SetEntries(std::span<const uint32_t> entries) {
  if (entries.size() > std::numeric_limits<uint32_t>::max()) {
    throw Error("text group: " + std::to_string(entries.size()) + " entries are too many to store");
  }
  m_Entries.assign(entries.begin(), entries.end());
  m_EntryCount = static_cast<uint32_t>(m_Entries.size());
}

void BIGTextGroup::Dispose() {
  m_Entries = {};
  m_EntryCount = 0;
}

}  // namespace Myrel::ContentManagement
