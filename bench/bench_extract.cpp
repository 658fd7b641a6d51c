// Extracting every entry of the sample's text.big (24 entries per scale step, a few hundred
// bytes each) to a file of its own, as `myrel big extract` does, beside `tar -x` of the same files
// into a fresh folder (the tar is made once in the setup by the tar program).
//
//   ExtractBatched   open the archive, write every entry's data through one FolderWriter, Commit:
//                    every file atomic and on disk at the end. Goal: within 2 times tar -x.
//   ExtractOneByOne  the same with WriteFileAtomically per entry (a flush per file and per
//                    folder), for comparison; run only up to scale 1024, where it still takes
//                    seconds rather than minutes.
//   TarExtract       tar -xf into a fresh folder; tar flushes nothing.
//   TarExtractSynced the same followed by one syncfs, for the price of durability alone.
//
// The archive is read from memory (the sample lives in /dev/shm); the files are written to a disk
// folder, so that the flushes cost what they cost: under $MYREL_BENCH_EXTRACT_DIR when set,
// otherwise under the system's temporary folder. Every iteration writes into a fresh folder,
// removed afterwards; the file system is synced before each iteration, so that no benchmark pays
// for the dirty pages of the one before. These are outside the times.
//
// Options: --scale=N (default 256: 6,147 files; --scale=8192 makes the 196,611 files of a large
// archive, and takes some minutes).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "bench/SampleInstallation.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/common/Files.h"
#include "myrel/common/FolderWriter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace Myrel::Archives;

constexpr uint32_t kDefaultScale = 256;
constexpr uint32_t kLargestScaleOneByOne = 1024;
uint32_t g_Scale = kDefaultScale;

std::string EntryFileName(int32_t bank, int32_t entry) {
  return "b" + std::to_string(bank) + "-e" + std::to_string(entry) + ".bin";
}

// The folder the benchmarks write into, on disk, and the tar of the entries' files.
class Workspace {
 public:
  Workspace() {
    const char* chosen = std::getenv("MYREL_BENCH_EXTRACT_DIR");
    const fs::path base = chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::temp_directory_path();
    std::string pattern = (base / "myrel-bench-extract-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "cannot make a folder under %s\n", base.c_str());
      std::exit(1);
    }
    m_Dir = pattern;
    m_Archive = Myrel::Bench::SampleInstallation(g_Scale) / "text.big";
    MakeTar();
    std::fprintf(stderr, "extracting %zu files of %s into %s\n", m_Files, m_Archive.c_str(), m_Dir.c_str());
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(m_Dir, ignored);
  }

  const fs::path& Archive() const { return m_Archive; }
  const fs::path& Tar() const { return m_Tar; }
  size_t Files() const { return m_Files; }
  fs::path Output() const { return m_Dir / "out"; }

 private:
  // The entries written by plain streams into a folder, then tarred by the tar program.
  void MakeTar() {
    const fs::path staging = m_Dir / "staging";
    fs::create_directory(staging);
    BIGArchive archive(m_Archive.string(), OpenMode::ReadOnly);
    for (int32_t b = 0; b < archive.Count(); ++b) {
      AssetBank& bank = archive[b];
      for (int32_t e = 0; e < bank.EntryCount(); ++e) {
        AssetEntry& entry = bank.Entries(e);
        std::ofstream(staging / EntryFileName(b, e), std::ios::binary)
            .write(reinterpret_cast<const char*>(entry.GetData()), entry.Length());
        ++m_Files;
      }
    }
    m_Tar = m_Dir / "entries.tar";
    const std::string command = "tar -cf '" + m_Tar.string() + "' -C '" + staging.string() + "' .";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "%s failed\n", command.c_str());
      std::exit(1);
    }
    fs::remove_all(staging);
  }

  fs::path m_Dir;
  fs::path m_Archive;
  fs::path m_Tar;
  size_t m_Files = 0;
};

Workspace& TheWorkspace() {
  static Workspace workspace;  // removed at exit
  return workspace;
}

// Runs one extraction per iteration into a fresh folder, with the syncing before and the removal
// after outside the time.
template <typename Extract>
void Measure(benchmark::State& state, Extract extract) {
  const Workspace& workspace = TheWorkspace();
  const fs::path out = workspace.Output();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directory(out);
    ::sync();
    state.ResumeTiming();
    if (!extract(workspace, out)) state.SkipWithError("extraction failed");
  }
  fs::remove_all(out);
  state.counters["files"] = static_cast<double>(workspace.Files());
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(workspace.Files()), benchmark::Counter::kIsIterationInvariantRate);
}

template <typename WriteEntry>
void ExtractWith(const Workspace& workspace, WriteEntry write) {
  BIGArchive archive(workspace.Archive().string(), OpenMode::ReadOnly);
  for (int32_t b = 0; b < archive.Count(); ++b) {
    AssetBank& bank = archive[b];
    for (int32_t e = 0; e < bank.EntryCount(); ++e) {
      AssetEntry& entry = bank.Entries(e);
      write(EntryFileName(b, e), std::span<const uint8_t>(entry.GetData(), entry.Length()));
      entry.Purge();
    }
  }
}

void ExtractBatched(benchmark::State& state) {
  Measure(state, [](const Workspace& workspace, const fs::path& out) {
    Myrel::FolderWriter writer(out);
    ExtractWith(workspace, [&](const std::string& name, std::span<const uint8_t> bytes) { writer.Write(name, bytes); });
    writer.Commit();
    return true;
  });
}

void ExtractOneByOne(benchmark::State& state) {
  if (g_Scale > kLargestScaleOneByOne) {
    state.SkipWithError("skipped above scale 1024, where it takes minutes");
    return;
  }
  Measure(state, [](const Workspace& workspace, const fs::path& out) {
    ExtractWith(workspace, [&](const std::string& name, std::span<const uint8_t> bytes) {
      Myrel::WriteFileAtomically(out / name, bytes);
    });
    return true;
  });
}

bool RunTar(const Workspace& workspace, const fs::path& out) {
  const std::string tar = workspace.Tar().string(), dir = out.string();
  const char* argv[] = {"tar", "-xf", tar.c_str(), "-C", dir.c_str(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "tar", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void TarExtract(benchmark::State& state) { Measure(state, RunTar); }

void TarExtractSynced(benchmark::State& state) {
  Measure(state, [](const Workspace& workspace, const fs::path& out) {
    if (!RunTar(workspace, out)) return false;
    const int fd = ::open(out.c_str(), O_RDONLY | O_DIRECTORY);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0) ::close(fd);
    return synced;
  });
}

BENCHMARK(ExtractBatched)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ExtractOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(TarExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(TarExtractSynced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  g_Scale = Myrel::Bench::TakeScale(argc, argv, kDefaultScale);
  TheWorkspace();
  std::vector<Myrel::Bench::Comparison> comparisons = {
      {"ExtractBatched/iterations:3/real_time", "TarExtract/iterations:3/real_time", 2.0},
      {"ExtractBatched/iterations:3/real_time", "TarExtractSynced/iterations:3/real_time", 1.25},
  };
  if (g_Scale <= kLargestScaleOneByOne) {
    comparisons.push_back({"ExtractOneByOne/iterations:1/real_time", "TarExtract/iterations:3/real_time", 2.0});
  }
  return Myrel::Bench::RunAndCompare(argc, argv, comparisons);
}
