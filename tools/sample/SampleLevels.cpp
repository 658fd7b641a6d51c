/*
 * Generates height and placement data sized by the scale and stores it in two level archives.
 * WriteLevels describes each archive as a list of banks, each a list of entries, and WriteBBB
 * builds the banks in that order and saves the archive. Both archives carry the same placement
 * entries; the first puts the height map ahead of them.
 */
#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BBBArchive.h"
#include "myrel/archives/BBBBank.h"
#include "tools/sample/SampleWriters.h"

namespace Myrel::Samples {

namespace {

namespace fs = std::filesystem;
using Archives::AssetEntry;
using Archives::BBBArchive;
using Archives::BBBBank;

// The level archives hold data of our own invention: a height map, and text listing where the
// sample's records stand.
std::vector<uint8_t> HeightMap(uint32_t side) {
  std::vector<uint8_t> heights;
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) heights.push_back(static_cast<uint8_t>((x * x + y * 3) % 256));
  }
  return heights;
}

std::vector<uint8_t> Placements(uint32_t count, const char* prefix) {
  std::string text;
  for (uint32_t i = 0; i < count; ++i) {
    // The last number wraps at 50 while the one before it keeps growing: the ninth line (i = 8)
    // ends in "80 6", as 56 % 50 is 6.
    text += Numbered(prefix, i + 1) + " " + std::to_string(10 * i) + " " + std::to_string(7 * i % 50) + "\n";
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

struct LevelEntry {
  std::string symbol;
  uint32_t type;
  std::vector<uint8_t> data;
};

void WriteBBB(const fs::path& path, uint32_t blockSize, const std::vector<std::vector<LevelEntry>>& banks) {
  BBBArchive archive(0);
  for (const auto& entries : banks) {
    BBBBank& bank = archive[archive.AddBank(std::make_unique<BBBBank>(blockSize, archive))];
    // Numbering restarts at 1 in each bank, so an ID is unique within its bank but not across the
    // archive.
    uint32_t id = 1;
    for (const auto& level : entries) {
      auto entry = std::make_unique<AssetEntry>(level.symbol, id++, level.type, bank);
      entry->SetData(level.data);
      bank.AddEntry(std::move(entry));
    }
  }
  SaveWithTypeTables(archive, path);
}
}  // namespace

void WriteLevels(const fs::path& dir, uint32_t scale) {
  const std::vector<LevelEntry> placements = {{"LEVEL_CREATURES", 2, Placements(5 * scale, "WOLF")},
                                              {"LEVEL_WEAPONS", 2, Placements(3 * scale, "WPN_BLADE")}};
  std::vector<LevelEntry> level = {{"LEVEL_HEIGHTS", 1, HeightMap(32 * SideFactor(scale))}};
  level.insert(level.end(), placements.begin(), placements.end());
  WriteBBB(dir / "level.wad", 4, {level});
  // The second list is empty, so this archive also gets a bank without entries.
  WriteBBB(dir / "level.stb", 2048, {placements, {}});
}

}  // namespace Myrel::Samples
