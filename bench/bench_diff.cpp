// Comparing two installations by meaning (InstallationDiff, what `myrel diff` runs) beside reading
// both as the info verbs do: opening every names table, database, listing and archive and reading
// every entry's header (symbol name, ID, type, length), which is the least a comparison must do.
// On top of that the diff reads every entry's data (the lengths agree, so the contents are
// compared), decodes every record through the listing with its links named, and, against the
// shuffled layout, decodes the models whose texture IDs differ. The two installations are the
// sample and its shuffled layout (every ID, record position and names offset different) at the
// same scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/Ratio.h"
#include "bench/SampleInstallation.h"
#include "myrel/archives/AssetBank.h"
#include "myrel/archives/AssetEntry.h"
#include "myrel/modpackage/Installation.h"
#include "myrel/modpackage/InstallationDiff.h"
#include "tools/sample/Sample.h"

namespace {

namespace fs = std::filesystem;
using Myrel::ContentManagement::Installation;
using Myrel::ContentManagement::InstallationDiff;

constexpr uint32_t kDefaultScale = 4096;
uint32_t g_Scale = kDefaultScale;

const fs::path& Default() { return Myrel::Bench::SampleInstallation(g_Scale); }

// The shuffled layout, written once beside the sample (and removed with it).
const fs::path& Shuffled() {
  static const fs::path dir = [] {
    const fs::path path = Default() / "shuffled";
    fs::create_directories(path);
    Myrel::Samples::Sample(g_Scale, Myrel::Samples::Sample::Layout::Shuffled).WriteTo(path);
    return path;
  }();
  return dir;
}

const fs::path& Second(bool shuffled) { return shuffled ? Shuffled() : Default(); }

// What `big info`, `bbb info`, `gamebin info` and `names info` read of one installation.
uint64_t ReadAsInfo(const fs::path& dir) {
  const Installation install(Installation::FindFiles(dir));
  uint64_t sum = 0;
  for (const auto& opened : install.Archives()) {
    for (int32_t b = 0; b < opened.archive->Count(); ++b) {
      const auto& bank = (*opened.archive)[b];
      for (int32_t i = 0; i < bank.EntryCount(); ++i) {
        const auto& entry = bank.Entries(i);
        sum += entry.DevSymbolName().size() + entry.ID() + entry.Type() + entry.Length();
      }
    }
  }
  for (const auto& db : install.Databases()) sum += static_cast<uint64_t>(db.database->EntryCount());
  return sum + static_cast<uint64_t>(install.Names()->EntryCount());
}

void InfoBoth(benchmark::State& state, bool shuffled) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadAsInfo(Default()) + ReadAsInfo(Second(shuffled)));
  }
}

void DiffBoth(benchmark::State& state, bool shuffled) {
  size_t differences = 0;
  for (auto _ : state) {
    const Installation first(Installation::FindFiles(Default()));
    const Installation second(Installation::FindFiles(Second(shuffled)));
    differences = InstallationDiff::Compare(first, second).differences.size();
    benchmark::DoNotOptimize(differences);
  }
  state.counters["differences"] = static_cast<double>(differences);
}

BENCHMARK_CAPTURE(InfoBoth, same, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DiffBoth, same, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InfoBoth, shuffled, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DiffBoth, shuffled, true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  g_Scale = Myrel::Bench::TakeScale(argc, argv, kDefaultScale);
  Shuffled();
  return Myrel::Bench::RunAndCompare(argc, argv,
                                     {
                                         {"DiffBoth/same", "InfoBoth/same", 24.0},
                                         {"DiffBoth/shuffled", "InfoBoth/shuffled", 24.0},
                                     });
}
