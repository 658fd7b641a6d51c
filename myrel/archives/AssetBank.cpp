#include "myrel/archives/AssetBank.h"

#include <stdexcept>
#include <unordered_map>

#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/internal/ArchiveFile.h"
#include "myrel/archives/internal/FileCursor.h"
#include "myrel/archives/internal/LoadedEntryTable.h"
#include "myrel/common/AtomicFileWriter.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"

namespace Myrel::Archives {

AssetBank::AssetBank(AssetArchive& archive) : AssetArchiveItem(archive) {}

AssetBank::~AssetBank() { AssetBank::Dispose(); }

void AssetBank::Dispose() {
  m_Entries.clear();  // each entry releases what it holds as it goes
  m_Loaded.reset();
  m_RecompileStartOffsets.clear();
}

const ArchiveFile& AssetBank::SourceFileOfLoadedEntries() const {
  const ArchiveFile* file = Archive().SourceFile();
  if (file == nullptr) throw Error("the archive has no open file to read entry header records from");
  return *file;
}

AssetEntry& AssetBank::Entry(size_t index) const {
  std::unique_ptr<AssetEntry>& slot = m_Entries[index];
  if (!slot) {
    slot.reset(new AssetEntry(const_cast<AssetBank&>(*this), m_Loaded->RecordStart(index),
                              m_Loaded->RecordLength(index), m_Loaded->ReadHeader(index, SourceFileOfLoadedEntries())));
    if (index < m_RecompileStartOffsets.size() && m_RecompileStartOffsets[index]) {
      slot->SetRecompileStartOffset(*m_RecompileStartOffsets[index]);
    }
  }
  return *slot;
}

uint32_t AssetBank::IDOf(size_t index) const { return m_Entries[index] ? m_Entries[index]->ID() : m_Loaded->ID(index); }

uint32_t AssetBank::TypeOf(size_t index) const {
  return m_Entries[index] ? m_Entries[index]->Type() : m_Loaded->Type(index);
}

bool AssetBank::WriteStoredData(size_t index, AtomicFileWriter& out, uint32_t& length) {
  const ArchiveFile& file = SourceFileOfLoadedEntries();
  const LoadedEntryTable::DataPlace data = m_Loaded->Data(index, file);
  // Anything but the plain case goes through the built entry, which reports what is wrong.
  if (out.Position() > UINT32_MAX || !file.Contains(data.startOffset, data.length)) return false;
  m_RecompileStartOffsets[index] = static_cast<uint32_t>(out.Position());
  file.CopyTo(data.startOffset, data.length, out);
  length = data.length;
  return true;
}

void AssetBank::WriteStoredRecord(size_t index, ByteWriter& records) {
  const ArchiveFile& file = SourceFileOfLoadedEntries();
  std::optional<uint32_t>& offset = m_RecompileStartOffsets[index];
  if (!offset) offset = m_Loaded->Data(index, file).startOffset;  // its data was not written: as stored
  m_Loaded->WriteRecord(index, *offset, file, records);
}

bool AssetBank::HasNewEntry() const {
  for (const auto& entry : m_Entries) {
    if (entry && entry->IsNew()) return true;  // an entry never asked for is as loaded
  }
  return false;
}

AssetEntry& AssetBank::Entries(int32_t index) const {
  if (index < 0 || index >= EntryCount()) {
    throw std::out_of_range("entry index " + std::to_string(index) + " outside 0.." + std::to_string(EntryCount() - 1));
  }
  return Entry(static_cast<size_t>(index));
}

uint32_t AssetBank::GetNewID() const {
  uint32_t candidate = 1;
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    const uint32_t id = IDOf(i);
    if (id >= candidate) candidate = id + 1;  // wraps to 0 after the largest ID, as stored files expect
  }
  return candidate;
}

AssetEntry* AssetBank::FindEntryByID(uint32_t id) const {
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    if (IDOf(i) == id) return &Entry(i);
  }
  return nullptr;
}

AssetEntry* AssetBank::FindEntryBySymbolName(const std::string& name) const {
  // Compare in the stored 8-bit form; a name with characters that have none matches no entry.
  const std::string bytes = CodePage::FromUtf8(name);
  if (CodePage::ToUtf8(bytes) != name) return nullptr;
  const uint32_t key = LoadedEntryTable::NameKey(bytes);
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    // The index only rules names out; a possible match is confirmed on the built entry.
    if (!m_Entries[i] && !m_Loaded->SymbolNameMayHaveKey(i, key, SourceFileOfLoadedEntries())) continue;
    if (Entry(i).CurrentHeader().DevSymbolName == bytes) return &Entry(i);
  }
  return nullptr;
}

int32_t AssetBank::AddEntry(std::unique_ptr<AssetEntry> ent) {
  if (!ent) throw Error("cannot add a missing entry to a bank");
  m_Modified = true;
  m_Entries.push_back(std::move(ent));
  return EntryCount() - 1;
}

void AssetBank::LoadEntries(FileCursor& cursor, uint32_t count) {
  m_WritesTypeTable = true;
  Archive().ClaimEntryRecords(count, cursor);
  if (count == 0) return;
  m_Loaded = std::make_unique<LoadedEntryTable>(cursor, count);
  m_Entries.resize(count);
}

std::vector<TypeCountEntry> AssetBank::BuildTypeTable() const {
  std::vector<TypeCountEntry> table;
  std::unordered_map<uint32_t, size_t> slot;
  size_t last = 0;  // entries of one type usually come together
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    const uint32_t type = TypeOf(i);
    if (table.empty() || table[last].Type != type) {
      const auto [it, added] = slot.try_emplace(type, table.size());
      if (added) table.push_back({type, 0});
      last = it->second;
    }
    ++table[last].Count;
  }
  return table;
}

void AssetBank::CheckEntriesCanBeWritten(const std::string& bank, uint32_t blockSize) const {
  if (m_Entries.empty()) return;
  if (blockSize == 0) throw Error("cannot recompile: " + bank + " holds entries but has block size 0");
  if (m_WritesTypeTable) {
    const size_t types = BuildTypeTable().size();
    if (types > kTypeTableCapacity) {
      throw Error("cannot recompile: " + bank + " holds " + std::to_string(types) +
                  " distinct entry types; its type table holds at most " + std::to_string(kTypeTableCapacity));
    }
  }
  const ArchiveFile* file = nullptr;
  std::span<const LoadedEntryTable::DataPlace> stored;
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    if (!m_Entries[i]) {
      if (file == nullptr) {
        file = &SourceFileOfLoadedEntries();
        stored = m_Loaded->DataPlaces(*file);
      }
      // An entry not built holds no data; when the file has its data, there is nothing to check.
      if (file->Contains(stored[i].startOffset, stored[i].length)) continue;
    }
    Entry(i).CheckDataCanBeWritten();
  }
}

uint64_t AssetBank::RecompileContentSize(uint32_t blockSize) const {
  std::span<const LoadedEntryTable::DataPlace> stored;
  uint64_t size = 0;
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    if (!m_Entries[i] && stored.empty()) stored = m_Loaded->DataPlaces(SourceFileOfLoadedEntries());
    const uint64_t length = m_Entries[i] ? m_Entries[i]->Length() : stored[i].length;
    size += blockSize == 0 ? length : (length + blockSize - 1) / blockSize * blockSize;
  }
  return size;
}

uint64_t AssetBank::RecompileEntryTableSize() const {
  uint64_t size = 4 + (m_WritesTypeTable ? TypeCountEntry::kSize * uint64_t{BuildTypeTable().size()} : 0);
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    size += m_Entries[i] ? m_Entries[i]->CurrentHeader().RecordLength() : m_Loaded->RecordLength(i);
  }
  return size;
}

void AssetBank::WriteContentWithFill(AtomicFileWriter& out, uint32_t blockSize) {
  if (m_Loaded) m_RecompileStartOffsets.resize(m_Loaded->Count());
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    uint32_t length = 0;
    if (m_Entries[i] || !WriteStoredData(i, out, length)) {
      AssetEntry& entry = Entry(i);
      entry.RecompileWriteData(out);
      length = entry.Length();
    }
    const uint32_t rest = length % blockSize;
    if (rest != 0) out.WriteZeros(blockSize - rest);
  }
}

void AssetBank::WriteTypeTableAndRecords(AtomicFileWriter& out) {
  constexpr size_t kChunk = 256 << 10;  // the records go to the output in chunks of about this size
  ByteWriter bytes(kChunk + 4096);
  if (m_WritesTypeTable) {
    const auto types = BuildTypeTable();
    bytes.WriteU32(static_cast<uint32_t>(types.size()));
    for (const TypeCountEntry& type : types) type.Write(bytes);
  } else {
    bytes.WriteU32(0);
  }
  if (m_Loaded) m_RecompileStartOffsets.resize(m_Loaded->Count());
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    if (m_Entries[i]) {
      m_Entries[i]->RecompileWriteHeader(bytes);
    } else {
      WriteStoredRecord(i, bytes);
    }
    if (bytes.Position() >= kChunk) {
      out.Write(bytes.Data());
      bytes.Clear();
    }
  }
  out.Write(bytes.Data());
}

}  // namespace Myrel::Archives
