#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "myrel/databases/GameBINEntry.h"
#include "myrel/databases/NamesBINArchive.h"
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
  GameBINWriter(std::span<GameBINEntry* const> entries, bool xbox, const NamesBINArchive& names);

  // Everything before the compressed area, behind `header`.
  std::vector<uint8_t> TablesImage(std::span<const uint8_t> header) const;
  const std::vector<uint8_t>& CompressedArea() const { return m_Area; }
  // The names to append to the table, in order, once the file is written.
  const std::vector<std::string>& NamesToAdd() const { return m_NamesToAdd; }
  size_t BlockCount() const { return m_Blocks.size(); }

 private:
  struct Range {
    uint32_t first;
    uint32_t end;
  };

  void StoreNames();
  void MeasureRecords();
  void ResolveKeys();
  uint32_t OffsetOfName(const std::string& name);
  std::vector<Range> PlanBlocks() const;
  void CheckBlockCount(size_t blocks) const;
  size_t EstimatedAreaSize() const;
  void CompressBlock(Range range);
  void BuildBlockImage(Range range);
  std::string Describe(uint32_t index) const;

  const std::span<GameBINEntry* const> m_Entries;
  const bool m_XBox;
  const NamesBINArchive& m_Names;

  std::vector<std::string_view> m_StoredNames;  // XBox: each record's name in its 8-bit form
  std::deque<std::string> m_ConvertedNames;     // the forms that differ from the records' names
  std::vector<uint32_t> m_Sizes;                // each record's bytes in its block, its name's included
  size_t m_TotalSize = 0;                       // of every record with its offset
  std::vector<GameBINMainTableEntry> m_MainTable;
  std::vector<GameBINSecondTableEntry> m_Blocks;
  std::vector<uint8_t> m_Image;
  std::vector<uint8_t> m_Stream;  // one block's stream, before it joins the area
  std::vector<uint8_t> m_Area;

  std::unordered_map<std::string, uint32_t> m_PendingNames;
  std::vector<std::string> m_NamesToAdd;
  uint64_t m_NextNameOffset = 0;
};

}  // namespace Myrel::Archives
