// The model preview of the sample installation's largest model (its ground at --scale 16 by
// default: about 22,000 vertices over 20 sub-meshes) drawn into a 512 x 512 picture, textured:
//   PreviewGround          as the sample has it (not skinned): clear, states, one draw per
//                          sub-mesh, present;
//   PreviewGround/skinned  the same geometry given a skin of two bones (frames of the tree), so
//                          every vertex is skinned on the processor before each draw;
// beside
//   ClearAndReadBack       a bare Clear and Present of the same 512 x 512 rectangle, the least a
//                          preview of that size costs.
// All report frames per second ("fps"); the ratios are those of the times of a frame.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "bench/SampleInstallation.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/graphics/DXHandler.h"
#include "myrel/graphics/gfx/Device.h"
#include "myrel/graphics/gfx/ImageTarget.h"
#include "myrel/models/Model.h"

namespace {

using namespace Myrel::ContentManagement;
using Myrel::Archives::BIGArchive;

constexpr int32_t kSide = 512;
uint32_t g_Scale = 16;

struct PreviewFixture {
  std::unique_ptr<BIGArchive> graphics;
  std::unique_ptr<BIGArchive> textures;
  std::unique_ptr<Model> plain;
  std::unique_ptr<Model> skinned;
};

// Gives every sub-mesh frame of the level a skin of two bones, the model frame and the scene
// root, each moving half of the vertices.
void AddSkins(ModelLOD& lod) {
  D3DXEXTENDEDFRAME& root = lod.SceneRoot();
  gfx::Frame& modelFrame = *root.pFrameFirstChild;
  modelFrame.TransformationMatrix = gfx::MatrixTranslation(0, 0, 0.01f);
  for (gfx::Frame* frame = modelFrame.pFrameFirstChild.get(); frame != nullptr; frame = frame->pFrameSibling.get()) {
    gfx::MeshContainer& container = *frame->pMeshContainer;
    const uint32_t count = container.mesh.GetNumVertices();
    auto skin = std::make_unique<gfx::SkinInfo>(count, gfx::Mesh::kFVF, 2);
    std::vector<uint32_t> halves[2];
    for (uint32_t v = 0; v < count; ++v) halves[v % 2].push_back(v);
    for (uint32_t b = 0; b < 2; ++b) {
      skin->SetBoneName(b, b == 0 ? modelFrame.Name : root.Name);
      skin->SetBoneOffsetMatrix(b, gfx::MatrixIdentity());
      skin->SetBoneInfluence(b, halves[b], std::vector<float>(halves[b].size(), 1.0f));
    }
    container.skinInfo = std::move(skin);
  }
}

const PreviewFixture& Fixture() {
  static const PreviewFixture fixture = [] {
    PreviewFixture f;
    const auto& dir = Myrel::Bench::SampleInstallation(g_Scale);
    f.graphics = std::make_unique<BIGArchive>((dir / "graphics.big").string(), Myrel::Archives::OpenMode::ReadOnly);
    f.textures = std::make_unique<BIGArchive>((dir / "textures.big").string(), Myrel::Archives::OpenMode::ReadOnly);
    auto& entry = *f.graphics->FindBankByName("MBANK_ALLMESHES")->FindEntryBySymbolName("MESH_GROUND");
    f.plain = std::make_unique<Model>(entry, f.textures.get());
    f.skinned = std::make_unique<Model>(entry, f.textures.get());
    AddSkins(*f.skinned->LODs(0));
    const CompiledModel& model = f.plain->LODs(0)->GetCompiledModel();
    uint32_t vertices = 0;
    const uint32_t subMeshes = model.SubMeshCount();
    for (uint32_t i = 0; i < subMeshes; ++i) vertices += model.SubMesh(i).vertexCount;
    std::printf("MESH_GROUND at scale %u: %u vertices over %u sub-meshes\n", g_Scale, vertices, subMeshes);
    return f;
  }();
  return fixture;
}

void CountFrames(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void PreviewGround(benchmark::State& state, bool skinned) {
  const PreviewFixture& f = Fixture();
  ModelLOD& lod = *(skinned ? f.skinned : f.plain)->LODs(0);
  gfx::ImageTarget target(kSide, kSide);
  lod.Render(target, {0, 0, kSide, kSide}, 0.6f);  // the texture uploads and the first skinning
  for (auto _ : state) {
    lod.Render(target, {0, 0, kSide, kSide}, 0.6f);
    benchmark::DoNotOptimize(target.Picture().Pixels().data());
  }
  CountFrames(state);
}

void ClearAndReadBack(benchmark::State& state) {
  gfx::ImageTarget target(kSide, kSide);
  for (auto _ : state) {
    const DXHandler::Lock lock;
    lock.Device().Clear(static_cast<uint32_t>(gfx::ClearFlags::Target), 0xFF3232FF, 1.0f, 0);
    lock.Device().Present({256, 256, 256 + kSide, 256 + kSide}, target, {0, 0, kSide, kSide});
    benchmark::DoNotOptimize(target.Picture().Pixels().data());
  }
  CountFrames(state);
}

BENCHMARK_CAPTURE(PreviewGround, plain, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PreviewGround, skinned, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClearAndReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  g_Scale = Myrel::Bench::TakeScale(argc, argv, g_Scale);
  DXHandler::Init();
  std::printf("renderer: %s\n", DXHandler::Device()->Renderer().c_str());
  Fixture();
  return Myrel::Bench::RunAndCompare(argc, argv,
                                     {{"PreviewGround/plain/real_time", "ClearAndReadBack/real_time", 6.0},
                                      {"PreviewGround/skinned/real_time", "ClearAndReadBack/real_time", 7.5}});
}
