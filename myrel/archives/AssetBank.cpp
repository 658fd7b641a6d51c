#include "myrel/archives/AssetBank.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/internal/ArchiveFile.h"
#include "myrel/archives/internal/EntryRecordReader.h"
#include "myrel/archives/internal/FileCursor.h"
#include "myrel/archives/internal/LoadedEntryTable.h"
#include "myrel/common/AtomicFileWriter.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"

namespace Myrel::Archives {

namespace {

// The length with its zero fill up to the next multiple of the block size (not 0).
inline uint64_t PaddedLength(uint32_t length, uint32_t blockSize) {
  if ((blockSize & (blockSize - 1)) == 0) return (uint64_t{length} + blockSize - 1) & ~uint64_t{blockSize - 1};
  return (uint64_t{length} + blockSize - 1) / blockSize * blockSize;
}

}  // namespace

AssetBank::AssetBank(AssetArchive& archive) : AssetArchiveItem(archive) {}

AssetBank::~AssetBank() { AssetBank::Dispose(); }

void AssetBank::Dispose() {
  m_Entries.clear();  // each entry releases what it holds as it goes
  m_Count = 0;
  m_BuiltCount = 0;
  m_Loaded.reset();
  m_RecompileStartOffsets.Clear();
}

const ArchiveFile& AssetBank::SourceFileOfLoadedEntries() const {
  const ArchiveFile* file = Archive().SourceFile();
  if (file == nullptr) throw Error("the archive has no open file to read entry header records from");
  return *file;
}

AssetEntry& AssetBank::Entry(size_t index) const {
  if (m_Entries.size() < m_Count) m_Entries.resize(m_Count);
  std::unique_ptr<AssetEntry>& slot = m_Entries[index];
  if (!slot) {
    slot.reset(new AssetEntry(const_cast<AssetBank&>(*this), m_Loaded->RecordStart(index),
                              m_Loaded->RecordLength(index), m_Loaded->ReadHeader(index, SourceFileOfLoadedEntries())));
    ++m_BuiltCount;
    if (const std::optional<uint32_t> offset = m_RecompileStartOffsets.Of(index))
      slot->SetRecompileStartOffset(*offset);
  }
  return *slot;
}

uint32_t AssetBank::IDOf(size_t index) const { return Built(index) ? Built(index)->ID() : m_Loaded->ID(index); }

uint32_t AssetBank::TypeOf(size_t index) const { return Built(index) ? Built(index)->Type() : m_Loaded->Type(index); }

bool AssetBank::WriteStoredData(size_t index, AtomicFileWriter& out, uint32_t& length) {
  const ArchiveFile& file = SourceFileOfLoadedEntries();
  const LoadedEntryTable::DataPlace data = m_Loaded->Data(index, file);
  // Anything but the plain case goes through the built entry, which reports what is wrong.
  if (out.Position() > UINT32_MAX || !file.Contains(data.startOffset, data.length)) return false;
  m_RecompileStartOffsets.Give(index, static_cast<uint32_t>(out.Position()));
  file.CopyTo(data.startOffset, data.length, out);
  length = data.length;
  return true;
}

void AssetBank::WriteStoredRecord(size_t index, ByteWriter& records) {
  const ArchiveFile& file = SourceFileOfLoadedEntries();
  std::optional<uint32_t> offset = m_RecompileStartOffsets.Of(index);
  if (!offset) {
    offset = m_Loaded->Data(index, file).startOffset;  // its data was not written: as stored
    m_RecompileStartOffsets.Give(index, *offset);
  }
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
  for (size_t i = 0; i < m_Count; ++i) {
    const uint32_t id = IDOf(i);
    if (id >= candidate) candidate = id + 1;  // wraps to 0 after the largest ID, as stored files expect
  }
  return candidate;
}

AssetEntry* AssetBank::FindEntryByID(uint32_t id) const {
  for (size_t i = 0; i < m_Count; ++i) {
    if (IDOf(i) == id) return &Entry(i);
  }
  return nullptr;
}

AssetEntry* AssetBank::FindEntryBySymbolName(const std::string& name) const {
  // Compare in the stored 8-bit form; a name with characters that have none matches no entry.
  const std::string bytes = CodePage::FromUtf8(name);
  if (CodePage::ToUtf8(bytes) != name) return nullptr;
  const uint32_t key = LoadedEntryTable::NameKey(bytes);
  for (size_t i = 0; i < m_Count; ++i) {
    // The index only rules names out; a possible match is confirmed on the built entry.
    if (!Built(i) && !m_Loaded->SymbolNameMayHaveKey(i, key, SourceFileOfLoadedEntries())) continue;
    if (Entry(i).CurrentHeader().DevSymbolName == bytes) return &Entry(i);
  }
  return nullptr;
}

int32_t AssetBank::AddEntry(std::unique_ptr<AssetEntry> ent) {
  if (!ent) throw Error("cannot add a missing entry to a bank");
  m_Modified = true;
  if (m_Entries.size() < m_Count) m_Entries.resize(m_Count);
  m_Entries.push_back(std::move(ent));
  ++m_Count;
  ++m_BuiltCount;
  return EntryCount() - 1;
}

void AssetBank::LoadEntries(FileCursor& cursor, uint32_t count) {
  m_WritesTypeTable = true;
  Archive().ClaimEntryRecords(count, cursor);
  if (count == 0) return;
  m_Loaded = std::make_unique<LoadedEntryTable>(cursor, count);
  m_Count = count;  // the slots are made when the first entry is built
}

std::vector<TypeCountEntry> AssetBank::BuildTypeTable() const {
  std::vector<TypeCountEntry> table;
  std::unordered_map<uint32_t, size_t> slot;
  // Entries of one type usually come together: each run of one type is counted, then added.
  const size_t count = m_Count;
  for (size_t i = 0; i < count;) {
    const uint32_t type = TypeOf(i);
    size_t end = i + 1;
    while (end < count && TypeOf(end) == type) ++end;
    const auto [it, added] = slot.try_emplace(type, table.size());
    if (added) table.push_back({type, 0});
    table[it->second].Count += static_cast<uint32_t>(end - i);
    i = end;
  }
  return table;
}

void AssetBank::CheckEntriesCanBeWritten(const std::string& bank, uint32_t blockSize) const {
  if (m_Count == 0) return;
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
  for (size_t i = 0; i < m_Count; ++i) {
    if (!Built(i)) {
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
  const auto padded = [blockSize](uint32_t length) -> uint64_t {
    return blockSize == 0 ? length : PaddedLength(length, blockSize);
  };
  std::span<const LoadedEntryTable::DataPlace> stored;
  if (m_BuiltCount < m_Count) stored = m_Loaded->DataPlaces(SourceFileOfLoadedEntries());
  uint64_t size = 0;
  for (size_t i = 0; i < m_Count; ++i) size += padded(Built(i) ? Built(i)->Length() : stored[i].length);
  return size;
}

uint64_t AssetBank::RecompileEntryTableSize() const {
  uint64_t size = 4 + (m_WritesTypeTable ? TypeCountEntry::kSize * uint64_t{BuildTypeTable().size()} : 0);
  if (AllAsStored()) {
    // The stored records lie back to back.
    return m_Count == 0 ? size : size + m_Loaded->RecordEnd(m_Count - 1) - m_Loaded->RecordStart(0);
  }
  for (size_t i = 0; i < m_Count; ++i) {
    size += Built(i) ? Built(i)->CurrentHeader().RecordLength() : m_Loaded->RecordLength(i);
  }
  return size;
}

void AssetBank::WriteContentWithFill(AtomicFileWriter& out, uint32_t blockSize) {
  if (m_Loaded) m_RecompileStartOffsets.Resize(m_Loaded->Count());
  for (size_t i = 0; i < m_Count;) {
    if (!Built(i)) {
      const size_t written = WriteStoredDataRun(i, out, blockSize);
      if (written != 0) {
        i += written;
        continue;
      }
    }
    uint32_t length = 0;
    if (Built(i) || !WriteStoredData(i, out, length)) {
      AssetEntry& entry = Entry(i);
      entry.RecompileWriteData(out);
      length = entry.Length();
    }
    const uint32_t rest = length % blockSize;
    if (rest != 0) out.WriteZeros(blockSize - rest);
    ++i;
  }
}

size_t AssetBank::WriteStoredDataRun(size_t first, AtomicFileWriter& out, uint32_t blockSize) {
  // Entries not built whose stored data lie back to back, each padded to the block size, are
  // written with one read of the stored stretch; only their fill is written anew, as zeros.
  const ArchiveFile& file = SourceFileOfLoadedEntries();
  const std::span<const LoadedEntryTable::DataPlace> stored = m_Loaded->DataPlaces(file);
  const uint64_t base = stored[first].startOffset;
  uint64_t end = base;  // where the run's data with fill ends, in the source file
  size_t last = first;
  for (; last < m_Count && !Built(last); ++last) {
    const LoadedEntryTable::DataPlace& data = stored[last];
    const uint64_t next = uint64_t{data.startOffset} + PaddedLength(data.length, blockSize);
    if (data.startOffset != end || next - base > AtomicFileWriter::kBufferSize ||
        !file.Contains(data.startOffset, data.length)) {
      break;
    }
    end = next;
  }
  if (last == first || out.Position() + (end - base) > UINT32_MAX) return 0;  // the usual way reports what is wrong

  const uint64_t position = out.Position();
  const std::span<uint8_t> room = out.Append(static_cast<size_t>(end - base));
  const LoadedEntryTable::DataPlace& lastData = stored[last - 1];
  file.ReadInto(base, room.first(static_cast<size_t>(uint64_t{lastData.startOffset} + lastData.length - base)));
  for (size_t i = first; i < last; ++i) {
    const size_t at = static_cast<size_t>(stored[i].startOffset - base);
    const uint32_t length = stored[i].length;
    std::fill(room.data() + at + length, room.data() + at + PaddedLength(length, blockSize), uint8_t{0});
    m_RecompileStartOffsets.Give(i, static_cast<uint32_t>(position + at));
  }
  return last - first;
}

void AssetBank::WriteTypeTableAndRecords(AtomicFileWriter& out) {
  ByteWriter bytes;
  if (m_WritesTypeTable) {
    const auto types = BuildTypeTable();
    bytes.WriteU32(static_cast<uint32_t>(types.size()));
    for (const TypeCountEntry& type : types) type.Write(bytes);
  } else {
    bytes.WriteU32(0);
  }
  out.Write(bytes.Data());
  if (m_Loaded) m_RecompileStartOffsets.Resize(m_Loaded->Count());
  for (size_t i = 0; i < m_Count;) {
    if (!Built(i)) {
      i += WriteStoredRecords(i, out);
      continue;
    }
    bytes.Clear();
    Built(i)->RecompileWriteHeader(bytes);
    out.Write(bytes.Data());
    ++i;
  }
}

size_t AssetBank::WriteStoredRecords(size_t first, AtomicFileWriter& out) {
  // The stored records of entries not built lie back to back: a run of them is copied with one
  // read, and only each StartOffset field is written anew.
  const ArchiveFile& file = SourceFileOfLoadedEntries();
  const uint64_t start = m_Loaded->RecordStart(first);
  if (m_Loaded->RecordEnd(first) - start > AtomicFileWriter::kBufferSize) {
    ByteWriter record;  // a record larger than the write buffer
    WriteStoredRecord(first, record);
    out.Write(record.Data());
    return 1;
  }
  size_t last = first + 1;
  while (last < m_Count && !Built(last) && m_Loaded->RecordEnd(last) - start <= AtomicFileWriter::kBufferSize) {
    ++last;
  }
  const std::span<uint8_t> room = out.Append(static_cast<size_t>(m_Loaded->RecordEnd(last - 1) - start));
  file.ReadInto(start, room);
  const std::span<const LoadedEntryTable::DataPlace> stored = m_Loaded->DataPlaces(file);
  for (size_t i = first; i < last; ++i) {
    std::optional<uint32_t> offset = m_RecompileStartOffsets.Of(i);
    if (!offset) {
      offset = stored[i].startOffset;  // its data was not written: as stored
      m_RecompileStartOffsets.Give(i, *offset);
    }
    StoreLittleEndianU32(*offset, room.data() + (m_Loaded->RecordStart(i) - start) + EntryRecordLayout::kStartOffsetAt);
  }
  return last - first;
}

}  // namespace Myrel::Archives
