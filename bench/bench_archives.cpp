// A generated BIG archive of 100,000 entries in 4 banks, about 1 GiB, in a temporary folder:
// opening it beside one read of the same entry-table bytes, and Recompile beside a plain copy
// of the same file (both flushed to disk, as Recompile's atomic write is).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "myrel/archives/BIGArchive.h"

namespace {

namespace fs = std::filesystem;
using namespace Myrel::Archives;

constexpr uint32_t kBanks = 4;
constexpr uint32_t kEntriesPerBank = 25000;
constexpr uint32_t kBlockSize = 2048;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, const std::string& text) {
  Put32(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

struct Generated {
  Generated() = default;
  Generated(const Generated&) = delete;
  ~Generated() {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }
  fs::path dir;
  fs::path archive;
  uint64_t tablesStart = 0;  // where the first entry table begins
  uint64_t tablesEnd = 0;    // where the bank table begins
};

// Writes the archive in the layout a recompile produces, streaming the data so that the
// generator never holds the gigabyte.
void Generate(Generated& g) {
  std::string pattern = (fs::temp_directory_path() / "myrel-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  g.dir = pattern;
  g.archive = g.dir / "bench.big";
  std::ofstream out(g.archive, std::ios::binary);
  std::vector<char> block(64 << 10);
  std::mt19937 random(42);
  for (char& c : block) c = static_cast<char>(random());

  std::vector<uint8_t> header(kBlockSize, 0);
  out.write(reinterpret_cast<const char*>(header.data()), kBlockSize);
  uint64_t position = kBlockSize;
  std::vector<std::vector<uint8_t>> tables(kBanks);
  std::uniform_int_distribution<uint32_t> size(256, 20000);
  for (uint32_t b = 0; b < kBanks; ++b) {
    std::vector<uint8_t>& table = tables[b];
    Put32(table, 3);
    for (uint32_t t = 0; t < 3; ++t) {
      Put32(table, t);
      Put32(table, kEntriesPerBank / 3 + (t == 0 ? kEntriesPerBank % 3 : 0));
    }
    for (uint32_t e = 0; e < kEntriesPerBank; ++e) {
      const uint32_t length = size(random);
      for (uint32_t done = 0; done < length;) {
        const uint32_t n = std::min<uint32_t>(length - done, static_cast<uint32_t>(block.size()));
        out.write(block.data() + (done + e) % 1024, n);
        done += n;
      }
      const uint32_t fill = length % kBlockSize == 0 ? 0 : kBlockSize - length % kBlockSize;
      out.write(reinterpret_cast<const char*>(header.data()), fill);
      Put32(table, 0);
      Put32(table, e + 1);
      Put32(table, e % 3);
      Put32(table, length);
      Put32(table, static_cast<uint32_t>(position));
      Put32(table, 0);
      PutText(table, "TEXTURE_BANK" + std::to_string(b) + "_ENTRY_" + std::to_string(e));
      Put32(table, e * 2654435761u);
      Put32(table, 1);
      PutText(table, "art/textures/source_" + std::to_string(e) + ".tga");
      PutText(table, std::string(24, static_cast<char>('a' + e % 26)));
      position += length + fill;
    }
  }
  g.tablesStart = position;
  std::vector<uint32_t> tableOffsets;
  for (const auto& table : tables) {
    tableOffsets.push_back(static_cast<uint32_t>(position));
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    position += table.size();
  }
  g.tablesEnd = position;
  std::vector<uint8_t> bankTable;
  Put32(bankTable, kBanks);
  for (uint32_t b = 0; b < kBanks; ++b) {
    const std::string name = "GBANK_" + std::to_string(b);
    bankTable.insert(bankTable.end(), name.begin(), name.end());
    bankTable.push_back(0);
    Put32(bankTable, b);
    Put32(bankTable, kEntriesPerBank);
    Put32(bankTable, tableOffsets[b]);
    Put32(bankTable, static_cast<uint32_t>(tables[b].size()));
    Put32(bankTable, kBlockSize);
  }
  out.write(reinterpret_cast<const char*>(bankTable.data()), static_cast<std::streamsize>(bankTable.size()));
  std::vector<uint8_t> fileHeader;
  Put32(fileHeader, 0x42474942);
  Put32(fileHeader, 101);
  Put32(fileHeader, static_cast<uint32_t>(position));
  Put32(fileHeader, 1);
  out.seekp(0);
  out.write(reinterpret_cast<const char*>(fileHeader.data()), 16);
  out.close();
  if (!out) std::abort();
}

const Generated& Archive() {
  static Generated generated;  // removed with its folder at exit
  static const bool made = (Generate(generated), true);
  (void)made;
  return generated;
}

void OpenArchive(benchmark::State& state) {
  const auto& g = Archive();
  for (auto _ : state) {
    auto archive = std::make_unique<BIGArchive>(g.archive.string(), OpenMode::ReadOnly);
    benchmark::DoNotOptimize(archive->Count());
    state.PauseTiming();  // closing is not part of opening
    archive.reset();
    state.ResumeTiming();
  }
  state.counters["entries"] = kBanks * kEntriesPerBank;
}

void ReadEntryTables(benchmark::State& state) {
  const auto& g = Archive();
  std::vector<uint8_t> bytes(g.tablesEnd - g.tablesStart);
  for (auto _ : state) {
    const int fd = ::open(g.archive.c_str(), O_RDONLY);
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(g.tablesStart));
    ::close(fd);
    if (n != static_cast<ssize_t>(bytes.size())) state.SkipWithError("short read");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void Recompile(benchmark::State& state) {
  const auto& g = Archive();
  const fs::path out = g.dir / "recompiled.big";
  for (auto _ : state) {
    BIGArchive archive(g.archive.string(), OpenMode::ReadOnly);
    archive.Recompile(out.string());
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(g.archive)));
}

void CopyFile(benchmark::State& state) {
  const auto& g = Archive();
  const fs::path out = g.dir / "copied.big";
  std::vector<uint8_t> buffer(4 << 20);
  for (auto _ : state) {
    const int in = ::open(g.archive.c_str(), O_RDONLY);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (;;) {
      const ssize_t n = ::read(in, buffer.data(), buffer.size());
      if (n <= 0) break;
      if (::write(fd, buffer.data(), static_cast<size_t>(n)) != n) state.SkipWithError("short write");
    }
    ::fsync(fd);
    ::close(fd);
    ::close(in);
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(g.archive)));
}

BENCHMARK(OpenArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadEntryTables)->Unit(benchmark::kMillisecond);
BENCHMARK(Recompile)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(CopyFile)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
  return Myrel::Bench::RunAndCompare(argc, argv,
                                     {
                                         {"OpenArchive", "ReadEntryTables", 2.0},
                                         {"Recompile/iterations:4", "CopyFile/iterations:4", 1.25},
                                     });
}
