#include "myrel/databases/internal/GameBINWriter.h"

#include <zlib.h>

#include <cstring>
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

GameBINWriter::GameBINWriter(std::span<GameBINEntry* const> entries, bool xbox, const NamesBINArchive& names)
    : m_Entries(entries), m_XBox(xbox), m_Names(names) {
  if (entries.size() > UINT32_MAX) throw Error("too many records to save");
  StoreNames();
  MeasureRecords();
  ResolveKeys();
  const std::vector<Range> plan = PlanBlocks();
  CheckBlockCount(plan.size());
  m_Stream.resize(compressBound(kBlockBytes));
  m_Area.reserve(EstimatedAreaSize());
  for (const Range& range : plan) CompressBlock(range);
  CheckBlockCount(m_Blocks.size());
}

std::string GameBINWriter::Describe(uint32_t index) const {
  return "record " + std::to_string(index) + " (" + Quoted(m_Entries[index]->Name()) + ")";
}

void GameBINWriter::StoreNames() {
  if (!m_XBox) return;
  m_StoredNames.reserve(m_Entries.size());
  for (uint32_t i = 0; i < m_Entries.size(); ++i) {
    // Most names are ASCII, whose 8-bit form is the name itself: only the others are converted.
    const std::string& name = m_Entries[i]->Name();
    if (CodePage::IsAscii(name)) {
      m_StoredNames.push_back(name);
    } else {
      m_StoredNames.push_back(m_ConvertedNames.emplace_back(CodePage::FromUtf8(name)));
    }
    if (m_StoredNames.back().find('\0') != std::string_view::npos) {
      throw Error("cannot save " + Describe(i) + ": a record name cannot contain a zero byte");
    }
  }
}

// Each record's size in its block, its name's included, worked out once: the passes after this
// one read it here instead of from the records, which lie scattered in memory.
void GameBINWriter::MeasureRecords() {
  m_Sizes.reserve(m_Entries.size());
  for (uint32_t i = 0; i < m_Entries.size(); ++i) {
    const size_t length = static_cast<size_t>(m_Entries[i]->Length());
    const size_t size = m_XBox ? length + m_StoredNames[i].size() + 1 : length;
    if (size + kOffsetSize > kBlockBytes) {
      throw Error("cannot save " + Describe(i) + ": it needs " + std::to_string(size + kOffsetSize) +
                  " bytes of a block" + (m_XBox ? " with its name and offset" : " with its offset") +
                  ", and a block holds at most " + std::to_string(kBlockBytes));
    }
    m_Sizes.push_back(static_cast<uint32_t>(size));
    m_TotalSize += size + kOffsetSize;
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
  m_MainTable.reserve(m_Entries.size());
  std::unordered_map<uint32_t, uint32_t> perDefinition;
  // Records loaded together share their definition's string, so its address finds the offset.
  std::unordered_map<const std::string*, uint32_t> definitionOffsets;
  for (const auto& entry : m_Entries) {
    GameBINMainTableEntry row{};
    if (m_XBox) {
      row.NameKey = entry->NameEnum();
    } else {
      row.NameKey = entry->Name().empty() ? kNoName : OffsetOfName(entry->Name());
    }
    const auto [known, added] = definitionOffsets.try_emplace(&entry->Definition(), 0);
    if (added) known->second = OffsetOfName(entry->Definition());
    row.DefinitionOffset = known->second;
    row.DefinitionIndex = perDefinition[row.DefinitionOffset]++;
    m_MainTable.push_back(row);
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

size_t GameBINWriter::EstimatedAreaSize() const {
  return m_TotalSize / 2;  // records tend to shrink to less than half; the area grows if not
}

void GameBINWriter::CheckBlockCount(size_t blocks) const {
  if (blocks > kMaxBlocks) {
    throw Error("cannot save " + std::to_string(m_Entries.size()) + " records: they need " + std::to_string(blocks) +
                " blocks, and the file holds at most " + std::to_string(kMaxBlocks));
  }
}

void GameBINWriter::BuildBlockImage(Range range) {
  const size_t count = range.end - range.first;
  size_t total = kOffsetSize * count;
  for (uint32_t i = range.first; i < range.end; ++i) total += m_Sizes[i];
  m_Image.resize(total);
  uint8_t* offsets = m_Image.data();
  size_t at = kOffsetSize * count;
  for (uint32_t i = range.first; i < range.end; ++i) {
    const auto offset = static_cast<uint16_t>(at);
    offsets[0] = static_cast<uint8_t>(offset);
    offsets[1] = static_cast<uint8_t>(offset >> 8);
    offsets += kOffsetSize;
    if (m_XBox) {
      const std::string_view name = m_StoredNames[i];
      std::memcpy(m_Image.data() + at, name.data(), name.size());
      at += name.size();
      m_Image[at++] = 0;
    }
    const GameBINEntry& entry = *m_Entries[i];
    if (entry.Length() > 0) std::memcpy(m_Image.data() + at, entry.GetData(), static_cast<size_t>(entry.Length()));
    at += static_cast<size_t>(entry.Length());
  }
}

void GameBINWriter::CompressBlock(Range range) {
  BuildBlockImage(range);
  uLongf length = static_cast<uLongf>(m_Stream.size());
  const int status = compress2(m_Stream.data(), &length, m_Image.data(), static_cast<uLong>(m_Image.size()), 1);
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
  if (m_Area.size() + length > UINT32_MAX) throw Error("the compressed records would exceed 4 GiB");
  m_Blocks.push_back({range.first, static_cast<uint32_t>(m_Area.size())});
  m_Area.insert(m_Area.end(), m_Stream.begin(), m_Stream.begin() + static_cast<ptrdiff_t>(length));
}

std::vector<uint8_t> GameBINWriter::TablesImage(std::span<const uint8_t> header) const {
  const size_t count = m_MainTable.size();
  ByteWriter writer(header.size() + 12 + count * GameBINMainTableEntry::kSize +
                    (m_Blocks.size() + 1) * GameBINSecondTableEntry::kSize);
  writer.WriteBytes(header);
  writer.WriteU32(static_cast<uint32_t>(count));
  for (const auto& row : m_MainTable) {
    writer.WriteU32(row.DefinitionOffset);
    writer.WriteU32(row.NameKey);
    writer.WriteU32(row.DefinitionIndex);
  }
  const auto compressedLength = static_cast<uint32_t>(m_Area.size());
  writer.WriteU32(static_cast<uint32_t>(m_Blocks.size() + 1));
  for (const auto& block : m_Blocks) {
    writer.WriteU32(block.FirstEntry);
    writer.WriteU32(block.CompressedOffset);
  }
  writer.WriteU32(static_cast<uint32_t>(count));
  writer.WriteU32(compressedLength);
  writer.WriteU32(compressedLength);
  return writer.Take();
}

}  // namespace Myrel::Archives
