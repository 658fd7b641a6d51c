/*
 * Checks binding and playback on a small three-bone model with hand-made keys. Skeleton gives the
 * frames, TwoObjects the animation, and ManualClock replaces real time where positions are
 * compared, so the test itself decides how much time has passed. The playback test reads the
 * controller and the frame matrices after its advances; the others cover calls before a bind, an
 * animation with no object, and the export of the bound set.
 */
#include "myrel/animation/Animation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "myrel/graphics/gfx/Frame.h"
#include "myrel/graphics/gfx/XFileWriter.h"
#include "myrel/models/ModelLOD.h"

namespace Myrel::ContentManagement {
namespace {

using gfx::Matrix;
using gfx::MatrixTranslation;

void ExpectNear(const Matrix& a, const Matrix& b) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << "m[" << r << "][" << c << "]";
  }
}

// A skinned model of bones "root", "root bone" and "2 Handed#Sword" (no meshes).
CompiledModel Skeleton() {
  CompiledModel model;
  model.modelName = "skeleton";
  model.isSkinned = 1;
  for (const char* bone : {"root", "root bone", "2 Handed#Sword"}) model.AddBone(bone);
  // The bones form a chain: the second hangs from the first and the third from the second.
  model.boneSubChunk1[0].parentIndex = -1;
  model.boneSubChunk1[1].parentIndex = 0;
  model.boneSubChunk1[2].parentIndex = 1;
  for (auto& b : model.boneSubChunk2) b.SetMatrix(gfx::MatrixIdentity());
  return model;
}

// Keys that move a bone along x by one unit a key: position values (k * 100) at scale 0.01.
XSEQ Moving(const std::string& bone, uint16_t keys, int16_t step = 100) {
  // No rotations and no index table are given, so each key has the identity rotation and key k
  // takes position k: key 3 is 300 * 0.01 = 3 units. A step of 200 gives two units a key.
  XSEQ s;
  s.boneName = bone;
  s.SetKeyCount(keys);
  s.SetPositionScale(0.01f);
  for (int16_t k = 0; k < keys; ++k) s.positions.push_back({static_cast<int16_t>(k * step), 0, 0});
  return s;
}

// "tail" is not a bone of Skeleton, which gives a sequence without a frame. The second object
// moves "root bone" backwards, so playing it by mistake would show as a negative x.
CompiledAnimation TwoObjects() {
  CompiledAnimation a;
  a.objects.push_back({"walk", 0, {}, {Moving("root bone", 4), Moving("2 Handed#Sword", 4, 200), Moving("tail", 4)}});
  a.objects.push_back({"run", 0, {}, {Moving("root bone", 4, -100)}});
  a.helpers.push_back({});
  return a;
}

// A clock the test moves by hand.
struct ManualClock {
  // Shared with the functions Clock() returns, so Advance also moves the time seen by an Animation
  // that already holds one.
  std::shared_ptr<std::chrono::steady_clock::time_point> now =
      std::make_shared<std::chrono::steady_clock::time_point>();
  Animation::Clock Clock() const {
    return [now = now] { return *now; };
  }
  void Advance(double seconds) {
    *now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  }
};

TEST(Animation, AdvanceTimeBeforeBindingDoesNothing) {
  ManualClock clock;
  Animation animation(TwoObjects(), clock.Clock());
  // Time passes, yet neither overload may need or create a controller.
  clock.Advance(1);
  animation.AdvanceTime();
  animation.AdvanceTime(2.0);
  EXPECT_EQ(animation.AnimationController(), nullptr);
  EXPECT_EQ(animation.CurrentModel(), nullptr);
}

TEST(Animation, PlaysTheFirstObjectOnTheFramesOfItsSafeBoneNames) {
  ManualClock clock;
  ModelLOD lod(Skeleton());
  Animation animation(TwoObjects(), clock.Clock());
  animation.AnimateModel(lod);
  ASSERT_NE(animation.AnimationController(), nullptr);
  EXPECT_EQ(animation.CurrentModel(), &lod);
  const gfx::AnimationController& controller = *animation.AnimationController();
  // "tail" has no frame, so two outputs; the set holds all three animations.
  EXPECT_EQ(controller.GetNumAnimationOutputs(), 2u);
  ASSERT_EQ(controller.GetNumAnimationSets(), 1u);
  const gfx::KeyframedAnimationSet& set = controller.GetAnimationSet(0);
  EXPECT_EQ(set.GetName(), "walk");
  EXPECT_EQ(set.GetSourceTicksPerSecond(), 30.0);
  ASSERT_EQ(set.GetNumAnimations(), 3u);
  // The stored name "2 Handed#Sword" in its .X-safe form, the same one the frame lookup uses
  // below.
  EXPECT_EQ(set.GetAnimation(1).name, "X2-Handed_Sword");
  EXPECT_EQ(set.GetAnimation(0).rotationKeys.size(), 4u);
  EXPECT_EQ(set.GetAnimation(0).translationKeys[3].Time, 3.0f);

  // Two keys on (2/30 s): "root bone" at x = 2, the sword at x = 4; the second object plays no part.
  clock.Advance(2.0 / 30);
  animation.AdvanceTime();
  const gfx::Frame& root = lod.SceneRoot();
  ExpectNear(gfx::FrameFind(&root, "root-bone")->TransformationMatrix, MatrixTranslation(2, 0, 0));
  ExpectNear(gfx::FrameFind(&root, "X2-Handed_Sword")->TransformationMatrix, MatrixTranslation(4, 0, 0));
  // Halfway between keys 2 and 3, then round the loop (period 3/30 s) to the same place.
  clock.Advance(0.5 / 30);
  animation.AdvanceTime();
  ExpectNear(gfx::FrameFind(&root, "root-bone")->TransformationMatrix, MatrixTranslation(2.5f, 0, 0));
  // Playback stands at 2.5 ticks; three more make 5.5, and the three-tick loop folds that back to
  // 2.5.
  animation.AdvanceTime(3.0 / 30);
  ExpectNear(gfx::FrameFind(&root, "root-bone")->TransformationMatrix, MatrixTranslation(2.5f, 0, 0));
}

TEST(Animation, WithoutAnObjectNoControllerIsHeld) {
  ModelLOD lod(Skeleton());
  CompiledAnimation empty;
  empty.helpers.push_back({});
  Animation animation(std::move(empty));
  animation.AnimateModel(lod);
  EXPECT_EQ(animation.AnimationController(), nullptr);
  // The model is recorded even though there was nothing to bind.
  EXPECT_EQ(animation.CurrentModel(), &lod);
  animation.AdvanceTime();
}

TEST(Animation, ExportWritesTheBoundAnimationSetWhole) {
  ModelLOD lod(Skeleton());
  Animation animation(TwoObjects());
  animation.AnimateModel(lod);
  const std::string text = gfx::XFileWriter::SaveMeshHierarchyToText(lod.SceneRoot(), animation.AnimationController());
  EXPECT_NE(text.find("AnimationSet walk {"), std::string::npos);
  // The sequence without a frame has no output, but it is in the set and so is written too.
  EXPECT_NE(text.find("{ tail }"), std::string::npos);
  EXPECT_EQ(text.find("AnimationSet run"), std::string::npos);
}

}  // namespace
}  // namespace Myrel::ContentManagement
