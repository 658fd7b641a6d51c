#include "myrel/databases/internal/GameBINWriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "myrel/common/ByteWriter.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"

namespace Myrel::Archives {

using namespace GameBINLimits;

namespace {
constexpr size_t kOffsetSize = 2;
constexpr uint64_t kNameRecordOverhead = 5;

// A name in quotes for a message, with control characters spelled out (a zero byte would end
// the message early).
std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

GameBINWriter::GameBINWriter(std::span<GameBINEntry* const> entries, std::span<const uint8_t> header, bool xbox,
                             const NamesBINArchive& names)
    : m_Entries(entries), m_XBox(xbox), m_Names(names) {
  if (entries.size() > UINT32_MAX) throw Error("too many records to save");
  MeasureRecords();
  ResolveKeys();
  const std::vector<Range> plan = PlanBlocks();
  CheckBlockCount(plan.size());
  // The streams go straight to their place in the file, behind the tables, which are written
  // last: their size is known from the plan unless a block has to be split.
  m_AreaAt = TablesSize(header.size(), plan.size());
  size_t bound = m_AreaAt;
  for (const Range& range : plan) bound += BlockDeflater::Bound(ImageSize(range));
  ReserveFile(bound);
  m_FileSize = m_AreaAt;
  m_Image = std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes);
  for (const Range& range : plan) CompressBlock(range);
  CheckBlockCount(m_Blocks.size());
  if (m_Blocks.size() != plan.size()) MoveArea(TablesSize(header.size(), m_Blocks.size()));
  WriteTables(header);
}

std::string GameBINWriter::Describe(uint32_t index) const {
  return "record " + std::to_string(index) + " (" + Quoted(m_Entries[index]->Name()) + ")";
}

// An XBox record's name in its 8-bit form. A loaded record that was not renamed has its bytes as
// loaded, which hold no zero byte and need no converting back.
std::string_view GameBINWriter::StoredNameOf(uint32_t index) {
  const GameBINEntry& entry = *m_Entries[index];
  if (const std::string_view stored = entry.StoredName(); !stored.empty()) return stored;
  // Most names are ASCII, whose 8-bit form is the name itself: only the others are converted.
  const std::string& name = entry.Name();
  const std::string_view converted =
      CodePage::IsAscii(name) ? std::string_view(name) : m_ConvertedNames.emplace_back(CodePage::FromUtf8(name));
  if (converted.find('\0') != std::string_view::npos) {
    throw Error("cannot save " + Describe(index) + ": a record name cannot contain a zero byte");
  }
  return converted;
}

// Each record's parts and size in its block, its name's included, gathered in one pass over the
// records. A name with a zero byte is reported before a record too large for a block, wherever
// the two are.
void GameBINWriter::MeasureRecords() {
  m_Parts = internal::LargeArray<RecordParts>(m_Entries.size());
  m_Sizes.reserve(m_Entries.size());
  if (m_XBox) m_StoredNames = internal::LargeArray<std::string_view>(m_Entries.size());
  std::optional<uint32_t> tooLarge;
  for (uint32_t i = 0; i < m_Entries.size(); ++i) {
    const GameBINEntry& entry = *m_Entries[i];
    const size_t length = static_cast<size_t>(entry.Length());
    m_Parts.push_back({entry.GetData(), &entry.Definition(), m_XBox ? nullptr : &entry.Name(),
                       static_cast<uint32_t>(length), entry.NameEnum()});
    size_t size = length;
    if (m_XBox) size += m_StoredNames.push_back(StoredNameOf(i)).size() + 1;
    if (size + kOffsetSize > kBlockBytes && !tooLarge) tooLarge = i;
    m_Sizes.push_back(static_cast<uint32_t>(std::min(size, kBlockBytes)));
  }
  if (tooLarge) {
    const size_t length = static_cast<size_t>(m_Entries[*tooLarge]->Length());
    const size_t size = m_XBox ? length + m_StoredNames[*tooLarge].size() + 1 : length;
    throw Error("cannot save " + Describe(*tooLarge) + ": it needs " + std::to_string(size + kOffsetSize) +
                " bytes of a block" + (m_XBox ? " with its name and offset" : " with its offset") +
                ", and a block holds at most " + std::to_string(kBlockBytes));
  }
}

uint32_t GameBINWriter::OffsetOfName(const std::string& name) {
  if (const NamesBINEntry* entry = m_Names.GetEntryByName(name)) return entry->Offset();
  const auto [pending, added] = m_PendingNames.try_emplace(name, 0);
  if (!added) return pending->second;
  if (name.find('\0') != std::string::npos) {
    m_PendingNames.erase(pending);
    throw Error("cannot add the name " + Quoted(name) + " to the names table: a name cannot contain a zero byte");
  }
  if (m_NamesToAdd.empty()) m_NextNameOffset = m_Names.NextOffset();  // std::out_of_range on an empty table
  const uint64_t offset = m_NextNameOffset;
  m_NextNameOffset += StoredNameLength(name) + kNameRecordOverhead;
  if (m_NextNameOffset > UINT32_MAX) throw Error("the names table would grow past 4 GiB");
  pending->second = static_cast<uint32_t>(offset);
  m_NamesToAdd.push_back(name);
  return pending->second;
}

void GameBINWriter::ResolveKeys() {
  m_MainTable.resize(m_Entries.size());
  std::unordered_map<uint32_t, uint32_t> perDefinition;
  // Records loaded together share their definition's string, so its address finds the offset
  // and the counter; most records find both in a small table of the definitions met, which
  // takes no hashing of the maps'.
  std::unordered_map<const std::string*, uint32_t> definitionOffsets;
  struct KnownDefinition {
    const std::string* text = nullptr;
    uint32_t offset = 0;
    uint32_t* counter = nullptr;  // in perDefinition, whose values stay where they are
  };
  constexpr unsigned kRecentBits = 6;
  std::array<KnownDefinition, size_t{1} << kRecentBits> recent{};
  for (size_t i = 0; i < m_Parts.size(); ++i) {
    const RecordParts& record = m_Parts[i];
    GameBINMainTableEntry& row = m_MainTable[i];
    if (m_XBox) {
      row.NameKey = record.nameEnum;
    } else {
      row.NameKey = record.name->empty() ? kNoName : OffsetOfName(*record.name);
    }
    const std::string* definition = record.definition;
    const auto slot = (reinterpret_cast<uintptr_t>(definition) >> 4) * 0x9E3779B97F4A7C15ull >> (64 - kRecentBits);
    KnownDefinition& known = recent[slot];
    if (known.text != definition) {
      const auto [offset, added] = definitionOffsets.try_emplace(definition, 0);
      if (added) offset->second = OffsetOfName(*definition);
      known = {definition, offset->second, &perDefinition[offset->second]};
    }
    row.DefinitionOffset = known.offset;
    row.DefinitionIndex = (*known.counter)++;
  }
}

std::vector<GameBINWriter::Range> GameBINWriter::PlanBlocks() const {
  std::vector<Range> plan;
  Range block{0, 0};
  size_t bytes = 0;
  for (uint32_t i = 0; i < m_Entries.size(); ++i) {
    const size_t size = m_Sizes[i];
    const size_t records = block.end - block.first;
    const bool full = bytes + kOffsetSize * records + size + kOffsetSize > kBlockBytes || records == kBlockRecords;
    if (records > 0 && full) {
      plan.push_back(block);
      block = {i, i};
      bytes = 0;
    }
    bytes += size;
    block.end = i + 1;
  }
  if (block.end > block.first) plan.push_back(block);
  return plan;
}

size_t GameBINWriter::ImageSize(Range range) const {
  size_t total = kOffsetSize * (range.end - range.first);
  for (uint32_t i = range.first; i < range.end; ++i) total += m_Sizes[i];
  return total;
}

size_t GameBINWriter::TablesSize(size_t headerSize, size_t blocks) const {
  // N, M and the compressed length; the block table holds the terminator too.
  return headerSize + 12 + m_Entries.size() * GameBINMainTableEntry::kSize +
         (blocks + 1) * GameBINSecondTableEntry::kSize;
}

// Only a block split in two can outgrow the room reserved up front: its halves may take a few
// bytes more than the bound of the whole, and the block table one record more.
void GameBINWriter::ReserveFile(size_t size) {
  if (size <= m_FileCapacity) return;
  const size_t capacity = std::max(size, m_FileCapacity + m_FileCapacity / 2);
  internal::LargeBuffer file(capacity);
  if (m_FileSize > 0) std::memcpy(file.Data(), m_File.Data(), m_FileSize);
  m_File = std::move(file);
  m_FileCapacity = capacity;
}

void GameBINWriter::MoveArea(size_t areaAt) {
  const size_t areaSize = AreaSize();
  ReserveFile(areaAt + areaSize);
  std::memmove(m_File.Data() + areaAt, m_File.Data() + m_AreaAt, areaSize);
  m_AreaAt = areaAt;
  m_FileSize = areaAt + areaSize;
}

void GameBINWriter::CheckBlockCount(size_t blocks) const {
  if (blocks > kMaxBlocks) {
    throw Error("cannot save " + std::to_string(m_Entries.size()) + " records: they need " + std::to_string(blocks) +
                " blocks, and the file holds at most " + std::to_string(kMaxBlocks));
  }
}

void GameBINWriter::BuildBlockImage(Range range) {
  const size_t count = range.end - range.first;
  m_ImageSize = ImageSize(range);
  uint8_t* const image = m_Image.get();
  uint8_t* offsets = image;
  size_t at = kOffsetSize * count;
  for (uint32_t i = range.first; i < range.end; ++i) {
    const auto offset = static_cast<uint16_t>(at);
    offsets[0] = static_cast<uint8_t>(offset);
    offsets[1] = static_cast<uint8_t>(offset >> 8);
    offsets += kOffsetSize;
    if (m_XBox) {
      const std::string_view name = m_StoredNames[i];
      std::memcpy(image + at, name.data(), name.size());
      at += name.size();
      image[at++] = 0;
    }
    const RecordParts& record = m_Parts[i];
    if (record.length > 0) std::memcpy(image + at, record.data, record.length);
    at += record.length;
  }
}

void GameBINWriter::CompressBlock(Range range) {
  BuildBlockImage(range);
  ReserveFile(m_FileSize + BlockDeflater::Bound(m_ImageSize));
  size_t length = 0;
  const int status = m_Deflater.Deflate({m_Image.get(), m_ImageSize}, m_File.Data() + m_FileSize, length);
  if (status != Z_OK) {
    throw Error("zlib could not compress the block of records " + std::to_string(range.first) + " to " +
                std::to_string(range.end - 1) + " (status " + std::to_string(status) + ")");
  }
  if (length > kCompressedBlockBytes) {
    if (range.end - range.first == 1) {
      throw Error("cannot save " + Describe(range.first) + ": its block compresses to " + std::to_string(length) +
                  " bytes, and a compressed block holds at most " + std::to_string(kCompressedBlockBytes));
    }
    const uint32_t middle = range.first + (range.end - range.first) / 2;
    CompressBlock({range.first, middle});
    CompressBlock({middle, range.end});
    return;
  }
  if (AreaSize() + length > UINT32_MAX) throw Error("the compressed records would exceed 4 GiB");
  m_Blocks.push_back({range.first, static_cast<uint32_t>(AreaSize())});
  m_FileSize += length;
}

void GameBINWriter::WriteTables(std::span<const uint8_t> header) {
  const size_t count = m_MainTable.size();
  ByteWriter writer(std::span<uint8_t>(m_File.Data(), m_AreaAt));
  writer.WriteBytes(header);
  writer.WriteU32(static_cast<uint32_t>(count));
  if constexpr (std::endian::native == std::endian::little) {
    // The rows lie in memory as in the file: three little-endian uint32 each.
    writer.WriteBytes({reinterpret_cast<const uint8_t*>(m_MainTable.data()), count * GameBINMainTableEntry::kSize});
  } else {
    for (const auto& row : m_MainTable) {
      writer.WriteU32(row.DefinitionOffset);
      writer.WriteU32(row.NameKey);
      writer.WriteU32(row.DefinitionIndex);
    }
  }
  const auto compressedLength = static_cast<uint32_t>(AreaSize());
  writer.WriteU32(static_cast<uint32_t>(m_Blocks.size() + 1));
  for (const auto& block : m_Blocks) {
    writer.WriteU32(block.FirstEntry);
    writer.WriteU32(block.CompressedOffset);
  }
  writer.WriteU32(static_cast<uint32_t>(count));
  writer.WriteU32(compressedLength);
  writer.WriteU32(compressedLength);
}

}  // namespace Myrel::Archives
