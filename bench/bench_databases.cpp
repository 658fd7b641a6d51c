// Loading and saving a game definition database of realistic size (60,000 PC records of 20 to
// 400 bytes over a names table of 50,000 names), beside the zlib work at their core: raw
// uncompress of the same blocks for loading, raw compress2 at level 1 of the same block images
// for saving. The ratio is what resolving names, building records, laying out blocks and writing
// the file cost on top of zlib.
#include <zlib.h>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "myrel/common/Files.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"

namespace {

namespace fs = std::filesystem;
using Myrel::Archives::GameBINArchive;
using Myrel::Archives::NamesBINArchive;

constexpr int kNames = 50000;
constexpr int kDefinitions = 60;
constexpr int kRecords = 60000;

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

std::vector<uint8_t> NamesTableImage() {
  std::vector<uint8_t> image(20, 0);
  image[8] = static_cast<uint8_t>(kNames & 0xFF);
  image[9] = static_cast<uint8_t>((kNames >> 8) & 0xFF);
  image[10] = static_cast<uint8_t>(kNames >> 16);
  char text[32];
  for (int i = 0; i < kNames; ++i) {
    if (i < kDefinitions) {
      std::snprintf(text, sizeof text, "CDefinitionType%02d", i);
    } else {
      std::snprintf(text, sizeof text, "OBJECT_RECORD_%05d", i);
    }
    for (int b = 0; b < 4; ++b) image.push_back(static_cast<uint8_t>(i * 2654435761u >> (8 * b)));
    for (const char* p = text; *p; ++p) image.push_back(static_cast<uint8_t>(*p));
    image.push_back(0);
  }
  return image;
}

// Records shaped like the game's: flag bytes, then small numbers, links and a few floats.
std::vector<uint8_t> RecordData(std::mt19937& random) {
  std::vector<uint8_t> data(20 + random() % 381);
  for (size_t i = 0; i < data.size(); ++i) {
    switch (i % 8) {
      case 0:
        data[i] = static_cast<uint8_t>(random() % 4);
        break;
      case 1:
        data[i] = static_cast<uint8_t>(random() % 64);
        break;
      case 2:
        data[i] = 0;
        break;
      case 3:
        data[i] = static_cast<uint8_t>(random());
        break;
      default:
        data[i] = static_cast<uint8_t>(i / 8);
        break;
    }
  }
  return data;
}

struct Fixture {
  fs::path folder;
  fs::path file;
  fs::path saveTarget;
  std::vector<uint8_t> namesImage;
  std::vector<std::vector<uint8_t>> streams;  // the file's blocks, compressed
  std::vector<std::vector<uint8_t>> images;   // and inflated

  Fixture() {
    // In memory where the system offers it: the save is measured up to the file system, not
    // the disk's flush, which on a shared machine is noise of another order.
    const fs::path root = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    folder = root / ("myrel-bench-databases-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    file = folder / "game.bin";
    saveTarget = folder / "saved.bin";
    namesImage = NamesTableImage();
    NamesBINArchive names(namesImage, "names.bin");
    GameBINArchive db(GameBINArchive::Header{0, 1, 0, 0, 0, 0, 0, 0, 0}, names);
    std::mt19937 random(2024);
    for (int i = 0; i < kRecords; ++i) {
      const int name = kDefinitions + static_cast<int>(random() % (kNames - kDefinitions));
      db.AddEntry(names.Entries(name).Name(), names.Entries(static_cast<int32_t>(random() % kDefinitions)).Name(),
                  RecordData(random));
    }
    db.Save(file, names);
    SplitBlocks(Myrel::ReadWholeFile(file));
  }

  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  void SplitBlocks(const std::vector<uint8_t>& bytes) {
    const uint32_t records = U32At(bytes, 9);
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

const Fixture& Data() {
  static const Fixture fixture;
  return fixture;
}

void DatabaseLoad(benchmark::State& state) {
  const Fixture& fixture = Data();
  NamesBINArchive names(fixture.namesImage, "names.bin");
  for (auto _ : state) {
    std::optional<GameBINArchive> db;
    db.emplace(fixture.file, names);
    benchmark::DoNotOptimize(db->EntryCount());
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.counters["blocks"] = static_cast<double>(fixture.streams.size());
}

void UncompressBlocks(benchmark::State& state) {
  const Fixture& fixture = Data();
  std::vector<uint8_t> out(65536);
  for (auto _ : state) {
    for (const auto& stream : fixture.streams) {
      uLongf length = out.size();
      uncompress(out.data(), &length, stream.data(), stream.size());
      benchmark::DoNotOptimize(length);
    }
  }
}

void DatabaseSave(benchmark::State& state) {
  const Fixture& fixture = Data();
  NamesBINArchive names(fixture.namesImage, "names.bin");
  const GameBINArchive loaded(fixture.file, names);
  GameBINArchive& db = const_cast<GameBINArchive&>(loaded);
  for (auto _ : state) db.Save(fixture.saveTarget, names);
}

void Compress2Blocks(benchmark::State& state) {
  const Fixture& fixture = Data();
  std::vector<uint8_t> out(compressBound(65536));
  for (auto _ : state) {
    for (const auto& image : fixture.images) {
      uLongf length = out.size();
      compress2(out.data(), &length, image.data(), image.size(), 1);
      benchmark::DoNotOptimize(length);
    }
  }
}

BENCHMARK(DatabaseLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(UncompressBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(DatabaseSave)->Unit(benchmark::kMillisecond);
BENCHMARK(Compress2Blocks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return Myrel::Bench::RunAndCompare(argc, argv,
                                     {
                                         {"DatabaseLoad", "UncompressBlocks", 1.3},
                                         {"DatabaseSave", "Compress2Blocks", 1.3},
                                     });
}
