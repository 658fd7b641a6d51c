#include "myrel/databases/GameBINArchive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

#include "myrel/common/AtomicFileWriter.h"
#include "myrel/common/ByteReader.h"
#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/common/NameCRC.h"
#include "myrel/common/internal/LargeBuffer.h"
#include "myrel/databases/internal/BlockInflater.h"
#include "myrel/databases/internal/GameBINLayout.h"
#include "myrel/databases/internal/GameBINWriter.h"

namespace Myrel::Archives {

using namespace GameBINLimits;

static_assert(GameBINArchive::kHeaderSize == kHeaderSize);

namespace {

// The fixed fields of the file: the header, N, M and the compressed length.
constexpr size_t kFixedSize = kHeaderSize + 12;
// A block's records each have an offset of 2 bytes in the bytes it inflates to.
constexpr uint32_t kMostRecords = kInflatedBlockBytes / 2;

uint32_t LittleEndianU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The main table as it lies in the file image, read a record at a time as the blocks are cut
// into records instead of copied out whole first.
class MainTable {
 public:
  explicit MainTable(std::span<const uint8_t> bytes) : m_Bytes(bytes) {}
  size_t size() const { return m_Bytes.size() / GameBINMainTableEntry::kSize; }
  GameBINMainTableEntry operator[](size_t record) const {
    const uint8_t* p = m_Bytes.data() + record * GameBINMainTableEntry::kSize;
    return {LittleEndianU32(p), LittleEndianU32(p + 4), LittleEndianU32(p + 8)};
  }

 private:
  std::span<const uint8_t> m_Bytes;
};

MainTable ReadMainTable(ByteReader& reader) {
  const uint32_t count = reader.ReadU32();
  reader.RequireCount(count, GameBINMainTableEntry::kSize, "main table records");
  return MainTable(reader.ReadBytes(count * GameBINMainTableEntry::kSize));
}

std::vector<GameBINSecondTableEntry> ReadBlockTable(ByteReader& reader) {
  reader.Require(4, "the block count");
  const uint32_t count = reader.ReadU32();
  reader.RequireCount(count, GameBINSecondTableEntry::kSize, "block records");
  std::vector<GameBINSecondTableEntry> table(count);
  for (auto& block : table) {
    block.FirstEntry = reader.ReadU32();
    block.CompressedOffset = reader.ReadU32();
  }
  return table;
}

// Each block's records follow the previous block's, the last block record ends the main table,
// and each stream lies inside the compressed area after the one before.
void CheckBlockTable(const ByteReader& reader, size_t blockTableAt, const std::vector<GameBINSecondTableEntry>& blocks,
                     size_t recordCount, size_t areaSize) {
  const auto fail = [&](size_t block, const std::string& detail) {
    reader.FailAt(blockTableAt + 4 + block * GameBINSecondTableEntry::kSize,
                  "block record " + std::to_string(block) + ": " + detail);
  };
  if (blocks.empty()) {
    if (recordCount == 0) return;
    reader.FailAt(blockTableAt,
                  "the block table is empty but the main table lists " + std::to_string(recordCount) + " records");
  }
  if (blocks.front().FirstEntry != 0)
    fail(0, "the first block starts at record " + std::to_string(blocks.front().FirstEntry) + ", not 0");
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].CompressedOffset > areaSize) {
      fail(i, "its stream starts at " + std::to_string(blocks[i].CompressedOffset) + ", past the " +
                  std::to_string(areaSize) + "-byte compressed area");
    }
    if (i == 0) continue;
    if (blocks[i].FirstEntry < blocks[i - 1].FirstEntry) {
      fail(i, "it starts at record " + std::to_string(blocks[i].FirstEntry) + ", before the block ahead of it");
    }
    if (blocks[i].CompressedOffset < blocks[i - 1].CompressedOffset) {
      fail(i, "its stream starts at " + std::to_string(blocks[i].CompressedOffset) + ", before the stream ahead of it");
    }
  }
  if (blocks.back().FirstEntry != recordCount) {
    fail(blocks.size() - 1, "the block table covers " + std::to_string(blocks.back().FirstEntry) +
                                " records but the main table lists " + std::to_string(recordCount));
  }
}

}  // namespace

GameBINArchive::GameBINArchive(const std::filesystem::path& filename, NamesBINArchive& names)
    : m_OriginalFileName(filename.string()), m_Names(&names) {
  const internal::LargeBuffer image = internal::ReadWholeFileToLargeBuffer(filename);
  Load({image.Data(), image.Size()});
}

GameBINArchive::GameBINArchive(std::span<const uint8_t> image, std::string source, NamesBINArchive& names)
    : m_OriginalFileName(std::move(source)), m_Names(&names) {
  Load(image);
}

GameBINArchive::GameBINArchive(const Header& header, NamesBINArchive& names) : m_Names(&names), m_Header(header) {}

GameBINArchive::~GameBINArchive() { Dispose(); }

namespace {

// Memory for loaded blocks, their bytes and their records, cut from chunks of 2 MiB or more one
// after the other (see LargeBuffer for why). A block keeps the chunk it lies in. Only what has
// been opened and taken is usable (for AddressSanitizer builds, which see one chunk otherwise).
class BlockMemory {
 public:
  static constexpr size_t kAlignment = 16;

  // Makes sure the current chunk has `size` bytes left.
  void Reserve(size_t size) {
    if (m_Chunk != nullptr && m_Chunk->Size() - m_Used >= size) return;
    m_Chunk = std::make_shared<internal::LargeBuffer>(std::max(size, kChunkSize));
    m_Used = 0;
    internal::MarkUnusable(m_Chunk->Data(), m_Chunk->Size());
  }
  // The next `size` bytes of those reserved, to fill before taking them.
  uint8_t* Open(size_t size) {
    m_Open = size;
    internal::MarkUsable(Next(), size);
    return Next();
  }
  // Takes the first `size` of the bytes opened; the rest are let be.
  uint8_t* Take(size_t size) {
    uint8_t* taken = Next();
    internal::MarkUnusable(taken + size, m_Open - size);
    m_Open = 0;
    m_Used = std::min(m_Chunk->Size(), m_Used + (size + kAlignment - 1) / kAlignment * kAlignment);
    return taken;
  }
  const std::shared_ptr<internal::LargeBuffer>& Chunk() const { return m_Chunk; }

 private:
  static constexpr size_t kChunkSize = size_t{2} << 20;
  uint8_t* Next() const { return m_Chunk->Data() + m_Used; }

  std::shared_ptr<internal::LargeBuffer> m_Chunk;
  size_t m_Used = 0;
  size_t m_Open = 0;
};

// The records of one block, built in place in room reserved for `capacity` of them: their count
// is known before the first is made.
class RecordPool {
 public:
  explicit RecordPool(uint8_t* room) : m_Records(reinterpret_cast<GameBINEntry*>(room)) {}
  ~RecordPool() {
    for (size_t i = m_Size; i-- > 0;) m_Records[i].~GameBINEntry();
  }
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;

  // The caller makes at most the records there is room for.
  template <typename... Args>
  void Emplace(Args&&... args) {
    new (m_Records + m_Size) GameBINEntry(std::forward<Args>(args)...);
    ++m_Size;
  }
  std::span<GameBINEntry> Records() { return {m_Records, m_Size}; }

 private:
  GameBINEntry* m_Records;
  size_t m_Size = 0;
};
static_assert(alignof(GameBINEntry) <= BlockMemory::kAlignment);

// One loaded block: its bytes as inflated (in the XBox format with its records' names), the
// names table's strings its records borrow, and the records themselves, which callers share
// through it: a record kept keeps its block, and the block the memory it lies in.
struct LoadedBlock {
  LoadedBlock(std::shared_ptr<internal::LargeBuffer> chunk, uint8_t* blockBytes,
              std::unique_ptr<uint8_t[]> largeBlockBytes, uint8_t* recordRoom)
      : memory(std::move(chunk)), ownBytes(std::move(largeBlockBytes)), bytes(blockBytes), records(recordRoom) {}
  std::shared_ptr<internal::LargeBuffer> memory;  // first, so released last
  std::unique_ptr<uint8_t[]> ownBytes;            // the bytes of a block larger than usual
  uint8_t* bytes;                                 // in `memory`, or `ownBytes`
  std::vector<std::shared_ptr<const std::string>> kept;
  RecordPool records;  // last, so destroyed first
};

// What a record without a name borrows.
const std::string& NoName() {
  static const std::string empty;
  return empty;
}

// Inflates the blocks of a loaded file one after the other and cuts them into records.
class GameBINBlockLoader {
 public:
  GameBINBlockLoader(const ByteReader& file, std::span<const uint8_t> image, size_t areaAt, bool xbox,
                     const MainTable& mainTable, const NamesBINArchive& names, GameBINEntry::SharedDefinition tag)
      : m_File(file),
        m_Image(image),
        m_AreaAt(areaAt),
        m_XBox(xbox),
        m_MainTable(mainTable),
        m_Names(names),
        m_Tag(tag) {}

  // The block, its records made in order.
  const std::shared_ptr<LoadedBlock>& LoadBlock(size_t block, const GameBINSecondTableEntry& entry,
                                                const GameBINSecondTableEntry& next) {
    m_Block = block;
    m_StreamAt = m_AreaAt + entry.CompressedOffset;
    const uint32_t count = next.FirstEntry - entry.FirstEntry;
    // Room for the bytes and the records side by side. A block with more records than fit the
    // most bytes it may inflate to fails the check below.
    const size_t records = std::min(count, kMostRecords);
    m_Memory.Reserve(kBlockBytes + records * sizeof(GameBINEntry) + 2 * BlockMemory::kAlignment);
    Inflate(next.CompressedOffset - entry.CompressedOffset);
    if (uint64_t{count} * 2 > m_Produced) {
      Fail(" holds " + std::to_string(count) + " records but inflates to only " + std::to_string(m_Produced) +
           " bytes, too few for their offsets");
    }
    if (!m_XBox) ResolveNames(entry.FirstEntry, count);
    KeepBlock(count);
    for (uint32_t j = 0; j < count; ++j) {
      const size_t start = OffsetOf(j);
      const size_t end = j + 1 < count ? OffsetOf(j + 1) : m_Produced;
      Record(entry.FirstEntry + j, j, start, end);
    }
    return m_Kept;
  }

 private:
  [[noreturn]] void Fail(const std::string& detail) const {
    m_File.FailAt(m_StreamAt, "block " + std::to_string(m_Block) + detail);
  }

  // Blocks are written to inflate to at most kBlockBytes, so they are inflated straight into
  // the block memory, which the records then share; a larger one is inflated again into a buffer
  // of its own, with room for the most a loaded block may hold.
  void Inflate(uint32_t streamLength) {
    const uint8_t* stream = m_Image.data() + m_StreamAt;
    size_t produced = 0;
    int status = m_Inflater.Inflate(stream, streamLength, m_Memory.Open(kBlockBytes), kBlockBytes, produced);
    m_Bytes = m_Memory.Take(status == Z_OK ? produced : 0);
    if (status == Z_BUF_ERROR && produced == kBlockBytes) {
      m_LargeBytes = std::make_unique_for_overwrite<uint8_t[]>(kInflatedBlockBytes);
      m_Bytes = m_LargeBytes.get();
      status = m_Inflater.Inflate(stream, streamLength, m_Bytes, kInflatedBlockBytes, produced);
    }
    if (status == Z_BUF_ERROR && produced == kInflatedBlockBytes) {
      Fail(" inflates to more than " + std::to_string(kInflatedBlockBytes) + " bytes");
    }
    if (status != Z_OK) {
      Fail(" has a damaged zlib stream of " + std::to_string(streamLength) + " bytes (" +
           (zError(status) ? zError(status) : "?") + ")");
    }
    m_Produced = produced;
  }

  // The records share one copy of what the block inflated to. The block keeps every definition
  // known so far, and any found later as it is found.
  void KeepBlock(uint32_t count) {
    const size_t recordBytes = size_t{count} * sizeof(GameBINEntry);
    m_Memory.Open(recordBytes);
    uint8_t* recordRoom = m_Memory.Take(recordBytes);
    m_Kept = std::make_shared<LoadedBlock>(m_Memory.Chunk(), m_Bytes, std::move(m_LargeBytes), recordRoom);
    m_Kept->kept.reserve(m_Definitions.size() + 1);
    for (const auto& [offset, definition] : m_Definitions) m_Kept->kept.push_back(definition);
    m_LastName = SIZE_MAX;
  }

  size_t OffsetOf(uint32_t j) const { return m_Kept->bytes[2 * j] | (m_Kept->bytes[2 * j + 1] << 8); }

  // Definitions are few and shared by many records: look each up once, and answer most records
  // from a small table of the definitions met, which takes no hashing of the map's.
  const std::string& Definition(uint32_t record, uint32_t offset) {
    RecentDefinition& recent = m_Recent[(offset * 0x9E3779B1u) >> (32 - kRecentBits)];
    if (recent.text != nullptr && recent.offset == offset) return *recent.text;
    const auto [cached, added] = m_Definitions.try_emplace(offset, nullptr);
    if (added) {
      if (const NamesBINEntry* entry = m_Names.GetEntryByOffset(offset)) {
        cached->second = entry->SharedName();
        m_Kept->kept.push_back(cached->second);
      }
    }
    if (cached->second == nullptr) {
      m_File.FailAt(kHeaderSize + 4 + size_t{record} * GameBINMainTableEntry::kSize,
                    "record " + std::to_string(record) + ": its definition offset " + std::to_string(offset) +
                        " names no entry of the names table " + m_Names.OriginalFileName());
    }
    recent = {offset, cached->second.get()};
    return *recent.text;
  }

  // The PC names of a block's records, looked up together before the records are made: the
  // lookups do not depend on one another, so their cache misses overlap.
  void ResolveNames(uint32_t first, uint32_t count) {
    m_BlockNames.resize(count);
    for (uint32_t j = 0; j < count; ++j) {
      m_BlockNames[j] = NameAtOffset(m_MainTable[first + j].NameKey);
    }
  }

  // Records mostly name the names in the order the table holds them, so the name after the
  // previous record's is tried first; it saves a probe of the offset index at a random place.
  const NamesBINEntry* NameAtOffset(uint32_t offset) {
    const int32_t next = m_PreviousName + 1;
    if (next < m_Names.EntryCount()) {
      const NamesBINEntry& guess = m_Names.Entries(next);
      if (guess.Offset() == offset) {
        m_PreviousName = next;
        return &guess;
      }
    }
    const NamesBINEntry* entry = m_Names.GetEntryByOffset(offset);
    if (entry != nullptr) m_PreviousName = m_Names.GetEntryIndex(entry);
    return entry;
  }

  // Names loaded with the table share one owner, which the block then keeps once.
  void KeepName(const std::shared_ptr<const std::string>& name) {
    auto& kept = m_Kept->kept;
    const bool sameOwner =
        m_LastName < kept.size() && !kept[m_LastName].owner_before(name) && !name.owner_before(kept[m_LastName]);
    if (sameOwner) return;
    m_LastName = kept.size();
    kept.push_back(name);
  }

  void Record(uint32_t record, uint32_t inBlock, size_t start, size_t end) {
    const auto describe = [&] { return ", record " + std::to_string(record) + ": "; };
    if (start > end || end > m_Produced) {
      Fail(describe() + "its bytes " + std::to_string(start) + " to " + std::to_string(end) + " lie outside the " +
           std::to_string(m_Produced) + " bytes the block inflates to");
    }
    const GameBINMainTableEntry row = m_MainTable[record];
    const std::string& definition = Definition(record, row.DefinitionOffset);
    if (m_XBox) {
      const char* bytes = reinterpret_cast<const char*>(m_Kept->bytes);
      const auto* zero = static_cast<const char*>(std::memchr(bytes + start, 0, end - start));
      if (zero == nullptr) Fail(describe() + "its name has no zero byte inside the record");
      const std::string_view stored(bytes + start, static_cast<size_t>(zero - bytes) - start);
      start += stored.size() + 1;
      uint8_t* data = DataAt(start, end);
      const auto length = static_cast<int32_t>(end - start);
      if (stored.empty()) {
        m_Kept->records.Emplace(m_Tag, definition, NoName(), row.NameKey, true, data, length);
      } else {
        m_Kept->records.Emplace(m_Tag, definition, stored, row.NameKey, true, data, length);
      }
      return;
    }
    const std::string* name = &NoName();
    uint32_t nameEnum = 0;
    if (const NamesBINEntry* entry = m_BlockNames[inBlock]) {
      KeepName(entry->SharedName());
      name = entry->SharedName().get();
      nameEnum = entry->Enum();
    }
    m_Kept->records.Emplace(m_Tag, definition, *name, nameEnum, false, DataAt(start, end),
                            static_cast<int32_t>(end - start));
  }

  uint8_t* DataAt(size_t start, size_t end) const { return end > start ? m_Kept->bytes + start : nullptr; }

  const ByteReader& m_File;
  std::span<const uint8_t> m_Image;
  const size_t m_AreaAt;
  const bool m_XBox;
  const MainTable& m_MainTable;
  const NamesBINArchive& m_Names;
  const GameBINEntry::SharedDefinition m_Tag;
  std::unordered_map<uint32_t, std::shared_ptr<const std::string>> m_Definitions;
  std::vector<const NamesBINEntry*> m_BlockNames;
  int32_t m_PreviousName = -1;
  struct RecentDefinition {
    uint32_t offset = 0;
    const std::string* text = nullptr;
  };
  static constexpr unsigned kRecentBits = 6;
  std::array<RecentDefinition, size_t{1} << kRecentBits> m_Recent{};
  size_t m_LastName = SIZE_MAX;  // in the block's kept strings, the name kept last

  BlockInflater m_Inflater;
  BlockMemory m_Memory;
  uint8_t* m_Bytes = nullptr;               // the block being inflated
  std::unique_ptr<uint8_t[]> m_LargeBytes;  // its bytes when it is larger than usual
  std::shared_ptr<LoadedBlock> m_Kept;
  size_t m_Produced = 0;
  size_t m_Block = 0;
  size_t m_StreamAt = 0;
};

}  // namespace

void GameBINArchive::Load(std::span<const uint8_t> image) {
  ByteReader reader(image, m_OriginalFileName);
  if (image.size() > UINT32_MAX) reader.Fail("a game database cannot be larger than 4 GiB");
  reader.Require(kFixedSize, "the fixed fields of a game database");
  Header header;
  const auto headerBytes = reader.ReadBytes(kHeaderSize);
  std::copy(headerBytes.begin(), headerBytes.end(), header.begin());
  const bool xbox = header[kPlatformByte] == kXBoxMarker;

  const auto mainTable = ReadMainTable(reader);
  const size_t blockTableAt = reader.Position();
  const auto blocks = ReadBlockTable(reader);
  reader.Require(4, "the compressed length");
  reader.Skip(4);
  const size_t areaAt = reader.Position();
  CheckBlockTable(reader, blockTableAt, blocks, mainTable.size(), image.size() - areaAt);

  m_Entries.reserve(mainTable.size());
  m_KeeperOf.reserve(mainTable.size());
  GameBINBlockLoader loader(reader, image, areaAt, xbox, mainTable, *m_Names, GameBINEntry::SharedDefinition{});
  for (size_t b = 0; b + 1 < blocks.size(); ++b) {
    const std::shared_ptr<LoadedBlock>& block = loader.LoadBlock(b, blocks[b], blocks[b + 1]);
    const std::span<GameBINEntry> records = block->records.Records();
    if (records.empty()) continue;
    // The records of a block join together, kept by their block: fewer than 2^31 fit the file.
    const auto keeper = static_cast<uint32_t>(m_Keepers.size());
    m_Keepers.push_back(block);
    for (GameBINEntry& entry : records) {
      entry.m_Owner = this;
      entry.m_Index = static_cast<uint32_t>(m_Entries.size());
      m_Entries.push_back(&entry);
    }
    m_KeeperOf.resize(m_Entries.size(), keeper);
  }
  m_Count = static_cast<int32_t>(m_Entries.size());
  m_Header = header;
}

void GameBINArchive::RequireHeader() const {
  if (!m_Header) throw Error("the game database " + m_OriginalFileName + " has been released");
}

const GameBINArchive::Header& GameBINArchive::HeaderBytes() const {
  RequireHeader();
  return *m_Header;
}

bool GameBINArchive::IsXBoxHeader(const Header& header) { return header[kPlatformByte] == kXBoxMarker; }

bool GameBINArchive::IsXBox() const { return m_Header && (*m_Header)[kPlatformByte] == kXBoxMarker; }

bool GameBINArchive::HasBeenModified() const {
  return m_Modified ||
         std::any_of(m_Entries.begin(), m_Entries.end(), [](const GameBINEntry* e) { return e->IsNew(); });
}

std::shared_ptr<GameBINEntry> GameBINArchive::Entries(int32_t index) const {
  if (index < 0) throw std::out_of_range("record index " + std::to_string(index) + " is negative");
  if (static_cast<size_t>(index) >= m_Entries.size()) return nullptr;
  return Shared(static_cast<size_t>(index));
}

int32_t GameBINArchive::GetEntryIndex(const std::shared_ptr<GameBINEntry>& ent) const {
  if (!ent || ent->m_Owner != this) return -1;
  return static_cast<int32_t>(ent->m_Index);
}

void GameBINArchive::IndexEntry(const GameBINEntry& entry) const {
  // Records only ever join at the end, so appending keeps each list in record order.
  m_ByName[entry.Name()].push_back(entry.m_Index);
  m_ByEnum[entry.NameEnum()].push_back(entry.m_Index);
}

void GameBINArchive::BuildIndexes() const {
  if (m_Indexed) return;
  m_ByName.reserve(m_Entries.size());
  m_ByEnum.reserve(m_Entries.size());
  for (const GameBINEntry* entry : m_Entries) IndexEntry(*entry);
  m_Indexed = true;
}

namespace {

template <typename Map, typename Key>
void MoveIndex(Map& map, const Key& from, const Key& to, uint32_t index) {
  if (const auto found = map.find(from); found != map.end()) {
    auto& list = found->second;
    const auto at = std::lower_bound(list.begin(), list.end(), index);
    if (at != list.end() && *at == index) list.erase(at);
    if (list.empty()) map.erase(found);
  }
  auto& list = map[to];
  list.insert(std::lower_bound(list.begin(), list.end(), index), index);
}

}  // namespace

void GameBINArchive::EntryRenamed(const GameBINEntry& entry, const std::string& oldName, uint32_t oldEnum) {
  if (!m_Indexed) return;
  MoveIndex(m_ByName, oldName, entry.Name(), entry.m_Index);
  MoveIndex(m_ByEnum, oldEnum, entry.NameEnum(), entry.m_Index);
}

std::shared_ptr<GameBINEntry> GameBINArchive::GetEntryByEnum(uint32_t enumval) const {
  BuildIndexes();
  const auto found = m_ByEnum.find(enumval);
  return found == m_ByEnum.end() ? nullptr : Shared(found->second.front());
}

std::shared_ptr<GameBINEntry> GameBINArchive::GetEntryByName(const std::string& name) const {
  BuildIndexes();
  const auto found = m_ByName.find(name);
  return found == m_ByName.end() ? nullptr : Shared(found->second.front());
}

std::vector<std::shared_ptr<GameBINEntry>> GameBINArchive::GetEntriesByDefinition(const std::string& Definition) const {
  std::vector<std::shared_ptr<GameBINEntry>> found;
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    if (m_Entries[i]->Definition() == Definition) found.push_back(Shared(i));
  }
  return found;
}

std::shared_ptr<GameBINEntry> GameBINArchive::Shared(size_t index) const {
  return std::shared_ptr<GameBINEntry>(m_Keepers[m_KeeperOf[index]], m_Entries[index]);
}

void GameBINArchive::Append(GameBINEntry& entry, size_t keeper) {
  if (m_Entries.size() >= static_cast<size_t>(INT32_MAX)) throw Error("a game database cannot hold more records");
  entry.m_Owner = this;
  entry.m_Index = static_cast<uint32_t>(m_Entries.size());
  m_Entries.push_back(&entry);
  m_KeeperOf.push_back(static_cast<uint32_t>(keeper));
  m_Count = static_cast<int32_t>(m_Entries.size());
  if (m_Indexed) IndexEntry(entry);
}

std::shared_ptr<GameBINEntry> GameBINArchive::AddEntry(const std::string& Name, const std::string& Definition,
                                                       const uint8_t* data, uint32_t datalen) {
  if (data == nullptr && datalen > 0)
    throw Error("record data: a null buffer of " + std::to_string(datalen) + " bytes");
  return AddEntry(Name, Definition, std::span<const uint8_t>(data, datalen));
}

std::shared_ptr<GameBINEntry> GameBINArchive::AddEntry(const std::string& Name, const std::string& Definition,
                                                       std::span<const uint8_t> data) {
  return AddEntryWithEnum(Name, NameCRC(Name), Definition, data);
}

std::shared_ptr<GameBINEntry> GameBINArchive::AddEntryWithEnum(const std::string& Name, uint32_t nameEnum,
                                                               const std::string& Definition,
                                                               std::span<const uint8_t> data) {
  RequireHeader();
  if (data.size() > static_cast<size_t>(INT32_MAX))
    throw Error("record data of " + std::to_string(data.size()) + " bytes is too long");
  m_Modified = true;
  auto entry =
      std::make_shared<GameBINEntry>(Definition, Name, nameEnum, IsXBox(), data, static_cast<int32_t>(data.size()));
  m_Keepers.push_back(entry);
  Append(*entry, m_Keepers.size() - 1);
  return entry;
}

std::vector<uint8_t> GameBINArchive::SaveToBytes(NamesBINArchive& names) {
  RequireHeader();
  const GameBINWriter writer(m_Entries, *m_Header, IsXBox(), names);
  std::vector<uint8_t> image(writer.FileImage().begin(), writer.FileImage().end());
  for (const std::string& name : writer.NamesToAdd()) names.AddEntry(name);
  return image;
}

void GameBINArchive::Save(const std::filesystem::path& filename, NamesBINArchive& names) {
  RequireHeader();
  const GameBINWriter writer(m_Entries, *m_Header, IsXBox(), names);
  AtomicFileWriter file(filename);
  file.Write(writer.FileImage());
  file.Commit();
  for (const std::string& name : writer.NamesToAdd()) names.AddEntry(name);
}

void GameBINArchive::Save(const std::filesystem::path& filename) { Save(filename, *m_Names); }

void GameBINArchive::Dispose() {
  for (GameBINEntry* entry : m_Entries) entry->m_Owner = nullptr;
  m_Entries.clear();
  m_KeeperOf.clear();
  m_Keepers.clear();
  m_Count = 0;
  m_Header.reset();
  m_Indexed = false;
  m_ByName.clear();
  m_ByEnum.clear();
}

}  // namespace Myrel::Archives
