// Textures one at a time, as `myrel texture export` and `export-all` decode and save them.
//
// TileExport: one 16 x 16 DXT1 tile of the sample's textures.big (TEX_TILE_001), read from its
// entry, decoded through the Texture class and saved as a PNG file in memory, beside
//   TileBlockDecode  the 16 blocks of its top level decoded by libsquish's block call (the level
//                    unpacked once, outside the loop). Goal: within 2 times.
//   TileBlockDecodeAndPng  the same blocks decoded and the pixels written by the PNG encoder
//                    directly: the physical work of an export. Goal: within 2 times.
// TileDecode and TilePng show where the time of TileExport goes (the decode, with the mip levels
// the entry lacks made again, and the PNG encoding). The first goal is out of reach for PNG
// files: the PNG encoder takes some 10 times the block decode for the tile alone; the second pair
// shows what the library adds to that. These report the CPU time of the whole
// process, so that threads left spinning after a call show.
//
// ExportAll: every texture of textures.big (519 at the default scale) decoded and every frame
// saved as PNG in memory, one after the other; its CPU time too is the process's.
//
// ExportAllInOrder/threads:N: the same work as `export-all` shares it out, on the pool of
// ParallelInOrder (the entries collected first, the results taken in entry order), with one thread
// per processor beside one thread; ExportTilesInOrder the same over the tiles alone (512 of the
// 519 at the default scale, all of one small size). Goal: both scale with the processors, the
// ratio within twice 1 / threads (at 8 threads, under 0.25). The real time of each. All textures
// cannot come near it: one texture is exported on one thread, and the largest of the sample
// (TEX_BANNER, 4096 x 1024 at scale 256) takes some 30% of the one-thread time alone.
//
// Then DXT::Decompress and DXT::Compress (at each quality) on square pictures of several sizes,
// with the threads they choose ("auto") beside one thread: small images must cost no more than on
// one thread (no thread is started for them), large ones less. These fix the sizes above which
// DXT shares an image out over threads. Every benchmark that may start threads reports the CPU
// time of the whole process.
//
// Options: --scale=N for the sample installation (default 256; the tile is the same at any scale,
// the number of tiles and the size of the other textures grow with it).
#include <squish.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "bench/SampleInstallation.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/codecs/LZO.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "myrel/graphics/gfx/internal/DXT.h"
#include "myrel/graphics/gfx/internal/PngWriter.h"
#include "testing/TestImages.h"
#include "tools/myrel/ParallelInOrder.h"

namespace {

namespace fs = std::filesystem;
using namespace Myrel::Archives;
using namespace Myrel::ContentManagement;
using gfx::DXT;
using gfx::DXTQuality;
using gfx::Image;
using gfx::PixelFormat;

constexpr const char* kTileSymbol = "TEX_TILE_001";
uint32_t g_Scale = 256;

struct Tile {
  std::unique_ptr<BIGArchive> archive;
  AssetEntry* entry = nullptr;
  std::vector<uint8_t> topLevel;  // the DXT1 blocks, unpacked
  uint32_t width = 0, height = 0;
};

Tile& TheTile() {
  static Tile tile = [] {
    Tile t;
    const fs::path file = Myrel::Bench::SampleInstallation(g_Scale) / "textures.big";
    t.archive = std::make_unique<BIGArchive>(file.string(), OpenMode::ReadOnly);
    for (int32_t b = 0; b < t.archive->Count() && t.entry == nullptr; ++b) {
      t.entry = (*t.archive)[b].FindEntryBySymbolName(kTileSymbol);
    }
    if (t.entry == nullptr) {
      std::fprintf(stderr, "%s has no entry %s\n", file.c_str(), kTileSymbol);
      std::exit(1);
    }
    const Texture texture(*t.entry);
    t.width = static_cast<uint32_t>(texture.Width());
    t.height = static_cast<uint32_t>(texture.Height());
    const TextureSubHeader& h = texture.SubHeader();
    t.topLevel.resize(h.FirstLevelSize);
    uint32_t length = h.FirstLevelSize;
    LZO::DecompressChunk(t.entry->GetData(), h.FirstLevelPackedSize, t.topLevel.data(), &length);
    return t;
  }();
  return tile;
}

void TileExport(benchmark::State& state) {
  Tile& tile = TheTile();
  for (auto _ : state) {
    tile.entry->Purge();  // read from the archive again, as a fresh export does
    const Texture texture(*tile.entry);
    auto png = texture.SaveToFileInMemory(TextureFileType::PNG, 0);
    benchmark::DoNotOptimize(png.data());
  }
}

void DecodeBlocks(const Tile& tile, std::vector<uint8_t>& pixels) {
  size_t block = 0;
  for (uint32_t by = 0; by < tile.height; by += 4) {
    for (uint32_t bx = 0; bx < tile.width; bx += 4, ++block) {
      uint8_t rgba[64];
      squish::Decompress(rgba, tile.topLevel.data() + block * 8, squish::kDxt1);
      for (uint32_t y = 0; y < 4; ++y) {
        std::copy_n(rgba + y * 16, 16, pixels.data() + (size_t{by + y} * tile.width + bx) * 4);
      }
    }
  }
}

void TileBlockDecode(benchmark::State& state) {
  const Tile& tile = TheTile();
  std::vector<uint8_t> pixels(size_t{tile.width} * tile.height * 4);
  for (auto _ : state) {
    DecodeBlocks(tile, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void TileBlockDecodeAndPng(benchmark::State& state) {
  const Tile& tile = TheTile();
  std::vector<uint8_t> pixels(size_t{tile.width} * tile.height * 4);
  for (auto _ : state) {
    DecodeBlocks(tile, pixels);
    const std::vector<uint8_t> png = gfx::PngWriter::Write(pixels, tile.width, tile.height, 4);
    benchmark::DoNotOptimize(png.data());
  }
}

void TileDecode(benchmark::State& state) {
  Tile& tile = TheTile();
  for (auto _ : state) {
    tile.entry->Purge();
    const Texture texture(*tile.entry);
    benchmark::DoNotOptimize(texture.D3DTexture());
  }
}

void TilePng(benchmark::State& state) {
  const Texture texture(*TheTile().entry);
  const Image image = texture.D3DTexture()->LevelImage(0);
  for (auto _ : state) {
    auto png = gfx::ImageFile::Write(image, gfx::ImageFileFormat::PNG);
    benchmark::DoNotOptimize(png.data());
  }
}

void ExportAll(benchmark::State& state) {
  BIGArchive& archive = *TheTile().archive;
  size_t textures = 0;
  for (auto _ : state) {
    textures = 0;
    for (int32_t b = 0; b < archive.Count(); ++b) {
      for (int32_t e = 0; e < archive[b].EntryCount(); ++e) {
        AssetEntry& entry = archive[b].Entries(e);
        const Texture texture(entry);
        for (int32_t k = 0; k < texture.FrameCount(); ++k) {
          auto png = texture.SaveToFileInMemory(TextureFileType::PNG, k);
          benchmark::DoNotOptimize(png.data());
        }
        entry.Purge();
        ++textures;
      }
    }
  }
  state.counters["textures"] = static_cast<double>(textures);
}

// The texture entries of the archive (only the tiles, when `tiles`), collected on one thread:
// entries are made on first access.
std::vector<AssetEntry*> TextureEntries(BIGArchive& archive, bool tiles) {
  std::vector<AssetEntry*> entries;
  for (int32_t b = 0; b < archive.Count(); ++b) {
    for (int32_t e = 0; e < archive[b].EntryCount(); ++e) {
      AssetEntry& entry = archive[b].Entries(e);
      if (!tiles || entry.DevSymbolName().starts_with("TEX_TILE_")) entries.push_back(&entry);
    }
  }
  return entries;
}

std::string InOrderName(bool tiles, unsigned threads) {
  return std::string(tiles ? "ExportTilesInOrder" : "ExportAllInOrder") + "/threads:" + std::to_string(threads);
}

void RegisterExportInOrder(bool tiles, unsigned threads) {
  benchmark::RegisterBenchmark(InOrderName(tiles, threads).c_str(),
                               [tiles, threads](benchmark::State& state) {
                                 const std::vector<AssetEntry*> entries = TextureEntries(*TheTile().archive, tiles);
                                 size_t bytes = 0;
                                 for (auto _ : state) {
                                   Myrel::Cli::ParallelInOrder(
                                       entries.size(), threads,
                                       [&](size_t i) {
                                         const Texture texture(*entries[i]);
                                         std::vector<std::vector<uint8_t>> files;
                                         for (int32_t k = 0; k < texture.FrameCount(); ++k) {
                                           files.push_back(texture.SaveToFileInMemory(TextureFileType::PNG, k));
                                         }
                                         entries[i]->Purge();
                                         return files;
                                       },
                                       [&](size_t, const std::vector<std::vector<uint8_t>>& files) {
                                         for (const auto& file : files) bytes += file.size();
                                       });
                                 }
                                 benchmark::DoNotOptimize(bytes);
                                 state.counters["textures"] = static_cast<double>(entries.size());
                                 state.counters["threads"] = threads;
                               })
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
}

BENCHMARK(TileExport)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(TileBlockDecode)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(TileBlockDecodeAndPng)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(TileDecode)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(TilePng)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(ExportAll)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// ---- Threads in DXT ----------------------------------------------------------------------

const Image& Picture(uint32_t side) {
  static std::map<uint32_t, Image> pictures;
  auto it = pictures.find(side);
  if (it == pictures.end()) it = pictures.emplace(side, Myrel::Testing::AlphaShapes(side, side)).first;
  return it->second;
}

const std::vector<uint8_t>& Blocks(uint32_t side) {
  static std::map<uint32_t, std::vector<uint8_t>> blocks;
  auto it = blocks.find(side);
  if (it == blocks.end()) it = blocks.emplace(side, DXT::Compress(Picture(side), PixelFormat::DXT1)).first;
  return it->second;
}

constexpr uint32_t kDecodeSides[] = {16, 64, 128, 256, 512, 1024, 2048};
constexpr uint32_t kEncodeSides[] = {8, 16, 32, 64, 128, 256, 512};

std::string ThreadsName(const char* what, uint32_t side, unsigned threads) {
  return std::string(what) + "/" + std::to_string(side) + "/" + (threads == 0 ? "auto" : "threads:1");
}

std::vector<Myrel::Bench::Comparison> RegisterThreadBenchmarks() {
  std::vector<Myrel::Bench::Comparison> comparisons;
  for (uint32_t side : kDecodeSides) {
    for (unsigned threads : {0u, 1u}) {
      benchmark::RegisterBenchmark(ThreadsName("Decompress", side, threads).c_str(),
                                   [side, threads](benchmark::State& state) {
                                     const auto& blocks = Blocks(side);
                                     for (auto _ : state) {
                                       auto image = DXT::Decompress(blocks, side, side, PixelFormat::DXT1, threads);
                                       benchmark::DoNotOptimize(image.Pixels().data());
                                     }
                                   })
          ->Unit(benchmark::kMicrosecond)
          ->MeasureProcessCPUTime()
          ->UseRealTime();
    }
    comparisons.push_back({ThreadsName("Decompress", side, 0), ThreadsName("Decompress", side, 1), 1.1});
  }
  for (DXTQuality quality : {DXTQuality::Fast, DXTQuality::Normal, DXTQuality::Best}) {
    const std::string what = "Compress/" + gfx::DXTQualityName(quality);
    for (uint32_t side : kEncodeSides) {
      for (unsigned threads : {0u, 1u}) {
        benchmark::RegisterBenchmark(ThreadsName(what.c_str(), side, threads).c_str(),
                                     [side, threads, quality](benchmark::State& state) {
                                       const Image& picture = Picture(side);
                                       for (auto _ : state) {
                                         auto blocks = DXT::Compress(picture, PixelFormat::DXT1, quality, threads);
                                         benchmark::DoNotOptimize(blocks.data());
                                       }
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
      }
      comparisons.push_back({ThreadsName(what.c_str(), side, 0), ThreadsName(what.c_str(), side, 1), 1.1});
    }
  }
  return comparisons;
}

}  // namespace

int main(int argc, char** argv) {
  g_Scale = Myrel::Bench::TakeScale(argc, argv, 256);
  TheTile();
  std::vector<Myrel::Bench::Comparison> comparisons = {
      {"TileExport/process_time/real_time", "TileBlockDecode/process_time/real_time", 2.0},
      {"TileExport/process_time/real_time", "TileBlockDecodeAndPng/process_time/real_time", 2.0},
  };
  const unsigned processors = Myrel::Cli::DefaultThreads();
  std::printf("ExportAllInOrder, ExportTilesInOrder: %u threads beside 1\n", processors);
  for (const bool tiles : {false, true}) {
    RegisterExportInOrder(tiles, processors);
    RegisterExportInOrder(tiles, 1);
    comparisons.push_back(
        {InOrderName(tiles, processors), InOrderName(tiles, 1), 2.0 / static_cast<double>(processors)});
  }
  const auto threads = RegisterThreadBenchmarks();
  comparisons.insert(comparisons.end(), threads.begin(), threads.end());
  return Myrel::Bench::RunAndCompare(argc, argv, comparisons);
}
