#include "myrel/archives/internal/LoadedEntryTable.h"

#include <algorithm>
#include <cstring>

#include "myrel/archives/internal/ArchiveFile.h"
#include "myrel/archives/internal/EntryRecordReader.h"
#include "myrel/archives/internal/FileCursor.h"
#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"

namespace Myrel::Archives {

namespace {

constexpr size_t kWindowSize = 64 << 10;

// What the index keeps of each record at opening.
struct KeysOfRecord : EntryRecordSink {
  void Fixed(const EntryRecordFixed& f) {
    id = f.ID;
    type = f.Type;
  }
  uint32_t id = 0;
  uint32_t type = 0;
};

struct NameOfRecord : EntryRecordSink {
  static constexpr bool kKeepsName = true;
  void SymbolName(std::span<const uint8_t> bytes) { name = bytes; }
  std::span<const uint8_t> name;
};

struct DataOfRecord : EntryRecordSink {
  void Fixed(const EntryRecordFixed& f) { place = {f.Length, f.StartOffset}; }
  LoadedEntryTable::DataPlace place{};
};

}  // namespace

uint32_t LoadedEntryTable::NameKey(std::string_view bytes) {
  // A quick multiply-and-mix over 8-byte words: it only has to tell most different names apart.
  if (bytes.size() > FileCursor::kMaxView) bytes = std::string_view();
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  uint64_t h = bytes.size() * kMultiplier;
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  if (at < bytes.size()) std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
  h = (h ^ tail) * kMultiplier;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

LoadedEntryTable::LoadedEntryTable(FileCursor& cursor, uint32_t count) {
  m_Records.reserve(count);  // the caller has checked the count against the file
  ReadEntryRecords<KeysOfRecord>(cursor, count, [this](uint32_t start, const KeysOfRecord& keys) {
    m_Records.push_back({start, keys.id, keys.type});
  });
  m_End = cursor.Position();
}

std::span<const uint8_t> LoadedEntryTable::RecordBytes(size_t index, const ArchiveFile& file) const {
  const uint64_t start = m_Records[index].start;
  const uint64_t end = index + 1 < m_Records.size() ? m_Records[index + 1].start : m_End;
  if (start < m_WindowStart || end > m_WindowStart + m_WindowSize) {
    const size_t size =
        static_cast<size_t>(std::max<uint64_t>(end - start, std::min<uint64_t>(kWindowSize, m_End - start)));
    if (size > m_WindowCapacity) {
      m_Window = std::make_unique_for_overwrite<uint8_t[]>(size);
      m_WindowCapacity = size;
    }
    m_WindowSize = 0;  // until the read succeeds
    file.ReadInto(start, std::span<uint8_t>(m_Window.get(), size));
    m_WindowStart = start;
    m_WindowSize = size;
  }
  return std::span<const uint8_t>(m_Window.get() + (start - m_WindowStart), static_cast<size_t>(end - start));
}

bool LoadedEntryTable::SymbolNameMayHaveKey(size_t index, uint32_t key, const ArchiveFile& file) const {
  if (m_NameKeys.size() != m_Records.size()) ReadNameKeys(file);
  return m_NameKeys[index] == key;
}

void LoadedEntryTable::ReadNameKeys(const ArchiveFile& file) const {
  std::vector<uint32_t> keys;
  keys.reserve(m_Records.size());
  FileCursor in(file, m_Records.empty() ? 0 : m_Records.front().start);
  ReadEntryRecords<NameOfRecord>(in, m_Records.size(), [&keys](uint32_t, const NameOfRecord& record) {
    keys.push_back(NameKey(std::string_view(reinterpret_cast<const char*>(record.name.data()), record.name.size())));
  });
  m_NameKeys = std::move(keys);
}

void LoadedEntryTable::ReadDataPlaces(const ArchiveFile& file) const {
  std::vector<DataPlace> places;
  places.reserve(m_Records.size());
  FileCursor in(file, m_Records.empty() ? 0 : m_Records.front().start);
  ReadEntryRecords<DataOfRecord>(in, m_Records.size(),
                                 [&places](uint32_t, const DataOfRecord& record) { places.push_back(record.place); });
  m_DataPlaces = std::move(places);
}

void LoadedEntryTable::WriteRecord(size_t index, uint32_t startOffset, const ArchiveFile& file, ByteWriter& out) const {
  const std::span<const uint8_t> record = RecordBytes(index, file);
  out.WriteBytes(record.first(EntryRecordLayout::kStartOffsetAt));
  out.WriteU32(startOffset);
  out.WriteBytes(record.subspan(EntryRecordLayout::kStartOffsetAt + 4));
}

AssetEntryHeader LoadedEntryTable::ReadHeader(size_t index, const ArchiveFile& file) const {
  ByteReader reader(RecordBytes(index, file), file.Path().string(), RecordStart(index));
  return AssetEntryHeader::Read(reader);
}

}  // namespace Myrel::Archives
