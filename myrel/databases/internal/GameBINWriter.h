#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "myrel/common/internal/LargeBuffer.h"
#include "myrel/databases/GameBINEntry.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/databases/internal/BlockDeflater.h"
#include "myrel/databases/internal/GameBINLayout.h"

namespace Myrel::Archives {

// Lays a database out for writing without changing anything: the key of every record (giving
// the names the table lacks the offsets AddEntry will give them), the main table, the blocks
// and their zlib streams. Records go into blocks in order; a block closes when the next record
// would take it past 32768 bytes with the offsets, or at 2048 records. A block whose stream
// would exceed 32768 bytes is split in two, so that no stream overruns the game's buffer.
// Myrel::Error when a record cannot be stored at all.
class GameBINWriter {
 public:
  GameBINWriter(std::span<GameBINEntry* const> entries, std::span<const uint8_t> header, bool xbox,
                const NamesBINArchive& names);

  // The whole file, `header` first.
  std::span<const uint8_t> FileImage() const { return {m_File.Data(), m_FileSize}; }
  // The names to append to the table, in order, once the file is written.
  const std::vector<std::string>& NamesToAdd() const { return m_NamesToAdd; }
  size_t BlockCount() const { return m_Blocks.size(); }

 private:
  struct Range {
    uint32_t first;
    uint32_t end;
  };

  void MeasureRecords();
  std::string_view StoredNameOf(uint32_t index);
  void ResolveKeys();
  uint32_t OffsetOfName(const std::string& name);
  std::vector<Range> PlanBlocks() const;
  void CheckBlockCount(size_t blocks) const;
  size_t ImageSize(Range range) const;
  size_t TablesSize(size_t headerSize, size_t blocks) const;
  size_t AreaSize() const { return m_FileSize - m_AreaAt; }
  void ReserveFile(size_t size);
  void MoveArea(size_t areaAt);
  void WriteTables(std::span<const uint8_t> header);
  void CompressBlock(Range range);
  void BuildBlockImage(Range range);
  std::string Describe(uint32_t index) const;

  const std::span<GameBINEntry* const> m_Entries;
  const bool m_XBox;
  const NamesBINArchive& m_Names;

  internal::LargeArray<std::string_view> m_StoredNames;  // XBox: each record's name in its 8-bit form
  std::deque<std::string> m_ConvertedNames;              // the forms that differ from the records' names
  // What the passes after the first need of each record, read from the records (which lie
  // scattered in memory) once.
  struct RecordParts {
    const uint8_t* data;
    const std::string* definition;
    const std::string* name;  // PC only
    uint32_t length;
    uint32_t nameEnum;
  };
  internal::LargeArray<RecordParts> m_Parts;
  std::vector<uint32_t> m_Sizes;  // each record's bytes in its block, its name's included
  std::vector<GameBINMainTableEntry> m_MainTable;
  std::vector<GameBINSecondTableEntry> m_Blocks;
  std::unique_ptr<uint8_t[]> m_Image;  // the block being compressed
  size_t m_ImageSize = 0;
  BlockDeflater m_Deflater;
  // The file: the tables, then the streams back to back from m_AreaAt, each compressed straight
  // to its place. Sized up front for the most the planned blocks can take, so that it is not
  // copied to grow.
  internal::LargeBuffer m_File;
  size_t m_FileSize = 0;
  size_t m_FileCapacity = 0;
  size_t m_AreaAt = 0;

  std::unordered_map<std::string, uint32_t> m_PendingNames;
  std::vector<std::string> m_NamesToAdd;
  uint64_t m_NextNameOffset = 0;
};

}  // namespace Myrel::Archives
