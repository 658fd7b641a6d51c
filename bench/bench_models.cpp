// The models of the sample installation's graphics.big (at --scale 16 by default, where its
// ground reaches its full 128 x 128 quads: about 22,000 vertices over 20 sub-meshes beside a
// house and a skinned wolf), read from their entries and compiled back into them through the
// model API, beside raw liblzo2 calls on the same sections: the ratio shows how much of the time
// is LZO itself (a ratio near 1 means almost all of it).
#include <lzo/lzo1x.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/Ratio.h"
#include "bench/SampleInstallation.h"
#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/models/Model.h"

namespace {

using Myrel::Archives::AssetEntry;
using Myrel::Archives::BIGArchive;
using Myrel::ContentManagement::CompiledModel;
using Myrel::ContentManagement::Model;

uint32_t g_Scale = 16;
constexpr uint32_t kAnimationType = 6;

struct Fixture {
  std::unique_ptr<BIGArchive> archive;
  std::vector<AssetEntry*> entries;            // every model of the bank, its data read
  std::vector<std::vector<uint8_t>> sections;  // the unpacked bytes of their big sections
  std::vector<std::vector<uint8_t>> streams;   // those sections as raw LZO1X streams
  size_t totalBytes = 0;                       // the entries' data
  size_t vertices = 0;
};

void CollectSections(Fixture& f, const CompiledModel& model) {
  for (uint32_t s = 0; s < model.SubMeshCount(); ++s) {
    const auto& mesh = model.SubMesh(s);
    f.vertices += mesh.vertexCount;
    f.sections.push_back(mesh.vertexData);
    const auto* indexBytes = reinterpret_cast<const uint8_t*>(mesh.indices.data());
    f.sections.emplace_back(indexBytes, indexBytes + 2 * mesh.indices.size());
  }
}

// The stored chunks keep their last three bytes raw after the LZO stream.
lzo_uint Packed(const std::vector<uint8_t>& section) { return section.size() < 3 ? 0 : section.size() - 3; }

const Fixture& Models() {
  static const Fixture fixture = [] {
    Fixture f;
    const auto path = Myrel::Bench::SampleInstallation(g_Scale) / "graphics.big";
    f.archive = std::make_unique<BIGArchive>(path.string(), Myrel::Archives::OpenMode::ReadOnly);
    auto& bank = (*f.archive)[0];
    for (int32_t i = 0; i < bank.EntryCount(); ++i) {
      AssetEntry& entry = bank.Entries(i);
      if (entry.Type() == kAnimationType) continue;  // the wolf's animations share the bank
      f.totalBytes += entry.Data().size();
      f.entries.push_back(&entry);
      Model model(entry);
      for (uint32_t lod = 0; lod < model.LODCount(); ++lod) {
        CollectSections(f, model.LODs(static_cast<int32_t>(lod))->GetCompiledModel());
      }
    }
    lzo_init();
    std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);
    for (const auto& section : f.sections) {
      std::vector<uint8_t> stream(section.size() + section.size() / 16 + 64 + 3);
      lzo_uint length = 0;
      lzo1x_999_compress(section.data(), Packed(section), stream.data(), &length, work.data());
      stream.resize(length);
      f.streams.push_back(stream);
    }
    std::fprintf(stderr, "%zu models, %zu vertices, %zu sections, %zu bytes of entry data\n", f.entries.size(),
                 f.vertices, f.sections.size(), f.totalBytes);
    return f;
  }();
  return fixture;
}

void ModelRead(benchmark::State& state) {
  const Fixture& f = Models();
  for (auto _ : state) {
    for (AssetEntry* entry : f.entries) {
      Model model(*entry);
      benchmark::DoNotOptimize(model.LODCount());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}

void LzoRawDecompressSections(benchmark::State& state) {
  const Fixture& f = Models();
  std::vector<uint8_t> out(1 << 20);
  for (auto _ : state) {
    for (const auto& stream : f.streams) {
      lzo_uint length = out.size();
      lzo1x_decompress_safe(stream.data(), stream.size(), out.data(), &length, nullptr);
      benchmark::DoNotOptimize(length);
    }
  }
}

// Compiling an entry's models writes the same bytes into it again, so the entries can be
// compiled over and over.
void ModelCompileToEntry(benchmark::State& state) {
  const Fixture& f = Models();
  std::vector<std::unique_ptr<Model>> models;
  for (AssetEntry* entry : f.entries) models.push_back(std::make_unique<Model>(*entry));
  for (auto _ : state) {
    for (size_t i = 0; i < models.size(); ++i) models[i]->CompileToEntry(*f.entries[i]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}

void LzoRawCompressSections(benchmark::State& state) {
  const Fixture& f = Models();
  std::vector<uint8_t> out(1 << 21);
  for (auto _ : state) {
    for (const auto& section : f.sections) {
      std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);  // allocated per call, as the codec does
      lzo_uint length = 0;
      lzo1x_999_compress(section.data(), Packed(section), out.data(), &length, work.data());
      benchmark::DoNotOptimize(length);
    }
  }
}

BENCHMARK(ModelRead)->Unit(benchmark::kMillisecond);
BENCHMARK(LzoRawDecompressSections)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelCompileToEntry)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LzoRawCompressSections)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  g_Scale = Myrel::Bench::TakeScale(argc, argv, g_Scale);
  return Myrel::Bench::RunAndCompare(
      argc, argv,
      {
          {"ModelRead", "LzoRawDecompressSections", 1.5},
          {"ModelCompileToEntry/iterations:5", "LzoRawCompressSections/iterations:5", 1.2},
      });
}
