// A generated model of 4 LODs (64 bones, 20 sub-meshes each, 200,000 vertices in all) parsed and
// written back, beside raw liblzo2 calls on the same sections: the ratio shows how much of the
// time is LZO itself (a ratio near 1 means almost all of it).
#include <lzo/lzo1x.h>

#include <cstdint>
#include <vector>

#include "bench/Ratio.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/models/VertexFormat.h"
#include "testing/ModelBuilder.h"

namespace {

using Myrel::ContentManagement::CompiledModel;
using Myrel::ContentManagement::VertexFormat;

constexpr uint32_t kLODs = 4, kBones = 64, kSubMeshes = 20, kVertices = 200000;

struct Fixture {
  std::vector<std::vector<uint8_t>> files;     // one compiled model per LOD
  std::vector<std::vector<uint8_t>> sections;  // the unpacked bytes of their big sections
  std::vector<std::vector<uint8_t>> streams;   // those sections as raw LZO1X streams
  size_t totalBytes = 0;
};

const Fixture& Model() {
  static const Fixture fixture = [] {
    Fixture f;
    Myrel::Testing::ModelBuilder builder(99);
    const auto formats = VertexFormat::All();
    for (uint32_t lod = 0; lod < kLODs; ++lod) {
      CompiledModel model = builder.Full(kBones, 3);
      model.ClearSubMeshes();
      for (uint32_t s = 0; s < kSubMeshes; ++s) {
        builder.AddSubMesh(model, formats[s % formats.size()], 100, kVertices / kLODs / kSubMeshes, kBones);
      }
      for (uint32_t s = 0; s < model.SubMeshCount(); ++s) {
        const auto& mesh = model.SubMesh(s);
        f.sections.push_back(mesh.vertexData);
        const auto* indexBytes = reinterpret_cast<const uint8_t*>(mesh.indices.data());
        f.sections.emplace_back(indexBytes, indexBytes + 2 * mesh.indices.size());
      }
      f.files.push_back(model.SaveToBuffer());
      f.totalBytes += f.files.back().size();
    }
    lzo_init();
    std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);
    for (const auto& section : f.sections) {
      std::vector<uint8_t> stream(section.size() + section.size() / 16 + 64 + 3);
      lzo_uint length = 0;
      lzo1x_999_compress(section.data(), section.size() - 3, stream.data(), &length, work.data());
      stream.resize(length);
      f.streams.push_back(stream);
    }
    return f;
  }();
  return fixture;
}

void ModelParse(benchmark::State& state) {
  const Fixture& f = Model();
  for (auto _ : state) {
    for (const auto& file : f.files) {
      CompiledModel model{std::span<const uint8_t>(file)};
      benchmark::DoNotOptimize(model.SubMeshCount());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}

void LzoRawDecompressSections(benchmark::State& state) {
  const Fixture& f = Model();
  std::vector<uint8_t> out(1 << 20);
  for (auto _ : state) {
    for (size_t i = 0; i < f.streams.size(); ++i) {
      lzo_uint length = out.size();
      lzo1x_decompress_safe(f.streams[i].data(), f.streams[i].size(), out.data(), &length, nullptr);
      benchmark::DoNotOptimize(length);
    }
  }
}

void ModelWrite(benchmark::State& state) {
  const Fixture& f = Model();
  std::vector<CompiledModel> models;
  for (const auto& file : f.files) models.emplace_back(std::span<const uint8_t>(file));
  for (auto _ : state) {
    for (auto& model : models) benchmark::DoNotOptimize(model.SaveToBuffer().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}

void LzoRawCompressSections(benchmark::State& state) {
  const Fixture& f = Model();
  std::vector<uint8_t> out(1 << 21);
  for (auto _ : state) {
    for (const auto& section : f.sections) {
      std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);  // allocated per call, as the codec does
      lzo_uint length = 0;
      lzo1x_999_compress(section.data(), section.size() - 3, out.data(), &length, work.data());
      benchmark::DoNotOptimize(length);
    }
  }
}

BENCHMARK(ModelParse)->Unit(benchmark::kMillisecond);
BENCHMARK(LzoRawDecompressSections)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LzoRawCompressSections)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return Myrel::Bench::RunAndCompare(argc, argv,
                                     {
                                         {"ModelParse", "LzoRawDecompressSections", 1.5},
                                         {"ModelWrite/iterations:3", "LzoRawCompressSections/iterations:3", 1.2},
                                     });
}
