#include "myrel/archives/internal/LoadedEntryTable.h"

#include <algorithm>
#include <cstring>

#include "myrel/archives/internal/ArchiveFile.h"
#include "myrel/archives/internal/FileCursor.h"
#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"

namespace Myrel::Archives {

namespace {

constexpr size_t kWindowSize = 64 << 10;

struct Keys {
  uint32_t id;
  uint32_t type;
};

// Passes over one record with exactly the reads and checks of AssetEntryHeader::Read, so that a
// damaged record fails at the same offset with the same message, and keeps what lookups use.
Keys ScanRecord(FileCursor& in) {
  constexpr std::string_view record = "an entry header record";
  Keys keys{};
  in.ReadU32(record);
  keys.id = in.ReadU32(record);
  keys.type = in.ReadU32(record);
  for (int field = 0; field < 3; ++field) in.ReadU32(record);
  in.Skip(in.RequireCount(in.ReadU32(record), 1, "symbol name bytes"), record);
  in.ReadU32(record);
  const uint32_t sources = in.ReadU32(record);
  in.RequireCount(sources, 4, "source names");
  for (uint32_t i = 0; i < sources; ++i) in.Skip(in.RequireCount(in.ReadU32(record), 1, "source name bytes"), record);
  in.Skip(in.RequireCount(in.ReadU32(record), 1, "sub-header bytes"), record);
  return keys;
}

constexpr uint64_t kLengthAt = 12;
constexpr uint64_t kStartOffsetAt = 16;
constexpr uint64_t kSymbolNameLengthAt = 24;

uint32_t LoadU32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);  // little-endian host
  return value;
}

// The length of the record at `p` when all of it lies in the `size` bytes there, else 0. A
// record that lies wholly in bytes read from the file passes every check of ScanRecord, so only
// the records that end past them (or are damaged) need the field-by-field pass.
uint64_t MeasureBufferedRecord(const uint8_t* p, uint64_t size, Keys& keys) {
  if (size < kSymbolNameLengthAt + 4) return 0;
  keys.id = LoadU32(p + 4);
  keys.type = LoadU32(p + 8);
  uint64_t at = kSymbolNameLengthAt + 4 + uint64_t{LoadU32(p + kSymbolNameLengthAt)} + 4;  // past name and DevCRC
  if (at + 8 > size) return 0;  // the source count and at least a sub-header length follow
  const uint32_t sources = LoadU32(p + at);
  at += 4;
  for (uint32_t i = 0; i < sources; ++i) {  // each pass moves on at least 4 bytes, so it stops soon
    if (at + 4 > size) return 0;
    at += 4 + uint64_t{LoadU32(p + at)};
  }
  if (at + 4 > size) return 0;
  at += 4 + uint64_t{LoadU32(p + at)};
  return at <= size ? at : 0;
}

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
  while (m_Records.size() < count) {
    const uint64_t start = cursor.Position();
    if (start > UINT32_MAX) cursor.Fail("an entry header record lies beyond the 4 GiB that offsets address");
    if (const size_t measured = IndexBufferedRecords(cursor.Buffered(), start, count); measured != 0) {
      cursor.Advance(measured);
    } else {
      const Keys keys = ScanRecord(cursor);
      m_Records.push_back({static_cast<uint32_t>(start), keys.id, keys.type});
    }
  }
  m_End = cursor.Position();
}

size_t LoadedEntryTable::IndexBufferedRecords(std::span<const uint8_t> bytes, uint64_t start, size_t count) {
  const uint8_t* const data = bytes.data();
  const uint64_t size = bytes.size();
  uint64_t at = 0;
  for (size_t left = count - m_Records.size(); left != 0 && start + at <= UINT32_MAX; --left) {
    Keys keys;
    const uint64_t length = MeasureBufferedRecord(data + at, size - at, keys);
    if (length == 0) break;
    m_Records.push_back({static_cast<uint32_t>(start + at), keys.id, keys.type});
    at += length;
  }
  return static_cast<size_t>(at);
}

uint32_t LoadedEntryTable::RecordLength(size_t index) const {
  const uint64_t end = index + 1 < m_Records.size() ? m_Records[index + 1].start : m_End;
  return static_cast<uint32_t>(end - m_Records[index].start);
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
  // The records were checked at opening, so each name lies inside its record.
  constexpr std::string_view record = "an entry header record";
  std::vector<uint32_t> keys;
  keys.reserve(m_Records.size());
  FileCursor in(file, m_Records.empty() ? 0 : m_Records.front().start);
  for (const Record& r : m_Records) {
    in.Seek(r.start + kSymbolNameLengthAt);
    const uint32_t length = in.ReadU32(record);
    if (length <= FileCursor::kMaxView) {
      const std::span<const uint8_t> name = in.ReadView(length, record);
      keys.push_back(NameKey(std::string_view(reinterpret_cast<const char*>(name.data()), name.size())));
    } else {
      keys.push_back(NameKey(std::string_view()));  // long names are always compared in full
    }
  }
  m_NameKeys = std::move(keys);
}

LoadedEntryTable::DataPlace LoadedEntryTable::Data(size_t index, const ArchiveFile& file) const {
  if (m_DataPlaces.size() != m_Records.size()) ReadDataPlaces(file);
  return m_DataPlaces[index];
}

void LoadedEntryTable::ReadDataPlaces(const ArchiveFile& file) const {
  constexpr std::string_view record = "an entry header record";
  std::vector<DataPlace> places;
  places.reserve(m_Records.size());
  FileCursor in(file, m_Records.empty() ? 0 : m_Records.front().start);
  for (const Record& r : m_Records) {
    in.Seek(r.start + kLengthAt);
    const uint32_t length = in.ReadU32(record);
    places.push_back({length, in.ReadU32(record)});
  }
  m_DataPlaces = std::move(places);
}

void LoadedEntryTable::WriteRecord(size_t index, uint32_t startOffset, const ArchiveFile& file, ByteWriter& out) const {
  const std::span<const uint8_t> record = RecordBytes(index, file);
  out.WriteBytes(record.first(kStartOffsetAt));
  out.WriteU32(startOffset);
  out.WriteBytes(record.subspan(kStartOffsetAt + 4));
}

AssetEntryHeader LoadedEntryTable::ReadHeader(size_t index, const ArchiveFile& file) const {
  ByteReader reader(RecordBytes(index, file), file.Path().string(), RecordStart(index));
  return AssetEntryHeader::Read(reader);
}

}  // namespace Myrel::Archives
