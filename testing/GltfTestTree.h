#pragma once

// Fixtures of the glTF writer's, reader's and import's tests: a small frame tree (a skinned arm of
// two bones with two materials) with an animation, and a glTF file as other tools write one.
// Test-only; not part of the library.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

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

// A skinned arm of two bones with an animation, laid out as modelling tools write glTF: an
// armature node holding the bone nodes and the mesh node, parts instead of matrices, an
// embedded base64 buffer, 8-bit joints, no normals.
inline std::string ArmAsToolsWriteIt() {
  using Json = nlohmann::json;
  std::vector<uint8_t> buffer;
  const auto add = [&](const auto& values) {
    while (buffer.size() % 4 != 0) buffer.push_back(0);
    const size_t offset = buffer.size();
    const auto* p = reinterpret_cast<const uint8_t*>(values.data());
    buffer.insert(buffer.end(), p, p + values.size() * sizeof(values[0]));
    return Json{{"buffer", 0}, {"byteOffset", offset}, {"byteLength", buffer.size() - offset}};
  };
  Json views = Json::array();
  views.push_back(add(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 2, 0}));                    // positions
  views.push_back(add(std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}));      // joints
  views.push_back(add(std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0}));  // weights
  views.push_back(add(std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));                                   // indices
  views.push_back(add(std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,          // inverse
                                         1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1}));       // binds
  views.push_back(add(std::vector<float>{0, 0.5f, 1}));                                            // times
  views.push_back(add(
      std::vector<float>{0, 0, 0, 1, 0, 0, 0.38268343f, 0.92387953f, 0, 0, 0.70710677f, 0.70710677f}));  // rotations
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  for (size_t i = 0; i < buffer.size(); i += 3) {
    const size_t left = buffer.size() - i;
    uint32_t n = static_cast<uint32_t>(buffer[i]) << 16;
    if (left > 1) n |= static_cast<uint32_t>(buffer[i + 1]) << 8;
    if (left > 2) n |= buffer[i + 2];
    base64 += alphabet[(n >> 18) & 63];
    base64 += alphabet[(n >> 12) & 63];
    base64 += left > 1 ? alphabet[(n >> 6) & 63] : '=';
    base64 += left > 2 ? alphabet[n & 63] : '=';
  }
  Json doc = Json::parse(R"({
    "asset": {"version": "2.0", "generator": "a modelling tool"},
    "scene": 0,
    "scenes": [{"name": "Scene", "nodes": [0]}],
    "nodes": [
      {"name": "Armature", "children": [1, 3], "rotation": [0.70710677, 0, 0, 0.70710677]},
      {"name": "root_bone", "children": [2]},
      {"name": "forearm", "translation": [0, 1, 0]},
      {"name": "Arm", "mesh": 0, "skin": 0}
    ],
    "meshes": [{"name": "ArmMesh", "primitives": [{
      "attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}, "indices": 3, "material": 0}]}],
    "materials": [{"name": "Skin", "pbrMetallicRoughness": {"baseColorFactor": [0.8, 0.6, 0.5, 1]}}],
    "skins": [{"inverseBindMatrices": 4, "joints": [1, 2], "skeleton": 1}],
    "animations": [{"name": "Wave",
      "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}}],
      "samplers": [{"input": 5, "output": 6}]}],
    "accessors": [
      {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [0, 0, 0], "max": [1, 2, 0]},
      {"bufferView": 1, "componentType": 5121, "count": 4, "type": "VEC4"},
      {"bufferView": 2, "componentType": 5126, "count": 4, "type": "VEC4"},
      {"bufferView": 3, "componentType": 5123, "count": 6, "type": "SCALAR"},
      {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"},
      {"bufferView": 5, "componentType": 5126, "count": 3, "type": "SCALAR", "min": [0], "max": [1]},
      {"bufferView": 6, "componentType": 5126, "count": 3, "type": "VEC4"}
    ]})");
  doc["bufferViews"] = views;
  doc["buffers"] =
      Json::array({Json{{"byteLength", buffer.size()}, {"uri", "data:application/octet-stream;base64," + base64}}});
  return doc.dump(2);
}

}  // namespace Myrel::ContentManagement::gfx::testing
