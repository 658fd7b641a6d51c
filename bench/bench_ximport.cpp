// Reading .X files into a frame tree, beside assimp reading the same bytes from memory with no
// post-processing steps: the largest third-party test file (a skinned, animated character in
// text form) and the text export of the sample's largest model (its ground at --scale 16 by
// default). Throughput is reported in bytes per second.
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "bench/SampleInstallation.h"
#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/common/Files.h"
#include "myrel/graphics/gfx/XFileReader.h"
#include "myrel/graphics/gfx/XFileWriter.h"
#include "myrel/models/Model.h"

namespace {

using namespace Myrel::ContentManagement;

// Times two readers over two inputs, each input held in memory so that no disk access is measured.
// ThirdPartyFile() and ExportedFile() produce their bytes once, on first call, and hand out the
// same vector afterwards; Ours and Assimp then run the timed loop on whichever they are given. The
// scale is read when the export is first built, so main has to set it before the benchmarks run.
uint32_t g_Scale = 16;

// The largest .X file of the third-party test files; empty when the folder is not there.
const std::vector<uint8_t>& ThirdPartyFile() {
  static const std::vector<uint8_t> bytes = [] {
    std::filesystem::path largest;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields an end iterator instead of
    // an exception, so the loop is skipped and the path stays empty.
    for (const auto& item : std::filesystem::directory_iterator(MYREL_XFILE_TESTDATA, error)) {
      const std::string ext = item.path().extension().string();
      // The empty() test must come first: file_size throws for an empty path, which is what
      // largest holds until the first match.
      if ((ext == ".x" || ext == ".X") && (largest.empty() || item.file_size() > std::filesystem::file_size(largest))) {
        largest = item.path();
      }
    }
    if (largest.empty()) return std::vector<uint8_t>();
    std::fprintf(stderr, "third-party file: %s\n", largest.string().c_str());
    return Myrel::ReadWholeFile(largest);
  }();
  return bytes;
}

const std::vector<uint8_t>& ExportedFile() {
  static const std::vector<uint8_t> bytes = [] {
    const auto path = Myrel::Bench::SampleInstallation(g_Scale) / "graphics.big";
    Myrel::Archives::BIGArchive archive(path.string(), Myrel::Archives::OpenMode::ReadOnly);
    auto& bank = archive[0];
    Myrel::Archives::AssetEntry* largest = nullptr;
    for (int32_t i = 0; i < bank.EntryCount(); ++i) {
      Myrel::Archives::AssetEntry& entry = bank.Entries(i);
      if (entry.Type() == 5 && (largest == nullptr || entry.Length() > largest->Length())) largest = &entry;
    }
    Model model(*largest);
    const std::string text = gfx::XFileWriter::SaveMeshHierarchyToText(model.LODs(0)->SceneRoot(), nullptr);
    std::fprintf(stderr, "exported %s: %zu bytes of .X text\n", largest->DevSymbolName().c_str(), text.size());
    // Only these bytes outlive the lambda; the model and its archive are closed here. The copy
    // ends at the last character, without a terminating null.
    return std::vector<uint8_t>(text.begin(), text.end());
  }();
  return bytes;
}

void Ours(benchmark::State& state, const std::vector<uint8_t>& file) {
  if (file.empty()) {
    state.SkipWithError("no third-party test files");
    return;
  }
  // Shared by all rounds and declared outside the loop, so it outlives every tree read with it.
  // Each tree is destroyed at the end of its round, which puts its release inside the measured
  // time.
  gfx::FrameAllocator allocator;
  for (auto _ : state) {
    gfx::XFileReader::Hierarchy read = gfx::XFileReader::LoadMeshHierarchy(file, "bench.x", allocator);
    benchmark::DoNotOptimize(read.root.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void Assimp(benchmark::State& state, const std::vector<uint8_t>& file) {
  if (file.empty()) {
    state.SkipWithError("no third-party test files");
    return;
  }
  Assimp::Importer importer;
  for (auto _ : state) {
    // The importer owns the scene and frees it on the next read, so the pointer must not be kept
    // or deleted. The 0 asks for no post-processing, and "x" names the format, as bytes in memory
    // have no file extension.
    const aiScene* scene = importer.ReadFileFromMemory(file.data(), file.size(), 0, "x");
    if (scene == nullptr) {
      state.SkipWithError(importer.GetErrorString());
      return;
    }
    benchmark::DoNotOptimize(scene);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

// BENCHMARK takes functions with only a State parameter, so these wrappers bind the input. It is
// loaded as an argument, before the timed loop starts.
void XFileReadThirdParty(benchmark::State& state) { Ours(state, ThirdPartyFile()); }
void AssimpReadThirdParty(benchmark::State& state) { Assimp(state, ThirdPartyFile()); }
void XFileReadExport(benchmark::State& state) { Ours(state, ExportedFile()); }
void AssimpReadExport(benchmark::State& state) { Assimp(state, ExportedFile()); }

BENCHMARK(XFileReadThirdParty)->Unit(benchmark::kMillisecond);
BENCHMARK(AssimpReadThirdParty)->Unit(benchmark::kMillisecond);
BENCHMARK(XFileReadExport)->Unit(benchmark::kMillisecond);
BENCHMARK(AssimpReadExport)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  g_Scale = Myrel::Bench::TakeScale(argc, argv, g_Scale);
  return Myrel::Bench::RunAndCompare(argc, argv,
                                     {
                                         {"XFileReadThirdParty", "AssimpReadThirdParty", 1.0},
                                         {"XFileReadExport", "AssimpReadExport", 1.0},
                                     });
}
