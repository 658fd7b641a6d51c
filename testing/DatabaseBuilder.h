#pragma once

// Builds names tables and game definition databases byte by byte from a description, without
// the libraries' writers, so that tests can load files laid out exactly as the game writes them
// (and damage them on purpose).
#include <zlib.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Myrel::Testing {

using Bytes = std::vector<uint8_t>;

inline void PutU32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutU16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline uint32_t GetU32(const Bytes& in, size_t at) {
  return in.at(at) | (in.at(at + 1) << 8) | (in.at(at + 2) << 16) | (static_cast<uint32_t>(in.at(at + 3)) << 24);
}

inline void SetU32(Bytes& out, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) out.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

inline Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct NamesTableDescription {
  struct Name {
    uint32_t key;
    std::string bytes;  // 8-bit, as stored
  };
  std::array<uint8_t, 8> lead{'N', 'A', 'M', 'E', 'S', 1, 2, 3};
  std::optional<uint32_t> entryCount;  // default: the number of names
  uint32_t nextOffset = 0x12345678;
  std::array<uint8_t, 4> tail{9, 8, 7, 6};
  std::vector<Name> names;
};

inline Bytes BuildNamesTable(const NamesTableDescription& table) {
  Bytes out(table.lead.begin(), table.lead.end());
  PutU32(out, table.entryCount.value_or(static_cast<uint32_t>(table.names.size())));
  PutU32(out, table.nextOffset);
  out.insert(out.end(), table.tail.begin(), table.tail.end());
  for (const auto& name : table.names) {
    PutU32(out, name.key);
    out.insert(out.end(), name.bytes.begin(), name.bytes.end());
    out.push_back(0);
  }
  return out;
}

// The Offset of each name of the table: the first is 4, each next one its predecessor's plus
// its length plus 5.
inline std::vector<uint32_t> NameOffsets(const NamesTableDescription& table) {
  std::vector<uint32_t> offsets;
  uint32_t offset = 4;
  for (const auto& name : table.names) {
    offsets.push_back(offset);
    offset += static_cast<uint32_t>(name.bytes.size()) + 5;
  }
  return offsets;
}

struct DatabaseDescription {
  struct Record {
    uint32_t definitionOffset;
    uint32_t nameKey;
    uint32_t definitionIndex = 0;
    Bytes bytes;  // as stored in the block: in the XBox format the name and its zero first
  };
  struct Block {
    size_t records = 0;                     // how many of the records, in order, the block holds
    std::optional<Bytes> inflatedOverride;  // the block's bytes before compression, instead of offsets + records
    std::optional<Bytes> streamOverride;    // the compressed stream, instead of compressing
  };
  std::array<uint8_t, 9> header{1, 0, 2, 3, 4, 5, 6, 7, 8};  // header[1] = 0xAA: XBox
  std::vector<Record> records;
  std::vector<Block> blocks;  // empty: one block with every record (none when there are no records)
};

inline Bytes InflatedBlock(const std::vector<DatabaseDescription::Record>& records, size_t first, size_t count) {
  Bytes out;
  size_t at = 2 * count;
  for (size_t i = first; i < first + count; ++i) {
    PutU16(out, static_cast<uint16_t>(at));
    at += records[i].bytes.size();
  }
  for (size_t i = first; i < first + count; ++i)
    out.insert(out.end(), records[i].bytes.begin(), records[i].bytes.end());
  return out;
}

inline Bytes Deflate(const Bytes& in, int level = 1) {
  Bytes out(compressBound(static_cast<uLong>(in.size())));
  uLongf length = static_cast<uLongf>(out.size());
  if (compress2(out.data(), &length, in.data(), static_cast<uLong>(in.size()), level) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(length);
  return out;
}

inline Bytes Inflate(const uint8_t* in, size_t size, size_t capacity = 1 << 20) {
  Bytes out(capacity);
  uLongf length = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &length, in, static_cast<uLong>(size)) != Z_OK)
    throw std::runtime_error("uncompress failed");
  out.resize(length);
  return out;
}

// Where the parts of a built database sit.
struct DatabaseLayout {
  size_t recordCount = 0;
  size_t mainTableAt = 0;   // of the first main table record
  size_t blockTableAt = 0;  // of the block count
  size_t blockCount = 0;    // block records, the terminator included
  size_t areaAt = 0;        // of the compressed area
};

inline DatabaseLayout LayoutOf(const Bytes& file) {
  DatabaseLayout layout;
  layout.recordCount = GetU32(file, 9);
  layout.mainTableAt = 13;
  layout.blockTableAt = 13 + 12 * layout.recordCount;
  layout.blockCount = GetU32(file, layout.blockTableAt);
  layout.areaAt = layout.blockTableAt + 4 + 8 * layout.blockCount + 4;
  return layout;
}

inline Bytes BuildDatabase(const DatabaseDescription& database) {
  std::vector<DatabaseDescription::Block> blocks = database.blocks;
  if (blocks.empty() && !database.records.empty()) blocks.push_back({database.records.size(), {}, {}});

  Bytes out(database.header.begin(), database.header.end());
  PutU32(out, static_cast<uint32_t>(database.records.size()));
  for (const auto& record : database.records) {
    PutU32(out, record.definitionOffset);
    PutU32(out, record.nameKey);
    PutU32(out, record.definitionIndex);
  }
  Bytes area;
  std::vector<std::pair<uint32_t, uint32_t>> table;
  size_t first = 0;
  for (const auto& block : blocks) {
    table.emplace_back(static_cast<uint32_t>(first), static_cast<uint32_t>(area.size()));
    const Bytes inflated = block.inflatedOverride.value_or(InflatedBlock(database.records, first, block.records));
    const Bytes stream = block.streamOverride.value_or(Deflate(inflated));
    area.insert(area.end(), stream.begin(), stream.end());
    first += block.records;
  }
  table.emplace_back(static_cast<uint32_t>(first), static_cast<uint32_t>(area.size()));
  PutU32(out, static_cast<uint32_t>(table.size()));
  for (const auto& [firstEntry, offset] : table) {
    PutU32(out, firstEntry);
    PutU32(out, offset);
  }
  PutU32(out, static_cast<uint32_t>(area.size()));
  out.insert(out.end(), area.begin(), area.end());
  return out;
}

// The inflated bytes of block `index` of a database file.
inline Bytes InflatedBlockOf(const Bytes& file, size_t index) {
  const DatabaseLayout layout = LayoutOf(file);
  const size_t record = layout.blockTableAt + 4 + 8 * index;
  const uint32_t start = GetU32(file, record + 4);
  const uint32_t end = GetU32(file, record + 12);
  return Inflate(file.data() + layout.areaAt + start, end - start);
}

}  // namespace Myrel::Testing
