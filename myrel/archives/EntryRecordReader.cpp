#include "myrel/archives/internal/EntryRecordReader.h"

#include <algorithm>
#include <cstring>

namespace Myrel::Archives {

namespace {

// Where the record at `at` ends when it lies whole in the first `size` bytes of `b`, else 0 (no
// record is empty). The same fields as ReadEntryRecord, in the same order; `at` <= `size`.
inline uint64_t WholeRecordEnd(const uint8_t* b, uint64_t at, uint64_t size) {
  if (size - at < AssetEntryHeader::kMinimumLength) return 0;
  uint64_t q = at + 36 + uint64_t{LittleEndianU32(b + at + EntryRecordLayout::kSymbolNameLengthAt)};  // the sources
  if (q + 4 > size) return 0;
  const uint32_t sources = LittleEndianU32(b + q - 4);
  for (uint32_t s = 0; s < sources; ++s) {  // each adds at least 4 bytes: bounded by `size`
    q += 4 + uint64_t{LittleEndianU32(b + q)};
    if (q + 4 > size) return 0;
  }
  q += 4 + uint64_t{LittleEndianU32(b + q)};  // the sub-header
  return q <= size ? q : 0;
}

// A guess only: whether records seem to start at `at`. Symbol names are short printable texts,
// which bytes inside a record seldom pass for eight records in a row.
bool LooksLikeRecordsAt(const uint8_t* b, uint64_t at, uint64_t size) {
  constexpr int kRecords = 8;
  constexpr uint32_t kLongestName = 255;
  for (int i = 0; i < kRecords; ++i) {
    if (size - at < AssetEntryHeader::kMinimumLength) return false;
    const uint32_t nameLength = LittleEndianU32(b + at + EntryRecordLayout::kSymbolNameLengthAt);
    if (nameLength == 0 || nameLength > kLongestName) return false;
    const uint64_t end = WholeRecordEnd(b, at, size);
    if (end == 0) return false;
    const uint8_t* name = b + at + EntryRecordLayout::kSymbolNameLengthAt + 4;
    if (std::any_of(name, name + nameLength, [](uint8_t c) { return c < 0x20; })) return false;
    at = end;
  }
  return true;
}

}  // namespace

uint32_t WholeRecordFinder::Guess(std::span<const uint8_t> bytes, uint64_t near) const {
  constexpr uint64_t kReach = 4096;  // how far past `near` a part's first record is sought
  const uint64_t stop = std::min<uint64_t>(bytes.size(), near + kReach);
  for (uint64_t at = near; at < stop; ++at) {
    if (LooksLikeRecordsAt(bytes.data(), at, bytes.size())) return static_cast<uint32_t>(at);
  }
  return static_cast<uint32_t>(bytes.size());
}

std::span<const uint32_t> WholeRecordFinder::Find(std::span<const uint8_t> bytes, uint32_t from, size_t max,
                                                  uint32_t& end) {
  const uint8_t* b = bytes.data();
  const uint64_t size = bytes.size();
  // Part k covers the records from begin[k] up to begin[k + 1]; a part whose guess found nothing
  // is empty.
  uint64_t begin[kParts + 1];
  begin[0] = from;
  for (size_t k = 1; k < kParts; ++k) {
    const uint64_t near = from + (size - from) * k / kParts;
    begin[k] = m_Guessing ? std::max<uint64_t>(begin[k - 1], Guess(bytes, near)) : size;
  }
  begin[kParts] = size;

  // Part k writes its starts from slot begin[k] / kMinimumLength + k on, which no part before
  // it reaches: a part of n bytes holds at most n / kMinimumLength + 1 records.
  const size_t capacity = size / AssetEntryHeader::kMinimumLength + kParts + 1;
  if (capacity > m_Capacity) {
    m_Starts = std::make_unique_for_overwrite<uint32_t[]>(capacity);
    m_Capacity = capacity;
  }
  uint32_t* first[kParts];
  uint32_t* out[kParts];
  uint64_t at[kParts];
  for (size_t k = 0; k < kParts; ++k) {
    first[k] = out[k] = m_Starts.get() + begin[k] / AssetEntryHeader::kMinimumLength + k;
    at[k] = begin[k];
  }
  // Side by side while every part has a whole record next, then each to its end.
  for (;;) {
    uint64_t next[kParts];
    bool all = true;
#pragma GCC unroll 4  // the parts' positions stay in registers
    for (size_t k = 0; k < kParts; ++k) {
      next[k] = at[k] < begin[k + 1] ? WholeRecordEnd(b, at[k], size) : 0;
      all &= next[k] != 0;
    }
    if (!all) break;
#pragma GCC unroll 4
    for (size_t k = 0; k < kParts; ++k) {
      *out[k]++ = static_cast<uint32_t>(at[k]);
      at[k] = next[k];
    }
  }
  for (size_t k = 0; k < kParts; ++k) {
    for (uint64_t next; at[k] < begin[k + 1] && (next = WholeRecordEnd(b, at[k], size)) != 0; at[k] = next) {
      *out[k]++ = static_cast<uint32_t>(at[k]);
    }
  }

  // The parts that join, in order, moved together.
  uint32_t* kept = m_Starts.get();
  end = from;
  for (size_t k = 0; k < kParts && begin[k] < size; ++k) {
    const size_t found = static_cast<size_t>(out[k] - first[k]);
    const size_t n = std::min(found, max - static_cast<size_t>(kept - m_Starts.get()));
    std::memmove(kept, first[k], n * sizeof(uint32_t));
    kept += n;
    if (n < found) {
      end = first[k][n];  // stopped at `max`: the last record taken ends where the next starts
      break;
    }
    end = static_cast<uint32_t>(at[k]);
    if (begin[k + 1] < size && at[k] != begin[k + 1]) {
      m_Guessing = false;  // the next part began at no record start
      break;
    }
  }
  return std::span<const uint32_t>(m_Starts.get(), static_cast<size_t>(kept - m_Starts.get()));
}

void EntryRecordCursor::FailRequire(const ByteReader& in, uint64_t at, uint64_t count, uint64_t left,
                                    std::string_view what) {
  in.FailAt(static_cast<size_t>(at), "the file ends inside " + std::string(what) + " (" + std::to_string(count) +
                                         " bytes needed, " + std::to_string(left) + " left)");
}

void EntryRecordCursor::FailCount(const ByteReader& in, uint64_t at, uint64_t count, uint64_t left,
                                  std::string_view what) {
  in.FailAt(static_cast<size_t>(at), "count " + std::to_string(count) + " of " + std::string(what) +
                                         " cannot fit the " + std::to_string(left) + " bytes left in the file");
}

}  // namespace Myrel::Archives
