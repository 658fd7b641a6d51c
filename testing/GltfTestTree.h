#pragma once

// A small frame tree for the glTF writer's and reader's tests: a skinned arm of two bones with
// two materials and an animation. Test-only; not part of the library.
#include <memory>

#include "myrel/graphics/gfx/AnimationController.h"
#include "myrel/graphics/gfx/Frame.h"

namespace Myrel::ContentManagement::gfx::testing {

//   Scene Root
//     model
//       arm: 4 vertices, 2 triangles (material 0 with texture 7.dds, material 1 without), skinned
//            to "upper" and "lower" and to "ghost", which names no frame
//   upper (translation 0, 1, 2)
//     lower (translation 0, 1, 0), moved by the animation "wave"
inline std::unique_ptr<Frame> ArmTree() {
  auto root = std::make_unique<Frame>("Scene Root");
  auto model = std::make_unique<Frame>("model");
  auto arm = std::make_unique<Frame>("arm");
  auto container = std::make_unique<MeshContainer>();
  container->mesh = Mesh(2, 4);
  container->mesh.Vertices() = {{{0, 0, 1}, {0, 0, -1}, 0, 0},
                                {{1, 0, 1}, {0, 1, 0}, 1, 0},
                                {{0, 2, 1}, {1, 0, 0}, 0, 1},
                                {{1, 2, 1}, {0, 0, 1}, 1, 1}};
  container->mesh.Indices() = {0, 1, 2, 2, 1, 3};
  MeshMaterial textured;
  textured.diffuse = {1, 1, 1, 1};
  textured.textureFilename = "7.dds";
  MeshMaterial plain;
  plain.diffuse = {0.5f, 0.25f, 1, 1};
  container->materials = {textured, plain};
  container->materialIndices = {0, 1};
  container->skinInfo = std::make_unique<SkinInfo>(4, Mesh::kFVF, 3);
  container->skinInfo->SetBoneName(0, "upper");
  container->skinInfo->SetBoneOffsetMatrix(0, MatrixTranslation(0, -1, -2));
  container->skinInfo->SetBoneInfluence(0, {0, 1, 2}, {1.0f, 0.5f, 0.5f});
  container->skinInfo->SetBoneName(1, "lower");
  container->skinInfo->SetBoneOffsetMatrix(1, MatrixTranslation(0, -2, -2));
  container->skinInfo->SetBoneInfluence(1, {1, 3}, {0.25f, 1.0f});
  container->skinInfo->SetBoneName(2, "ghost");
  container->skinInfo->SetBoneInfluence(2, {2}, {0.5f});
  arm->pMeshContainer = std::move(container);
  model->pFrameFirstChild = std::move(arm);
  root->pFrameFirstChild = std::move(model);
  auto upper = std::make_unique<Frame>("upper", MatrixTranslation(0, 1, 2));
  upper->pFrameFirstChild = std::make_unique<Frame>("lower", MatrixTranslation(0, 1, 0));
  root->pFrameSibling = std::move(upper);
  return root;
}

// "wave" at 30 ticks a second: "lower" turns about z (keys at 0, 15 twice — the later one
// counts — and 30 ticks) and moves (0 and 30 ticks); "nowhere" names no frame.
inline std::unique_ptr<AnimationController> WaveController() {
  auto set = std::make_shared<KeyframedAnimationSet>("wave", 30, 2);
  const float s = 0.38268343f, c = 0.92387953f;  // a quarter turn's half angle
  set->RegisterAnimationSRTKeys(
      "lower", {}, {{0, {0, 0, 0, 1}}, {15, {0, 0, 1, 0}}, {15, {0, 0, s, c}}, {30, {0, 0, 0.70710677f, 0.70710677f}}},
      {{0, {0, 1, 0}}, {30, {0, 1, 3}}});
  set->RegisterAnimationSRTKeys("nowhere", {}, {{0, {0, 0, 0, 1}}}, {});
  auto controller = std::make_unique<AnimationController>(1, 1, 1, 0);
  controller->RegisterAnimationSet(set);
  controller->SetTrackAnimationSet(0, set);
  return controller;
}

}  // namespace Myrel::ContentManagement::gfx::testing
