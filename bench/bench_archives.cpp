// BIG archives of the sample installation (text.big: 24 entries per scale step in one bank;
// textures.big: about 2 per step in two banks): opening each beside one read of the same
// entry-table bytes, and Recompile beside a copy of the same file, flushed as Recompile's atomic
// write is. The sample lives in memory (/dev/shm), so these measure our work per entry, not the
// disk.
//
// Then one pair on an archive the sample cannot make: about 1 GiB of entry data on disk (the
// sample's writers hold every entry's data in memory), written here by hand as raw bytes, to see
// that Recompile streams large data at the speed of a plain flushed copy.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "bench/SampleInstallation.h"
#include "myrel/archives/BIGArchive.h"

namespace {

namespace fs = std::filesystem;
using namespace Myrel::Archives;

// text.big of 100,008 texts and 2 groups, textures.big of 8,341 textures.
constexpr uint32_t kDefaultScale = 4167;
uint32_t g_Scale = kDefaultScale;

// ---- Plain-file baselines ------------------------------------------------------------------

bool ReadRange(const fs::path& file, std::vector<uint8_t>& bytes, uint64_t at) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
  ::close(fd);
  return n == static_cast<ssize_t>(bytes.size());
}

bool CopyFlushed(const fs::path& from, const fs::path& to, std::vector<uint8_t>& buffer) {
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = in >= 0 && out >= 0;
  for (ssize_t n; ok && (n = ::read(in, buffer.data(), buffer.size())) > 0;) {
    ok = ::write(out, buffer.data(), static_cast<size_t>(n)) == n;
  }
  ok = ::fsync(out) == 0 && ok;
  ::close(out);
  ::close(in);
  return ok;
}

// ---- The sample's archives -----------------------------------------------------------------

struct SampleArchive {
  fs::path file;
  uint64_t tablesStart = 0;  // the entry tables of all banks, which lie back to back
  uint64_t tablesEnd = 0;
  int32_t entries = 0;
};

// Finds the entry tables through the bank records the library reads from the bank table.
SampleArchive Locate(const fs::path& file) {
  SampleArchive found{file, UINT64_MAX, 0, 0};
  const BIGArchive archive(file.string(), OpenMode::ReadOnly);
  uint64_t tableBytes = 0;
  for (int32_t b = 0; b < archive.Count(); ++b) {
    const BIGBank& bank = archive[b];
    found.tablesStart = std::min<uint64_t>(found.tablesStart, bank.EntryStartOffset());
    found.tablesEnd = std::max<uint64_t>(found.tablesEnd, uint64_t{bank.EntryStartOffset()} + bank.Length());
    tableBytes += bank.Length();
    found.entries += bank.EntryCount();
  }
  if (found.tablesEnd - found.tablesStart != tableBytes) {
    std::fprintf(stderr, "%s: the entry tables do not lie back to back\n", file.c_str());
    std::exit(1);
  }
  return found;
}

const fs::path& GigabyteArchive();
constexpr const char* kGigabyte = "gigabyte";

// An archive of the sample by its file name, or the gigabyte archive below by kGigabyte.
const SampleArchive& Sample(const std::string& name) {
  static std::map<std::string, SampleArchive> located;
  auto it = located.find(name);
  if (it == located.end()) {
    const fs::path file = name == kGigabyte ? GigabyteArchive() : Myrel::Bench::SampleInstallation(g_Scale) / name;
    it = located.emplace(name, Locate(file)).first;
  }
  return it->second;
}

void OpenArchive(benchmark::State& state, const char* name) {
  const SampleArchive& sample = Sample(name);
  for (auto _ : state) {
    auto archive = std::make_unique<BIGArchive>(sample.file.string(), OpenMode::ReadOnly);
    benchmark::DoNotOptimize(archive->Count());
    state.PauseTiming();  // closing is not part of opening
    archive.reset();
    state.ResumeTiming();
  }
  state.counters["entries"] = sample.entries;
}

void ReadEntryTables(benchmark::State& state, const char* name) {
  const SampleArchive& sample = Sample(name);
  std::vector<uint8_t> bytes(sample.tablesEnd - sample.tablesStart);
  for (auto _ : state) {
    if (!ReadRange(sample.file, bytes, sample.tablesStart)) state.SkipWithError("short read");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void Recompile(benchmark::State& state, const char* name) {
  const SampleArchive& sample = Sample(name);
  const fs::path out = sample.file.parent_path() / ("recompiled-" + std::string(name));
  for (auto _ : state) {
    BIGArchive archive(sample.file.string(), OpenMode::ReadOnly);
    archive.Recompile(out.string());
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(sample.file)));
}

void CopyFile(benchmark::State& state, const char* name) {
  const SampleArchive& sample = Sample(name);
  const fs::path out = sample.file.parent_path() / ("copied-" + std::string(name));
  std::vector<uint8_t> buffer(4 << 20);
  for (auto _ : state) {
    if (!CopyFlushed(sample.file, out, buffer)) state.SkipWithError("copy failed");
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(sample.file)));
}

BENCHMARK_CAPTURE(OpenArchive, text, "text.big")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadEntryTables, text, "text.big")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenArchive, textures, "textures.big")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadEntryTables, textures, "textures.big")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Recompile, text, "text.big")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CopyFile, text, "text.big")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Recompile, textures, "textures.big")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CopyFile, textures, "textures.big")->Unit(benchmark::kMillisecond);

// ---- A gigabyte of entry data on disk, which the sample cannot make ------------------------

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
};

// One bank's entry table: a type table of three types, then a header record per entry.
std::vector<uint8_t> EntryTable(uint32_t bank, const std::vector<uint32_t>& lengths,
                                const std::vector<uint32_t>& offsets) {
  std::vector<uint8_t> table;
  Put32(table, 3);
  for (uint32_t t = 0; t < 3; ++t) {
    Put32(table, t);
    Put32(table, kEntriesPerBank / 3 + (t == 0 ? kEntriesPerBank % 3 : 0));
  }
  for (uint32_t e = 0; e < kEntriesPerBank; ++e) {
    Put32(table, 0);
    Put32(table, e + 1);
    Put32(table, e % 3);
    Put32(table, lengths[e]);
    Put32(table, offsets[e]);
    Put32(table, 0);
    PutText(table, "TEXTURE_BANK" + std::to_string(bank) + "_ENTRY_" + std::to_string(e));
    Put32(table, e * 2654435761u);
    Put32(table, 1);
    PutText(table, "art/textures/source_" + std::to_string(e) + ".tga");
    PutText(table, std::string(24, static_cast<char>('a' + e % 26)));
  }
  return table;
}

// Writes the archive in the layout a recompile produces (a 2048-byte header block, every
// entry's data padded to the block size, the entry tables, the bank table), streaming the data
// so that the generator never holds the gigabyte.
void Generate(Generated& g) {
  std::string pattern = (fs::temp_directory_path() / "myrel-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  g.dir = pattern;
  g.archive = g.dir / "bench.big";
  std::ofstream out(g.archive, std::ios::binary);
  std::vector<char> block(64 << 10);
  std::mt19937 random(42);
  for (char& c : block) c = static_cast<char>(random());

  const std::vector<uint8_t> zeros(kBlockSize, 0);
  out.write(reinterpret_cast<const char*>(zeros.data()), kBlockSize);
  uint64_t position = kBlockSize;
  std::vector<std::vector<uint8_t>> tables;
  std::uniform_int_distribution<uint32_t> size(256, 20000);
  for (uint32_t b = 0; b < kBanks; ++b) {
    std::vector<uint32_t> lengths, offsets;
    for (uint32_t e = 0; e < kEntriesPerBank; ++e) {
      const uint32_t length = size(random);
      for (uint32_t done = 0; done < length;) {
        const uint32_t n = std::min<uint32_t>(length - done, static_cast<uint32_t>(block.size()));
        out.write(block.data() + (done + e) % 1024, n);
        done += n;
      }
      const uint32_t fill = length % kBlockSize == 0 ? 0 : kBlockSize - length % kBlockSize;
      out.write(reinterpret_cast<const char*>(zeros.data()), fill);
      lengths.push_back(length);
      offsets.push_back(static_cast<uint32_t>(position));
      position += length + fill;
    }
    tables.push_back(EntryTable(b, lengths, offsets));
  }
  std::vector<uint32_t> tableOffsets;
  for (const auto& table : tables) {
    tableOffsets.push_back(static_cast<uint32_t>(position));
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    position += table.size();
  }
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

const Generated& Gigabyte() {
  static Generated generated;  // removed with its folder at exit
  static const bool made = (Generate(generated), true);
  (void)made;
  return generated;
}

const fs::path& GigabyteArchive() { return Gigabyte().archive; }

// The entry tables are the same size as the game's largest archives' (100,000 records), so
// opening it is held to the target the sample's archives of tiny entries are measured against.
BENCHMARK_CAPTURE(OpenArchive, gigabyte, kGigabyte)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadEntryTables, gigabyte, kGigabyte)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Recompile, gigabyte, kGigabyte)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(CopyFile, gigabyte, kGigabyte)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
  g_Scale = Myrel::Bench::TakeScale(argc, argv, kDefaultScale);
  Myrel::Bench::SampleInstallation(g_Scale);
  return Myrel::Bench::RunAndCompare(argc, argv,
                                     {
                                         {"OpenArchive/text", "ReadEntryTables/text", 2.0},
                                         {"OpenArchive/textures", "ReadEntryTables/textures", 2.0},
                                         {"Recompile/text", "CopyFile/text", 1.25},
                                         {"Recompile/textures", "CopyFile/textures", 1.25},
                                         {"OpenArchive/gigabyte", "ReadEntryTables/gigabyte", 2.0},
                                         {"Recompile/gigabyte/iterations:4", "CopyFile/gigabyte/iterations:4", 1.25},
                                     });
}
