// The sample's models as a preview shows them: outer faces in front, lit, posed by the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "myrel/animation/Animation.h"
#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/graphics/gfx/Device.h"
#include "myrel/graphics/gfx/ImageTarget.h"
#include "myrel/models/Model.h"
#include "myrel/models/PreviewCamera.h"
#include "testing/TempDir.h"
#include "tools/sample/SampleWriters.h"

namespace Myrel::Samples {
namespace {

using namespace ContentManagement;
using gfx::Image;
using gfx::Vector3;
using Pixel = std::array<uint8_t, 4>;

constexpr Pixel kBackground{0x32, 0x32, 0xFF, 255};

struct SampleModels {
  Testing::TempDir dir;
  std::unique_ptr<Archives::BIGArchive> graphics;
  Archives::BIGBank* bank = nullptr;

  SampleModels() {
    WriteModels(dir / "graphics.big", 1);
    graphics = std::make_unique<Archives::BIGArchive>((dir / "graphics.big").string(), Archives::OpenMode::ReadOnly);
    bank = graphics->FindBankByName("MBANK_ALLMESHES");
  }
  Archives::AssetEntry& Entry(uint32_t id) const { return *bank->FindEntryByID(id); }
};

Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Each decoded triangle runs clockwise seen from the side its vertex normals point to (in the
// left-handed space the preview draws), so that culling counter-clockwise faces keeps it.
TEST(SampleModels, EveryTriangleFacesTheWayItsNormalsPoint) {
  const SampleModels sample;
  for (const uint32_t id : {kHouseModel, kWolfModel, kGroundModel}) {
    const Model model(sample.Entry(id));
    for (uint32_t l = 0; l < model.LODCount(); ++l) {
      D3DXEXTENDEDFRAME& root = model.LODs(static_cast<int32_t>(l))->SceneRoot();
      for (gfx::Frame* frame = root.pFrameFirstChild->pFrameFirstChild.get(); frame != nullptr;
           frame = frame->pFrameSibling.get()) {
        const gfx::Mesh& mesh = frame->pMeshContainer->mesh;
        const auto& v = mesh.Vertices();
        const auto& index = mesh.Indices();
        for (size_t t = 0; t + 2 < index.size(); t += 3) {
          const gfx::MeshVertex &a = v[index[t]], &b = v[index[t + 1]], &c = v[index[t + 2]];
          // Clockwise seen from a side in a left-handed space: the cross product points to it.
          const Vector3 facing = gfx::Vec3Cross(Sub(b.position, a.position), Sub(c.position, a.position));
          EXPECT_GT(gfx::Vec3Dot(facing, a.normal), 0) << "model " << id << " LOD " << l << " triangle " << t / 3;
        }
      }
    }
  }
}

Image Rendered(ModelLOD& lod, float rotation) {
  gfx::ImageTarget target(512, 512);
  lod.Render(target, {0, 0, 512, 512}, rotation);
  return target.Picture();
}

TEST(SampleModels, TheHouseShowsItsLitFrontWall) {
  const SampleModels sample;
  const Model house(sample.Entry(kHouseModel));
  const Image picture = Rendered(*house.LODs(0), 0);
  EXPECT_EQ(picture.At(5, 5), kBackground);
  // The front wall (normal -y) faces the light: ambient 0.18 and diffuse 0.96 light it fully.
  const Pixel middle = picture.At(256, 256);
  EXPECT_GE(std::min({middle[0], middle[1], middle[2]}), 250);
}

// The box around every vertex of the skinned meshes as the last drawing left them, in pixels of
// a 512 x 512 picture at rotation 0, widened by two pixels.
std::array<uint32_t, 4> DrawnBox(ModelLOD& lod) {
  const CompiledModel& model = lod.GetCompiledModel();
  const PreviewCamera camera = PreviewCamera::Of(model.boundsMin, model.boundsMax, 0);
  const gfx::Matrix all = gfx::MatrixMultiply(gfx::MatrixMultiply(camera.world, camera.view), camera.projection);
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  for (gfx::Frame* frame = lod.SceneRoot().pFrameFirstChild->pFrameFirstChild.get(); frame != nullptr;
       frame = frame->pFrameSibling.get()) {
    for (const gfx::MeshVertex& v : dynamic_cast<D3DXEXTENDEDFRAME*>(frame)->skinnedMesh->Vertices()) {
      const Vector3 ndc = gfx::Vec3TransformCoord(v.position, all);
      const float x = (ndc.x + 1) * 512 - 256, y = (1 - ndc.y) * 512 - 256;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  const auto clamp = [](float value) { return static_cast<uint32_t>(std::clamp(value, 0.0f, 511.0f)); };
  return {clamp(left - 2), clamp(top - 2), clamp(right + 2), clamp(bottom + 2)};
}

TEST(SampleModels, TheWolfWalksWhereItsBonesAreAndNowhereElse) {
  const SampleModels sample;
  const Model wolf(sample.Entry(kWolfModel));
  ModelLOD& lod = *wolf.LODs(0);
  Animation walk(sample.Entry(kWolfWalkAnimation));
  walk.AnimateModel(lod);
  walk.AdvanceTime(0.1);
  const Image early = Rendered(lod, 0);
  const auto earlyBox = DrawnBox(lod);
  walk.AdvanceTime(0.4);
  const Image later = Rendered(lod, 0);
  const auto laterBox = DrawnBox(lod);
  const std::array<uint32_t, 4> both = {std::min(earlyBox[0], laterBox[0]), std::min(earlyBox[1], laterBox[1]),
                                        std::max(earlyBox[2], laterBox[2]), std::max(earlyBox[3], laterBox[3])};
  size_t inside = 0, outside = 0, drawnOutside = 0;
  for (uint32_t y = 0; y < 512; ++y) {
    for (uint32_t x = 0; x < 512; ++x) {
      const bool differs = early.At(x, y) != later.At(x, y);
      const bool within = x >= both[0] && x <= both[2] && y >= both[1] && y <= both[3];
      (within ? inside : outside) += differs;
      drawnOutside += !within && later.At(x, y) != kBackground;
    }
  }
  EXPECT_GT(inside, 500u) << "the pose moved the wolf";
  EXPECT_EQ(outside, 0u);
  EXPECT_EQ(drawnOutside, 0u) << "the boxes hold the whole wolf";
}

}  // namespace
}  // namespace Myrel::Samples
