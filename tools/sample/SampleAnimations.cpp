#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "myrel/animation/CompiledAnimation.h"
#include "myrel/archives/AssetEntry.h"
#include "tools/sample/AnimationEncoder.h"
#include "tools/sample/SampleWriters.h"

namespace Myrel::Samples {

namespace {

using ContentManagement::AMSK;
using ContentManagement::AOBJ;
using ContentManagement::CompiledAnimation;
using ContentManagement::HLPR;
using ContentManagement::Vector3DShort;
using ContentManagement::XSEQ;
using ContentManagement::gfx::Quaternion;

// A rotation of `angle` radians about the x or the y axis.
Quaternion AboutX(double angle) {
  return {static_cast<float>(std::sin(angle / 2)), 0, 0, static_cast<float>(std::cos(angle / 2))};
}
Quaternion AboutY(double angle) {
  return {0, static_cast<float>(std::sin(angle / 2)), 0, static_cast<float>(std::cos(angle / 2))};
}

CompiledAnimation Animation(std::vector<AOBJ> objects, std::vector<HLPR> helpers = {}) {
  CompiledAnimation animation;
  animation.objects = std::move(objects);
  animation.helpers = std::move(helpers);
  return animation;
}

XSEQ Sequence(const std::string& bone, uint16_t keys, float positionScale) {
  XSEQ s;
  s.boneName = bone;
  s.SetKeyCount(keys);
  s.SetPositionScale(positionScale);
  return s;
}

// A walk of 32 keys through value tables and per-key index tables: the body sways about the
// vertical axis and bobs, the head nods.
CompiledAnimation Walk() {
  constexpr uint16_t kKeys = 32;
  XSEQ body = Sequence("root_bone", kKeys, 0.01f);
  for (double sway : {0.0, 0.2, 0.3, 0.2, 0.0, -0.2, -0.3, -0.2}) body.rotations.push_back(AboutY(sway));
  for (int16_t bob : {0, 4, 8, 4}) body.positions.push_back({0, bob, 0});
  XSEQ head = Sequence("head", kKeys, 0.01f);
  for (int i = 0; i < 4; ++i) head.rotations.push_back(AboutX(0.2 * i));
  head.positions.push_back({0, 50, 50});
  for (uint8_t k = 0; k < kKeys; ++k) {
    body.rotationIndices.push_back(k % 8);
    body.positionIndices.push_back(k % 4);
    head.rotationIndices.push_back(static_cast<uint8_t>(k / 2 % 4));
    head.positionIndices.push_back(0);
  }
  AOBJ walk{"walk", 0, {AMSK{{0xFF, 0xFF, 0x03}}}, {body, head}};
  return Animation({walk});
}

// A short idle without index tables: key k takes value min(k, count - 1), so the head turns
// over three keys and holds, and the body settles over its eight positions.
CompiledAnimation Idle() {
  constexpr uint16_t kKeys = 8;
  XSEQ body = Sequence("root_bone", kKeys, 0.005f);
  for (int16_t k = 0; k < kKeys; ++k) body.positions.push_back({0, static_cast<int16_t>(8 - k), 0});
  XSEQ head = Sequence("head", kKeys, 0.01f);
  for (int i = 0; i < 3; ++i) head.rotations.push_back(AboutY(0.25 * i));
  head.positions.push_back({0, 50, 50});
  AOBJ idle{"idle", 0, {}, {body, head}};
  return Animation({idle});
}

// A howl: the head lifts over 30 keys; a second object (the jaw, which the wolf does not have)
// and helper data ride along, parsed and kept but not played.
CompiledAnimation Howl() {
  constexpr uint16_t kKeys = 30;
  XSEQ head = Sequence("head", kKeys, 0.01f);
  for (int i = 0; i < 6; ++i) head.rotations.push_back(AboutX(-0.1 * i));
  head.positions.push_back({0, 50, 50});
  for (uint8_t k = 0; k < kKeys; ++k) {
    head.rotationIndices.push_back(static_cast<uint8_t>(k < 15 ? k / 3 : 5 - (k - 15) / 3));
    head.positionIndices.push_back(0);
  }
  XSEQ jaw = Sequence("jaw", 2, 0.01f);
  jaw.rotations = {AboutX(0), AboutX(0.5)};
  AOBJ howl{"howl", 0, {AMSK{{0x02}}}, {head}};
  AOBJ jawObject{"howl_jaw", 1, {}, {jaw}};
  HLPR helper{{{1, 2, 3, 4}}, {{0, 0, 0x80, 0x3F}}, {{15, 29}}};
  return Animation({howl, jawObject}, {helper});
}

void AddAnimation(Archives::BIGBank& bank, uint32_t id, const std::string& symbol, const CompiledAnimation& animation) {
  auto entry = std::make_unique<Archives::AssetEntry>(symbol, id, kAnimationType, bank);
  entry->SetData(AnimationEncoder::EntryData(symbol, animation));
  bank.AddEntry(std::move(entry));
}

}  // namespace

void AddWolfAnimations(Archives::BIGBank& bank) {
  AddAnimation(bank, kWolfWalkAnimation, "ANIM_WOLF_WALK", Walk());
  AddAnimation(bank, kWolfIdleAnimation, "ANIM_WOLF_IDLE", Idle());
  AddAnimation(bank, kWolfHowlAnimation, "ANIM_WOLF_HOWL", Howl());
}

}  // namespace Myrel::Samples
