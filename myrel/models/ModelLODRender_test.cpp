// Drawing a level of detail on the graphics device (llvmpipe where there is no GPU).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/Device.h"
#include "myrel/graphics/gfx/Image.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "myrel/graphics/gfx/ImageTarget.h"
#include "myrel/models/ModelLOD.h"
#include "myrel/models/PreviewCamera.h"
#include "testing/ModelBuilder.h"

namespace Myrel::ContentManagement {
namespace {

using gfx::Image;
using gfx::ImageTarget;
using gfx::Matrix;
using gfx::Rect;
using gfx::Vector3;
using Pixel = std::array<uint8_t, 4>;
using Corner = Testing::ModelBuilder::VertexSpec;

constexpr Pixel kBackground{0x32, 0x32, 0xFF, 255};
constexpr float kPi = 3.14159265f;

// ---- the camera ----

TEST(PreviewCamera, FramesTheBoundsAsTheirDiagonalSays) {
  const float a[3] = {-1, -1, 0}, b[3] = {1, 1, 2};
  const PreviewCamera camera = PreviewCamera::Of(a, b, 0);
  EXPECT_EQ(camera.centre, (Vector3{0, 0, 1}));
  EXPECT_NEAR(camera.diagonal, 3.4641f, 1e-4f);
  EXPECT_NEAR(camera.distance, 8.6603f, 1e-4f);
  EXPECT_NEAR(camera.eye.x, 0, 1e-6f);
  EXPECT_NEAR(camera.eye.y, -8.6603f, 1e-4f);
  EXPECT_NEAR(camera.eye.z, 1, 1e-6f);
  EXPECT_NEAR(camera.nearPlane, 6.9282f, 1e-4f);
  EXPECT_NEAR(camera.farPlane, 10.3923f, 1e-4f);
  // The box's centre lies on the view axis at the distance; its x and y are moved onto the axis.
  const float c[3] = {3, 4, 5}, d[3] = {5, 8, 9};
  const PreviewCamera moved = PreviewCamera::Of(c, d, 0);
  const Vector3 seen = gfx::Vec3TransformCoord(gfx::Vec3TransformCoord({4, 6, 7}, moved.world), moved.view);
  EXPECT_NEAR(seen.x, 0, 1e-5f);
  EXPECT_NEAR(seen.y, 0, 1e-5f);
  EXPECT_NEAR(seen.z, moved.distance, 1e-4f);
}

TEST(PreviewCamera, DegenerateBoundsStillGiveADepthRange) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  const std::array<std::array<float, 6>, 4> cases = {
      {{0, 0, 0, 0, 0, 0}, {2, 3, 4, 2, 3, 4}, {nan, 0, 0, 1, 1, 1}, {-inf, 0, 0, inf, 0, 0}}};
  for (const auto& bounds : cases) {
    const PreviewCamera camera = PreviewCamera::Of(bounds.data(), bounds.data() + 3, 0);
    EXPECT_GT(camera.distance, 0);
    EXPECT_LT(camera.nearPlane, camera.farPlane);
    EXPECT_GT(camera.nearPlane, 0);
    for (const auto& row : camera.projection.m) {
      for (float value : row) EXPECT_TRUE(std::isfinite(value));
    }
  }
}

TEST(PreviewCamera, SourceRectangleIsCentredInTheBackBuffer) {
  EXPECT_EQ(PreviewCamera::SourceRectangle({10, 20, 210, 120}), (Rect{412, 462, 612, 562}));
  EXPECT_EQ(PreviewCamera::SourceRectangle({0, 0, 1024, 1024}), (Rect{0, 0, 1024, 1024}));
  EXPECT_EQ(PreviewCamera::SourceRectangle({0, 0, 3, 1}), (Rect{510, 511, 513, 512}));
  // Larger than the back buffer: reaching past both edges (presenting cuts it).
  EXPECT_EQ(PreviewCamera::SourceRectangle({0, 0, 1100, 1024}), (Rect{-38, 0, 1062, 1024}));
}

// ---- models built here ----

// A square face of the box from -1 to 1 whose outward normal is `normal`, stored so that the
// decoded triangles (last corner first) run clockwise seen from outside: the side drawn.
void AddFace(std::vector<Corner>& vertices, std::vector<uint16_t>& indices, std::array<float, 3> normal, float half = 1,
             std::array<float, 3> centre = {}) {
  const int axis = normal[0] != 0 ? 0 : normal[1] != 0 ? 1 : 2;
  const int u = (axis + 1) % 3, v = (axis + 2) % 3;
  const auto first = static_cast<uint16_t>(vertices.size());
  for (int corner = 0; corner < 4; ++corner) {
    Corner s;
    for (int i = 0; i < 3; ++i) s.normal[i] = normal[i];
    s.position[axis] = centre[axis] + half * normal[axis];
    s.position[u] = centre[u] + (corner % 2 == 0 ? -half : half);
    s.position[v] = centre[v] + (corner / 2 == 0 ? -half : half);
    s.texCoord[0] = static_cast<float>(corner % 2);
    s.texCoord[1] = static_cast<float>(corner / 2);
    vertices.push_back(s);
  }
  const bool flip = normal[axis] > 0;
  for (const uint16_t i :
       flip ? std::array<uint16_t, 6>{0, 2, 1, 1, 2, 3} : std::array<uint16_t, 6>{0, 1, 2, 2, 1, 3}) {
    indices.push_back(static_cast<uint16_t>(first + i));
  }
}

void AddPlainSubMesh(CompiledModel& model, uint32_t material, const std::vector<Corner>& vertices,
                     const std::vector<uint16_t>& indices) {
  const VertexFormat& format = *VertexFormat::Find(36, 4);
  SUBM& s = model.AddSubMesh();
  s.MaterialID = material;
  s.vertexCount = static_cast<uint32_t>(vertices.size());
  s.vertexStride = format.stride;
  s.vertexFormat = format.code;
  for (float& f : s.positionScale) f = 1;
  s.vertexData.resize(vertices.size() * format.stride);
  for (size_t i = 0; i < vertices.size(); ++i) {
    Testing::ModelBuilder::EncodeVertex(format, vertices[i], &s.vertexData[i * format.stride]);
  }
  s.indices = indices;
  s.indexCount = static_cast<uint32_t>(indices.size());
  s.faceCount = s.indexCount / 3;
  s.plainGroups.push_back({s.faceCount, 0, 0, {}});
}

void SetBounds(CompiledModel& model, std::array<float, 3> low, std::array<float, 3> high) {
  for (int i = 0; i < 3; ++i) model.boundsMin[i] = low[i], model.boundsMax[i] = high[i];
}

// The box from -1 to 1, untextured (material 1 names texture 77), with the faces given.
CompiledModel Box(const std::vector<std::array<float, 3>>& normals) {
  CompiledModel model;
  model.modelName = "box";
  SetBounds(model, {-1, -1, -1}, {1, 1, 1});
  model.AddMaterial(1)->BASE_Texture_ID = 77;
  std::vector<Corner> vertices;
  std::vector<uint16_t> indices;
  for (const auto& n : normals) AddFace(vertices, indices, n);
  AddPlainSubMesh(model, 1, vertices, indices);
  return model;
}

const std::vector<std::array<float, 3>> kSixFaces = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                                     {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};

Image Rendered(ModelLOD& lod, float rotation, uint32_t side = 512) {
  ImageTarget target(side, side);
  lod.Render(target, {0, 0, static_cast<int32_t>(side), static_cast<int32_t>(side)}, rotation);
  return target.Picture();
}

// Where a point of the model shows in a picture of side × side pixels drawn at `rotation`.
std::array<uint32_t, 2> PixelOf(const CompiledModel& model, float rotation, Vector3 point, uint32_t side = 512) {
  const PreviewCamera camera = PreviewCamera::Of(model.boundsMin, model.boundsMax, rotation);
  const Matrix all = gfx::MatrixMultiply(gfx::MatrixMultiply(camera.world, camera.view), camera.projection);
  const Vector3 ndc = gfx::Vec3TransformCoord(point, all);
  const Rect source = PreviewCamera::SourceRectangle({0, 0, static_cast<int32_t>(side), static_cast<int32_t>(side)});
  const float x = (ndc.x + 1) * 0.5f * gfx::Device::kBackBufferWidth - static_cast<float>(source.Left);
  const float y = (1 - ndc.y) * 0.5f * gfx::Device::kBackBufferHeight - static_cast<float>(source.Top);
  return {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
}

int MaxDifference(const Pixel& a, const Pixel& b) {
  int most = 0;
  for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(int{a[c]} - int{b[c]}));
  return most;
}

// The grey a white face with this world normal gets: ambient 0x99 of the material's 0.3, and the
// light shining along (0, 1, -0.3).
uint8_t LitGrey(Vector3 normal) {
  const Vector3 toLight = gfx::Vec3Normalize({0, -1, 0.3f});
  const float lit = 0.6f * 0.3f + std::max(0.0f, gfx::Vec3Dot(gfx::Vec3Normalize(normal), toLight));
  return static_cast<uint8_t>(std::lround(std::min(lit, 1.0f) * 255));
}

// ---- pictures ----

TEST(ModelLODRender, TheBackgroundIsExactlyTheClearColour) {
  ModelLOD lod(Box(kSixFaces));
  const Image picture = Rendered(lod, 0.3f);
  // The corners of the picture lie outside the box whatever its turn.
  for (const auto& [x, y] : {std::array<uint32_t, 2>{0, 0}, {511, 0}, {0, 511}, {511, 511}, {20, 256}}) {
    EXPECT_EQ(picture.At(x, y), kBackground) << x << ", " << y;
  }
  ModelLOD empty{CompiledModel()};
  const Image nothing = Rendered(empty, 0);
  for (uint32_t i = 0; i < nothing.PixelCount(); i += 4099) EXPECT_EQ(nothing.At(i % 512, i / 512), kBackground);
}

TEST(ModelLODRender, FacesAreLitAsTheLightDirectionSays) {
  // Turned by 0.6 radians, the camera sees the -y face (turned toward the light) and the -x face.
  ModelLOD lod(Box(kSixFaces));
  const CompiledModel& model = lod.GetCompiledModel();
  const float rotation = 0.6f;
  const Image picture = Rendered(lod, rotation);
  const Matrix turn = gfx::MatrixRotationZ(rotation);
  for (const Vector3 normal : {Vector3{0, -1, 0}, Vector3{-1, 0, 0}}) {
    const Vector3 centreOfFace{normal.x * 0.99f, normal.y * 0.99f, 0.3f};
    const auto [x, y] = PixelOf(model, rotation, centreOfFace);
    const Vector3 worldNormal = gfx::Vec3TransformCoord(normal, turn);
    const uint8_t grey = LitGrey(worldNormal);
    EXPECT_LE(MaxDifference(picture.At(x, y), {grey, grey, grey, 255}), 3)
        << "face (" << normal.x << ", " << normal.y << ") at " << x << ", " << y;
  }
  // The face turned toward the light is the brighter one.
  const auto front = PixelOf(model, rotation, {0, -0.99f, 0.3f});
  const auto side = PixelOf(model, rotation, {-0.99f, 0, 0.3f});
  EXPECT_GT(picture.At(front[0], front[1])[0], picture.At(side[0], side[1])[0] + 40);
}

TEST(ModelLODRender, OnlyOuterFacesAreDrawn) {
  // A box without its -y face: from the front the camera looks into it and sees only back faces.
  ModelLOD open(Box({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}}));
  const Image picture = Rendered(open, 0);
  EXPECT_EQ(picture.At(256, 256), kBackground);
  ModelLOD closed(Box(kSixFaces));
  EXPECT_NE(Rendered(closed, 0).At(256, 256), kBackground);
}

// A texture archive whose bank GBANK_MAIN_PC holds texture 77, 8 x 8 pixels of one colour.
struct OneColourTexture {
  Archives::BIGArchive archive{0};
  explicit OneColourTexture(Pixel colour) {
    auto bank = std::make_unique<Archives::BIGBank>("GBANK_MAIN_PC", 1, 1, archive);
    auto entry = std::make_unique<Archives::AssetEntry>("TEX_PAINT", 77, 0, *bank);
    Image image(8, 8);
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 8; ++x) image.Set(x, y, colour);
    }
    Texture::FromFileInMemory(gfx::ImageFile::Write(image, gfx::ImageFileFormat::PNG), TextureFormat::DXT1, "paint.png")
        .ApplyToEntry(*entry);
    bank->AddEntry(std::move(entry));
    archive.AddBank(std::move(bank));
  }
};

TEST(ModelLODRender, ATexturedFaceShowsItsTextureWhereItFacesTheCamera) {
  // Red, as DXT1 keeps it exactly; lit above full strength, the face shows the texel itself.
  OneColourTexture red({255, 0, 0, 255});
  ModelLOD lod(Box(kSixFaces), &red.archive);
  const Image picture = Rendered(lod, 0);
  EXPECT_LE(MaxDifference(picture.At(256, 256), {255, 0, 0, 255}), 2);
  ModelLOD plain(Box(kSixFaces));
  const uint8_t grey = LitGrey({0, -1, 0});
  EXPECT_LE(MaxDifference(Rendered(plain, 0).At(256, 256), {grey, grey, grey, 255}), 3);
}

// Silhouette: 1 where the picture is not the background.
std::vector<uint8_t> Silhouette(const Image& picture) {
  std::vector<uint8_t> mask(picture.PixelCount());
  for (uint32_t y = 0; y < picture.Height(); ++y) {
    for (uint32_t x = 0; x < picture.Width(); ++x) mask[y * picture.Width() + x] = picture.At(x, y) != kBackground;
  }
  return mask;
}

TEST(ModelLODRender, QuarterTurnsEitherWayGiveMirroredSilhouettes) {
  // A model symmetric about the plane x = 0 but not about y = 0: a box with a small box in front
  // (toward -y) of it and above its top, so that the turns cannot hide it.
  CompiledModel model = Box(kSixFaces);
  SetBounds(model, {-1, -2, -1}, {1, 1, 1.7f});
  std::vector<Corner> vertices;
  std::vector<uint16_t> indices;
  for (const auto& n : kSixFaces) AddFace(vertices, indices, n, 0.4f, {0, -1.5f, 1.3f});
  AddPlainSubMesh(model, 1, vertices, indices);
  ModelLOD lod(std::move(model));
  constexpr uint32_t kSide = 512;
  const auto left = Silhouette(Rendered(lod, kPi / 2, kSide));
  const auto right = Silhouette(Rendered(lod, -kPi / 2, kSide));
  size_t differing = 0, shown = 0, asymmetric = 0;
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      shown += left[y * kSide + x];
      differing += left[y * kSide + x] != right[y * kSide + (kSide - 1 - x)];
      asymmetric += left[y * kSide + x] != right[y * kSide + x];
    }
  }
  EXPECT_GT(shown, 1000u);
  EXPECT_LT(differing, shown / 100) << "the quarter turns mirror each other";
  EXPECT_GT(asymmetric, 500u) << "the model is not symmetric about the view axis";
  // Turned by +pi/2 the front part (-y) goes to +x, which the camera sees on the left.
  const auto [x, y] = PixelOf(lod.GetCompiledModel(), kPi / 2, {0, -1.5f, 1.5f}, kSide);
  EXPECT_LT(x, kSide / 2);
  EXPECT_EQ(left[y * kSide + x], 1);
  EXPECT_EQ(right[y * kSide + x], 0);
}

TEST(ModelLODRender, ADestinationGetsTheCentreOfTheBackBufferAndNothingElse) {
  ModelLOD lod(Box(kSixFaces));
  ImageTarget target(300, 200);
  lod.Render(target, {10, 20, 210, 120}, 0);
  const Image& picture = target.Picture();
  EXPECT_EQ(picture.At(5, 5), (Pixel{0, 0, 0, 0})) << "outside the destination";
  EXPECT_EQ(picture.At(250, 150), (Pixel{0, 0, 0, 0}));
  // The middle of the picture: the box's front face fills it.
  const uint8_t grey = LitGrey({0, -1, 0});
  for (const auto& [x, y] : {std::array<uint32_t, 2>{10, 20}, {209, 119}, {110, 70}}) {
    EXPECT_LE(MaxDifference(picture.At(x, y), {grey, grey, grey, 255}), 3) << x << ", " << y;
  }
  // Larger than the back buffer: the whole back buffer, centred; the margin is left alone.
  ImageTarget wide(1100, 1024);
  lod.Render(wide, {0, 0, 1100, 1024}, 0);
  EXPECT_EQ(wide.Picture().At(10, 512), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(wide.Picture().At(40, 512), kBackground);
  EXPECT_NE(wide.Picture().At(550, 512), kBackground);
}

TEST(ModelLODRender, DegenerateBoundsDrawWithoutFailing) {
  CompiledModel model = Box(kSixFaces);
  SetBounds(model, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
  ModelLOD lod(std::move(model));
  const Image picture = Rendered(lod, 0);
  EXPECT_EQ(picture.At(0, 0), kBackground);
}

// ---- skinned levels ----

// Two bones, "body" and "tail" (under the body), and one skinned sub-mesh of two boxes apart: the
// one on the -x side moves with the body, the one on the +x side with the tail.
CompiledModel SkinnedBox() {
  CompiledModel model;
  model.modelName = "creature";
  model.isSkinned = 1;
  SetBounds(model, {-1, -1, -1}, {1, 1, 1});
  for (const char* bone : {"root", "body", "tail"}) model.AddBone(bone);
  for (int32_t b = 0; b < 3; ++b) {
    model.boneSubChunk1[static_cast<size_t>(b)].parentIndex = b - 1;
    model.boneSubChunk1[static_cast<size_t>(b)].childCount = b < 2 ? 1 : 0;
    model.boneSubChunk2[static_cast<size_t>(b)].SetMatrix(gfx::MatrixIdentity());
    for (float& s : model.boneSubChunk2[static_cast<size_t>(b)].scale) s = 1;
    model.boneSubChunk3[static_cast<size_t>(b)].SetMatrix(gfx::MatrixIdentity());
  }
  model.AddMaterial(1);
  std::vector<Corner> vertices;
  std::vector<uint16_t> indices;
  for (const float x : {-0.6f, 0.6f}) {
    for (const auto& n : kSixFaces) AddFace(vertices, indices, n, 0.4f, {x, 0, 0});
  }
  // Palette entry 0 is bone 1 (body), entry 1 bone 2 (tail); references count three registers.
  for (Corner& v : vertices) {
    v.boneRefs[0] = v.position[0] > 0 ? 3 : 0;
    v.weights[0] = 255;
  }
  const VertexFormat& format = *VertexFormat::Find(28, 20);
  SUBM& s = model.AddSubMesh();
  s.MaterialID = 1;
  s.vertexCount = static_cast<uint32_t>(vertices.size());
  s.vertexStride = format.stride;
  s.vertexFormat = format.code;
  for (float& f : s.positionScale) f = 1;
  s.vertexData.resize(vertices.size() * format.stride);
  for (size_t i = 0; i < vertices.size(); ++i) {
    Testing::ModelBuilder::EncodeVertex(format, vertices[i], &s.vertexData[i * format.stride]);
  }
  s.indices = indices;
  s.indexCount = static_cast<uint32_t>(indices.size());
  s.faceCount = s.indexCount / 3;
  SUBM_SUB_CHUNK_2 group;
  group.primitiveCount = s.faceCount;
  group.maxInfluences = 1;
  group.palette = {1, 2};
  s.skinnedGroups.push_back(group);
  return model;
}

D3DXEXTENDEDFRAME& Frame(ModelLOD& lod, const char* name) {
  return *dynamic_cast<D3DXEXTENDEDFRAME*>(gfx::FrameFind(&lod.SceneRoot(), name));
}

D3DXEXTENDEDFRAME& SkinnedFrame(ModelLOD& lod) {
  gfx::Frame* frame = lod.SceneRoot().pFrameFirstChild->pFrameFirstChild.get();
  return *dynamic_cast<D3DXEXTENDEDFRAME*>(frame);
}

TEST(ModelLODRender, SkinnedMeshesFollowTheirBonesAndKeepTheirLookups) {
  ModelLOD lod(SkinnedBox());
  const Image still = Rendered(lod, 0);
  const D3DXEXTENDEDFRAME* root = lod.BuiltSceneRoot();
  D3DXEXTENDEDFRAME& skinned = SkinnedFrame(lod);
  ASSERT_EQ(skinned.boneCombined.size(), 2u);
  const auto* lookups = skinned.boneCombined.data();
  const auto* offsets = skinned.boneOffsets.data();
  const gfx::Mesh* mesh = skinned.skinnedMesh.get();
  EXPECT_EQ(skinned.boneCombined[1], &Frame(lod, "tail").combinedTransform);

  // Lift the tail, as an animation writes a bone frame's matrix: the +x half moves up.
  Frame(lod, "tail").TransformationMatrix = gfx::MatrixTranslation(0, 0, 0.5f);
  const Image lifted = Rendered(lod, 0);
  EXPECT_EQ(lod.BuiltSceneRoot(), root) << "the tree is built once";
  EXPECT_EQ(skinned.boneCombined.data(), lookups) << "bones are looked up once";
  EXPECT_EQ(skinned.boneOffsets.data(), offsets);
  EXPECT_EQ(skinned.skinnedMesh.get(), mesh);
  const auto& source = skinned.pMeshContainer->mesh.Vertices();
  const auto& moved = skinned.skinnedMesh->Vertices();
  for (size_t i = 0; i < source.size(); ++i) {
    EXPECT_FLOAT_EQ(moved[i].position.z, source[i].position.z + (source[i].position.x > 0 ? 0.5f : 0.0f)) << i;
  }
  // The picture changes on the +x side (the camera sees it on the left) and not on the -x side.
  const CompiledModel& model = lod.GetCompiledModel();
  const auto tail = PixelOf(model, 0, {0.6f, -0.4f, 0.7f});
  EXPECT_EQ(still.At(tail[0], tail[1]), kBackground);
  EXPECT_NE(lifted.At(tail[0], tail[1]), kBackground);
  const auto body = PixelOf(model, 0, {-0.6f, -0.4f, 0});
  EXPECT_NE(still.At(body[0], body[1]), kBackground);
  const uint32_t middle = PixelOf(model, 0, {0, -0.4f, 0})[0];
  size_t changedOnTheBodySide = 0;
  for (uint32_t y = 0; y < 512; ++y) {
    for (uint32_t x = middle + 2; x < 512; ++x) changedOnTheBodySide += still.At(x, y) != lifted.At(x, y);
  }
  EXPECT_EQ(changedOnTheBodySide, 0u);
}

TEST(ModelLODRender, ASkinBoneWithoutAFrameUsesTheIdentity) {
  CompiledModel model = SkinnedBox();
  model.boneNames[2] = "ghost";  // the skin's second slot names a bone no frame has
  ModelLOD lod(std::move(model));
  // Renaming the bone renames its frame too; take the frame away from the skin by its new name.
  Frame(lod, "ghost").Name = "elsewhere";
  Frame(lod, "elsewhere").TransformationMatrix = gfx::MatrixTranslation(0, 0, 5);
  Rendered(lod, 0);
  const D3DXEXTENDEDFRAME& skinned = SkinnedFrame(lod);
  EXPECT_EQ(skinned.boneCombined[1], nullptr);
  EXPECT_EQ(skinned.boneMatrices[1], skinned.boneOffsets[1]);
  EXPECT_EQ(skinned.skinnedMesh->Vertices(), skinned.pMeshContainer->mesh.Vertices());
}

}  // namespace
}  // namespace Myrel::ContentManagement
