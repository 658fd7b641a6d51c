/*
 * Holds a bank's entry records as the raw bytes read from the file plus each record's start, and
 * decodes them only on request. The constructor steps over the records while the cursor keeps
 * their bytes, then takes those bytes over. Starts are absolute file offsets, which Record turns
 * into positions in the kept bytes for the field, name and header reads.
 */
#include "myrel/archives/LoadedEntryTable.h"

#include <cstring>
#include <stdexcept>

#include "myrel/common/ByteReader.h"

namespace Myrel::Archives {

namespace {
constexpr size_t kSymbolNameLengthAt = 24;
constexpr size_t kSymbolNameAt = 28;
}  // namespace

LoadedEntryTable::LoadedEntryTable(FileCursor& cursor, uint32_t count) : m_Path(cursor.File().Path().string()) {
  if (!cursor.IsKeeping()) throw std::logic_error("an entry table is read through a cursor that keeps its bytes");
  m_RecordStarts.reserve(count);  // the caller has checked the count against the file
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t start = cursor.Position();
    // Starts are stored in 32 bits, so a larger one would be cut short by the cast.
    if (start > UINT32_MAX) cursor.Fail("an entry header record lies beyond the 4 GiB that offsets address");
    m_RecordStarts.push_back(static_cast<uint32_t>(start));
    AssetEntryHeader::Skip(cursor);
  }
  m_End = cursor.Position();
  // Must follow the last Skip, since the kept bytes end at the cursor's position.
  m_Bytes = cursor.TakeKept();
}

uint32_t LoadedEntryTable::RecordLength(size_t index) const {
  const uint64_t end = index + 1 < m_RecordStarts.size() ? m_RecordStarts[index + 1] : m_End;
  return static_cast<uint32_t>(end - m_RecordStarts[index]);
}

std::span<const uint8_t> LoadedEntryTable::Record(size_t index) const {
  const uint64_t at = m_RecordStarts[index] - m_Bytes.start;
  const uint64_t length = index + 1 < m_RecordStarts.size() ? m_RecordStarts[index + 1] - m_RecordStarts[index]
                                                            : m_End - m_RecordStarts[index];
  // A start before the kept bytes makes `at` wrap around, so that case is tested by itself.
  if (m_RecordStarts[index] < m_Bytes.start || at + length > m_Bytes.size) {
    throw std::logic_error("an entry record lies outside the bytes kept for its table");
  }
  return std::span<const uint8_t>(m_Bytes.bytes.get() + at, static_cast<size_t>(length));
}

uint32_t LoadedEntryTable::Field(size_t index, size_t at) const {
  const std::span<const uint8_t> record = Record(index);
  if (at + 4 > record.size()) throw std::logic_error("an entry record is shorter than its fixed fields");
  uint32_t value;
  std::memcpy(&value, record.data() + at, 4);  // little-endian host
  return value;
}

bool LoadedEntryTable::SymbolNameIs(size_t index, std::string_view bytes) const {
  const std::span<const uint8_t> record = Record(index);
  const uint32_t length = Field(index, kSymbolNameLengthAt);
  if (length != bytes.size()) return false;
  // Checked before the comparison, which would otherwise read past the record.
  if (kSymbolNameAt + uint64_t{length} > record.size()) throw std::logic_error("a symbol name runs past its record");
  return std::memcmp(record.data() + kSymbolNameAt, bytes.data(), length) == 0;
}

AssetEntryHeader LoadedEntryTable::ReadHeader(size_t index) const {
  // Passing the record's file offset makes read errors name the place in the file.
  ByteReader reader(Record(index), m_Path, RecordStart(index));
  return AssetEntryHeader::Read(reader);
}

}  // namespace Myrel::Archives
