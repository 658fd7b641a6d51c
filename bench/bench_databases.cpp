// Loading and saving the sample installation's game definition databases (game.bin, PC format,
// and game_xbox.bin, the same records in the XBox format: 13 records per scale step, over the
// sample's names.bin), beside the zlib work at their core: raw uncompress of the same blocks
// for loading, raw compress2 at level 1 of the same block images for saving. The ratio is what
// resolving names, building records, laying out blocks and writing the file cost on top of zlib.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "bench/SampleInstallation.h"
#include "myrel/common/Files.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"

namespace {

namespace fs = std::filesystem;
using Myrel::Archives::GameBINArchive;
using Myrel::Archives::NamesBINArchive;

// 59,904 records in each database, about the size of the game's own.
constexpr uint32_t kDefaultScale = 4608;
uint32_t g_Scale = kDefaultScale;

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// One database file of the sample, its blocks as stored (zlib streams) and inflated. Both formats
// lay the file out alike: 9 header bytes, the record count and the main table (12 bytes a
// record), the block count and the block table (8 bytes a block, the last a terminator), the
// compressed length, then the streams.
struct Database {
  fs::path file;
  fs::path names;
  fs::path saveTarget;
  uint32_t records = 0;
  std::vector<std::vector<uint8_t>> streams;
  std::vector<std::vector<uint8_t>> images;

  explicit Database(const std::string& name) {
    const fs::path& sample = Myrel::Bench::SampleInstallation(g_Scale);
    file = sample / name;
    names = sample / "names.bin";
    saveTarget = sample / ("saved-" + name);
    SplitBlocks(Myrel::ReadWholeFile(file));
  }

  void SplitBlocks(const std::vector<uint8_t>& bytes) {
    records = U32At(bytes, 9);
    const size_t blockTable = 13 + 12 * size_t{records};
    const uint32_t blocks = U32At(bytes, blockTable);
    const size_t area = blockTable + 4 + 8 * size_t{blocks} + 4;
    for (uint32_t b = 0; b + 1 < blocks; ++b) {
      const uint32_t start = U32At(bytes, blockTable + 4 + 8 * b + 4);
      const uint32_t end = U32At(bytes, blockTable + 4 + 8 * (b + 1) + 4);
      streams.emplace_back(bytes.begin() + area + start, bytes.begin() + area + end);
      std::vector<uint8_t> image(65536);
      uLongf length = image.size();
      uncompress(image.data(), &length, streams.back().data(), streams.back().size());
      image.resize(length);
      images.push_back(std::move(image));
    }
  }
};

const Database& Data(const std::string& name) {
  static std::map<std::string, Database> databases;
  auto it = databases.find(name);
  if (it == databases.end()) it = databases.try_emplace(name, name).first;
  return it->second;
}

void DatabaseLoad(benchmark::State& state, const char* name) {
  const Database& database = Data(name);
  NamesBINArchive names(database.names);
  for (auto _ : state) {
    std::optional<GameBINArchive> db;
    db.emplace(database.file, names);
    benchmark::DoNotOptimize(db->EntryCount());
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.counters["records"] = database.records;
  state.counters["blocks"] = static_cast<double>(database.streams.size());
}

void UncompressBlocks(benchmark::State& state, const char* name) {
  const Database& database = Data(name);
  std::vector<uint8_t> out(65536);
  for (auto _ : state) {
    for (const auto& stream : database.streams) {
      uLongf length = out.size();
      uncompress(out.data(), &length, stream.data(), stream.size());
      benchmark::DoNotOptimize(length);
    }
  }
}

void DatabaseSave(benchmark::State& state, const char* name) {
  const Database& database = Data(name);
  NamesBINArchive names(database.names);
  GameBINArchive db(database.file, names);
  for (auto _ : state) db.Save(database.saveTarget, names);
}

void Compress2Blocks(benchmark::State& state, const char* name) {
  const Database& database = Data(name);
  std::vector<uint8_t> out(compressBound(65536));
  for (auto _ : state) {
    for (const auto& image : database.images) {
      uLongf length = out.size();
      compress2(out.data(), &length, image.data(), image.size(), 1);
      benchmark::DoNotOptimize(length);
    }
  }
}

BENCHMARK_CAPTURE(DatabaseLoad, pc, "game.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UncompressBlocks, pc, "game.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DatabaseSave, pc, "game.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compress2Blocks, pc, "game.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DatabaseLoad, xbox, "game_xbox.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UncompressBlocks, xbox, "game_xbox.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DatabaseSave, xbox, "game_xbox.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compress2Blocks, xbox, "game_xbox.bin")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  g_Scale = Myrel::Bench::TakeScale(argc, argv, kDefaultScale);
  Myrel::Bench::SampleInstallation(g_Scale);
  return Myrel::Bench::RunAndCompare(argc, argv,
                                     {
                                         {"DatabaseLoad/pc", "UncompressBlocks/pc", 1.3},
                                         {"DatabaseSave/pc", "Compress2Blocks/pc", 1.2},
                                         {"DatabaseLoad/xbox", "UncompressBlocks/xbox", 1.3},
                                         {"DatabaseSave/xbox", "Compress2Blocks/xbox", 1.2},
                                     });
}
