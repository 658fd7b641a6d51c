// The .X export of the sample installation's largest model (its ground at --scale 16 by default:
// about 22,000 vertices over 20 sub-meshes), written as text, beside formatting the same number
// of floats with std::to_chars alone: the ratio is what the rest of the .X text costs. And the
// decode of a compiled animation of 1,000 keys beside the raw LZO unpack of its stream.
#include <lzo/lzo1x.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "bench/SampleInstallation.h"
#include "myrel/animation/CompiledAnimation.h"
#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/graphics/gfx/XFileWriter.h"
#include "myrel/models/Model.h"
#include "tools/sample/AnimationEncoder.h"

namespace {

using namespace Myrel::ContentManagement;
using Myrel::Archives::AssetEntry;
using Myrel::Archives::BIGArchive;

// Times two pairs of benchmarks over two fixtures that are built on first use. Largest() keeps the
// biggest model of the sample archive together with a flat list of its floats, so the export and
// the bare number formatting work from the same data. ThousandKeys() encodes a made-up animation
// in memory, to be decoded in full or merely unpacked. The benchmarks fetch their fixture before
// the timed loop, so setup is not measured, and main must set the scale before that first use.
uint32_t g_Scale = 16;

struct ExportFixture {
  // Declared before the model and so destroyed after it: the model is built from an entry reached
  // through this archive.
  std::unique_ptr<BIGArchive> archive;
  std::unique_ptr<Model> model;
  std::vector<float> floats;  // every float the .X text holds
  size_t textBytes = 0;
};

// Walks the tree depth first, siblings by the loop and children by recursion, so the stack grows
// with depth and not with the number of siblings. A null frame adds nothing, which ends both. A
// 3-vertex mesh adds 3 * 8 = 24 floats after its frame's matrix.
void CollectFloats(const gfx::Frame* frame, std::vector<float>& out) {
  for (; frame != nullptr; frame = frame->pFrameSibling.get()) {
    for (const auto& row : frame->TransformationMatrix.m) out.insert(out.end(), row, row + 4);
    if (frame->pMeshContainer) {
      for (const gfx::MeshVertex& v : frame->pMeshContainer->mesh.Vertices()) {
        out.insert(out.end(), {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z, v.u, v.v});
      }
    }
    CollectFloats(frame->pFrameFirstChild.get(), out);
  }
}

ExportFixture& Largest() {
  static ExportFixture fixture = [] {
    ExportFixture f;
    const auto path = Myrel::Bench::SampleInstallation(g_Scale) / "graphics.big";
    f.archive = std::make_unique<BIGArchive>(path.string(), Myrel::Archives::OpenMode::ReadOnly);
    auto& bank = (*f.archive)[0];
    AssetEntry* largest = nullptr;
    for (int32_t i = 0; i < bank.EntryCount(); ++i) {
      AssetEntry& entry = bank.Entries(i);
      // Size is judged by the entry's Length(), not by vertices. The strict comparison keeps the
      // first of equals: lengths 40, 90, 90 pick the second entry.
      if (entry.Type() == 5 && (largest == nullptr || entry.Length() > largest->Length())) largest = &entry;
    }
    f.model = std::make_unique<Model>(*largest);
    ModelLOD& lod = *f.model->LODs(0);
    CollectFloats(&lod.SceneRoot(), f.floats);
    // An untimed export made only for its size; the timed one passes the same arguments, so this
    // is its byte count per iteration.
    f.textBytes = gfx::XFileWriter::SaveMeshHierarchyToText(lod.SceneRoot(), nullptr).size();
    std::fprintf(stderr, "%s: %zu floats, %zu bytes of .X text\n", largest->DevSymbolName().c_str(), f.floats.size(),
                 f.textBytes);
    return f;
  }();
  return fixture;
}

void XFileExportText(benchmark::State& state) {
  ExportFixture& f = Largest();
  ModelLOD& lod = *f.model->LODs(0);
  for (auto _ : state) {
    std::string text = gfx::XFileWriter::SaveMeshHierarchyToText(lod.SceneRoot(), nullptr);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.textBytes));
}

void ToCharsSameFloats(benchmark::State& state) {
  const ExportFixture& f = Largest();
  std::string text;
  for (auto _ : state) {
    text.clear();
    char number[32];
    for (float v : f.floats) {
      // Without a precision, to_chars gives the shortest text that reads back to the same float,
      // e.g. 14 characters for -1.1754944e-38, so 32 are enough.
      const auto end = std::to_chars(number, number + sizeof number, v).ptr;
      text.append(number, end);
      text += ',';
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

struct AnimationFixture {
  std::vector<uint8_t> data;  // entry data: a word and the raw LZO stream
  size_t unpackedSize = 0;
};

// A walk of 1,000 keys on four bones, each with 64 rotations and 32 positions through index tables
// (1,000 keys of index bytes each).
const AnimationFixture& ThousandKeys() {
  static const AnimationFixture fixture = [] {
    CompiledAnimation animation;
    AOBJ object{"walk", 0, {}, {}};
    for (const char* bone : {"root_bone", "spine", "head", "tail"}) {
      XSEQ s;
      s.boneName = bone;
      s.SetKeyCount(1000);
      s.SetPositionScale(0.01f);
      for (int i = 0; i < 64; ++i) s.rotations.push_back({0, static_cast<float>(i) / 128, 0, 1});
      for (int16_t i = 0; i < 32; ++i) s.positions.push_back({i, static_cast<int16_t>(2 * i), 0});
      for (int k = 0; k < 1000; ++k) {
        // The remainders keep each index inside its table of 64 or 32 entries: key 40 takes
        // rotation 40 and position 8.
        s.rotationIndices.push_back(static_cast<uint8_t>(k % 64));
        s.positionIndices.push_back(static_cast<uint8_t>(k % 32));
      }
      object.sequences.push_back(s);
    }
    animation.objects.push_back(object);
    AnimationFixture f;
    f.data = Myrel::Samples::AnimationEncoder::EntryData("ANIM_BENCH", animation);
    // Both animation benchmarks count this unpacked size per iteration, so their byte rates can be
    // compared directly.
    f.unpackedSize = Myrel::Samples::AnimationEncoder::Unpacked("ANIM_BENCH", animation).size();
    return f;
  }();
  return fixture;
}

void AnimationDecode1000Keys(benchmark::State& state) {
  const AnimationFixture& f = ThousandKeys();
  for (auto _ : state) {
    CompiledAnimation a = CompiledAnimation::FromEntryData(f.data, "bench");
    benchmark::DoNotOptimize(a.objects.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.unpackedSize));
}

void LzoRawUnpack1000Keys(benchmark::State& state) {
  const AnimationFixture& f = ThousandKeys();
  lzo_init();
  for (auto _ : state) {
    std::vector<uint8_t> out(CompiledAnimation::kMaxUnpackedSize);  // the decoder's buffer too
    // Carries the buffer's capacity in and the unpacked size out, so it must be set again in each
    // round.
    lzo_uint length = out.size();
    // The stream starts after the 4-byte word, and LZO1X decompression needs no work memory, hence
    // the null.
    lzo1x_decompress_safe(f.data.data() + 4, f.data.size() - 4, out.data(), &length, nullptr);
    benchmark::DoNotOptimize(length);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.unpackedSize));
}

BENCHMARK(XFileExportText)->Unit(benchmark::kMillisecond);
BENCHMARK(ToCharsSameFloats)->Unit(benchmark::kMillisecond);
BENCHMARK(AnimationDecode1000Keys)->Unit(benchmark::kMicrosecond);
BENCHMARK(LzoRawUnpack1000Keys)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  g_Scale = Myrel::Bench::TakeScale(argc, argv, g_Scale);
  // These strings must match the function names, since BENCHMARK registers each benchmark under
  // its function's name.
  return Myrel::Bench::RunAndCompare(argc, argv,
                                     {
                                         {"XFileExportText", "ToCharsSameFloats", 2.5},
                                         {"AnimationDecode1000Keys", "LzoRawUnpack1000Keys", 2.0},
                                     });
}
