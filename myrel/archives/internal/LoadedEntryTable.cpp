/*
 * Indexes the records of an entry table in one pass over the file, then serves their bytes on
 * demand through a buffered window. RecordBytes is the one path back to the file: headers, name
 * keys, data places and rewritten records go through it, and it reuses the stretch read last. Name
 * keys and data places are built whole on first use and then kept. A record's end is not stored
 * but taken from the next record's start, so the index must stay in file order.
 */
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

constexpr size_t kWindowSize = 256 << 10;

// What the index keeps of each record at opening.
struct KeysOfRecord : EntryRecordSink {
  static constexpr bool kKeepsFixedOnly = true;
  void Fixed(const EntryRecordFixed& f) {
    id = f.ID;
    type = f.Type;
  }
  uint32_t id = 0;
  uint32_t type = 0;
};

}  // namespace

uint32_t LoadedEntryTable::NameKey(std::string_view bytes) {
  // A quick multiply-and-mix over 8-byte words: it only has to tell most different names apart.
  if (bytes.size() > FileCursor::kMaxView) bytes = std::string_view();
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  // The length seeds the hash, so names that differ just in trailing zero bytes, which the
  // zero-padded tail below cannot show, start from different values.
  uint64_t h = bytes.size() * kMultiplier;
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  // The last 0 to 7 bytes go in zero-padded: an 11-byte name gives the loop one word and leaves 3
  // bytes here.
  if (at < bytes.size()) std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
  h = (h ^ tail) * kMultiplier;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

LoadedEntryTable::LoadedEntryTable(FileCursor& cursor, uint32_t count) {
  m_Records = std::make_unique_for_overwrite<Record[]>(count);  // the caller has checked the count against the file
  Record* next = m_Records.get();
  ReadEntryRecords<KeysOfRecord>(cursor, count, [&next](uint32_t start, const KeysOfRecord& keys) {
    *next++ = {start, keys.id, keys.type};  // exactly `count` records, or a FormatError
  });
  m_Count = count;
  // The last record has no successor to mark its end, so the cursor's position after the pass
  // supplies it.
  m_End = cursor.Position();
}

// When the record is not wholly inside the window, a new stretch starting at this record replaces
// it. The span points into the window and holds until a later call reads another stretch.
std::span<const uint8_t> LoadedEntryTable::RecordBytes(size_t index, const ArchiveFile& file) const {
  const uint64_t start = m_Records[index].start;
  const uint64_t end = index + 1 < m_Count ? m_Records[index + 1].start : m_End;
  if (start < m_WindowStart || end > m_WindowStart + m_WindowSize) {
    // Reads up to 256 KiB but not past the table's end, and at least the record itself: with 1,000
    // bytes left it reads 1,000, and a 300 KiB record gets 300 KiB.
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
  // The size serves as the "built" flag: it stays 0 until ReadNameKeys has gone through the whole
  // table.
  if (m_NameKeys.size() != m_Count) ReadNameKeys(file);
  return m_NameKeys[index] == key;
}

template <typename Visit>
void LoadedEntryTable::ForEachRecord(const ArchiveFile& file, Visit visit) const {
  for (size_t index = 0; index < m_Count; ++index) visit(index, RecordBytes(index, file));
}

void LoadedEntryTable::ReadNameKeys(const ArchiveFile& file) const {
  // Filled aside and moved in at the end, so a failed read leaves no partial keys and the next
  // lookup starts over.
  std::vector<uint32_t> keys(m_Count);
  ForEachRecord(file, [&keys](size_t index, std::span<const uint8_t> record) {
    constexpr size_t kNameAt = EntryRecordLayout::kSymbolNameLengthAt + 4;
    // Within the record even if the file changed since it was opened: the key only rules names out.
    const size_t length = std::min<size_t>(LittleEndianU32(record.data() + EntryRecordLayout::kSymbolNameLengthAt),
                                           record.size() - kNameAt);
    keys[index] = NameKey(std::string_view(reinterpret_cast<const char*>(record.data() + kNameAt), length));
  });
  m_NameKeys = std::move(keys);
}

void LoadedEntryTable::ReadDataPlaces(const ArchiveFile& file) const {
  auto places = std::make_unique_for_overwrite<DataPlace[]>(m_Count);  // every one is read below, or none is kept
  ForEachRecord(file, [&places](size_t index, std::span<const uint8_t> record) {
    places[index] = {LittleEndianU32(record.data() + EntryRecordLayout::kLengthAt),
                     LittleEndianU32(record.data() + EntryRecordLayout::kStartOffsetAt)};
  });
  m_DataPlaces = std::move(places);
}

void LoadedEntryTable::WriteRecord(size_t index, uint32_t startOffset, const ArchiveFile& file, ByteWriter& out) const {
  const std::span<const uint8_t> record = RecordBytes(index, file);
  // The 4 bytes of the old offset are replaced in place, so the record keeps its length and the
  // fields around them are copied unparsed.
  out.WriteBytes(record.first(EntryRecordLayout::kStartOffsetAt));
  out.WriteU32(startOffset);
  out.WriteBytes(record.subspan(EntryRecordLayout::kStartOffsetAt + 4));
}

AssetEntryHeader LoadedEntryTable::ReadHeader(size_t index, const ArchiveFile& file) const {
  ByteReader reader(RecordBytes(index, file), file.Path().string(), RecordStart(index));
  return AssetEntryHeader::Read(reader);
}

}  // namespace Myrel::Archives
