/*
 * Checks the interpolation, looping, matrix order and capacity of animation sets, then quaternion
 * slerp and the AnimationController that plays a set into registered matrices. Most expectations
 * are built from the elementary matrix functions and compared with a tolerance. The controller
 * tests use the set's own GetSRT as their reference, so they test timing and output, not
 * interpolation.
 */
#include "myrel/graphics/gfx/KeyframedAnimationSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/AnimationController.h"

namespace Myrel::ContentManagement::gfx {
namespace {

void ExpectNear(const Matrix& a, const Matrix& b, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "m[" << r << "][" << c << "]";
  }
}

// A unit quaternion holds the sine and cosine of half the angle, hence the division by 2.
Quaternion AboutZ(float angle) { return {0, 0, std::sin(angle / 2), std::cos(angle / 2)}; }

// One animation: a quarter turn about z over ticks 0 to 10 while moving from (0, 0, 0) to
// (10, 0, 0), at 10 ticks a second (period 1 s).
std::shared_ptr<KeyframedAnimationSet> QuarterTurn() {
  auto set = std::make_shared<KeyframedAnimationSet>("turn", 10, 1);
  set->RegisterAnimationSRTKeys("bone", {}, {{0, AboutZ(0)}, {10, AboutZ(1.5707964f)}},
                                {{0, {0, 0, 0}}, {10, {10, 0, 0}}});
  return set;
}

TEST(KeyframedAnimationSet, InterpolatesRotationSphericallyAndTranslationLinearly) {
  const auto set = QuarterTurn();
  // The last key is at tick 10, and 10 ticks at 10 ticks a second make one second.
  EXPECT_DOUBLE_EQ(set->GetPeriod(), 1.0);
  // Halfway: an eighth turn (spherical, so exactly 45 degrees), halfway along.
  const Matrix expected = MatrixMultiply(MatrixRotationZ(0.78539816f), MatrixTranslation(5, 0, 0));
  ExpectNear(set->GetSRT(0.5, 0), expected);
  // At the keys themselves.
  ExpectNear(set->GetSRT(0, 0), MatrixIdentity());
  // 0.3 s is tick 3 of 10: three tenths of the quarter turn and x = 3. Away from the midpoint,
  // this also catches uneven angular speed.
  ExpectNear(set->GetSRT(0.3, 0), MatrixMultiply(MatrixRotationZ(0.3f * 1.5707964f), MatrixTranslation(3, 0, 0)));
}

TEST(KeyframedAnimationSet, LoopsOverItsPeriod) {
  const auto set = QuarterTurn();
  // Both 2.25 and -0.75 fold to 0.25 with a period of 1 s, one from above and one from below zero.
  ExpectNear(set->GetSRT(2.25, 0), set->GetSRT(0.25, 0));
  ExpectNear(set->GetSRT(-0.75, 0), set->GetSRT(0.25, 0));
  EXPECT_DOUBLE_EQ(set->GetPeriodicPosition(3.5), 0.5);
}

TEST(KeyframedAnimationSet, MatrixIsScaleThenRotationThenTranslation) {
  KeyframedAnimationSet set("srt", 30, 1);
  // The translation would come out rotated or scaled if the parts were multiplied in another
  // order.
  set.RegisterAnimationSRTKeys("bone", {{0, {2, 2, 2}}}, {{0, AboutZ(1.5707964f)}}, {{0, {1, 2, 3}}});
  const Matrix expected =
      MatrixMultiply(MatrixMultiply(MatrixScaling(2, 2, 2), MatrixRotationZ(1.5707964f)), MatrixTranslation(1, 2, 3));
  ExpectNear(set.GetSRT(0, 0), expected);
  // One key: the period is 0 and every time is that key.
  ExpectNear(set.GetSRT(7.5, 0), expected);
}

TEST(KeyframedAnimationSet, RefusesMoreAnimationsThanMadeFor) {
  KeyframedAnimationSet set("one", 30, 1);
  set.RegisterAnimationSRTKeys("a", {}, {}, {});
  // The refused call must leave the set unchanged, which the lookups below confirm.
  EXPECT_THROW(set.RegisterAnimationSRTKeys("b", {}, {}, {}), Error);
  EXPECT_EQ(set.GetAnimationIndexByName("a"), 0u);
  EXPECT_FALSE(set.GetAnimationIndexByName("b").has_value());
}

TEST(QuaternionSlerp, TakesTheShorterArc) {
  // q and -q are one rotation: halfway between the identity and -(turn of 90 degrees) is 45 degrees.
  const Quaternion q = AboutZ(1.5707964f);
  // Blending without the sign flip would travel the long way round and end at a different
  // rotation.
  const Quaternion half = QuaternionSlerp({0, 0, 0, 1}, {-q.x, -q.y, -q.z, -q.w}, 0.5f);
  ExpectNear(MatrixRotationQuaternion(half), MatrixRotationZ(0.78539816f));
}

// The set animates "bone" alone, so the matrix registered as "not animated" must keep its scaling
// of 3.
TEST(AnimationController, AdvanceTimeWritesTheRegisteredFramesOnly) {
  Matrix bone = MatrixIdentity(), other = MatrixScaling(3, 3, 3);
  AnimationController controller(2, 1, 1, 1);
  const auto set = QuarterTurn();
  controller.RegisterAnimationSet(set);
  controller.SetTrackAnimationSet(0, set);
  controller.SetTrackDesc(0, {});
  controller.RegisterAnimationOutput("bone", &bone);
  controller.RegisterAnimationOutput("not animated", &other);
  // Two steps of 0.25 s show that time accumulates between calls; the pose must match 0.5 s.
  controller.AdvanceTime(0.25);
  controller.AdvanceTime(0.25);
  EXPECT_DOUBLE_EQ(controller.GetTime(), 0.5);
  EXPECT_DOUBLE_EQ(controller.GetTrackDesc(0).Position, 0.5);
  ExpectNear(bone, set->GetSRT(0.5, 0));
  EXPECT_EQ(other, MatrixScaling(3, 3, 3));
  // Two outputs are registered already, and the controller was made with room for two.
  EXPECT_THROW(controller.RegisterAnimationOutput("third", &other), Error);
}

TEST(AnimationController, DisabledOrSlowTracks) {
  Matrix bone = MatrixIdentity();
  AnimationController controller(1, 1, 1, 1);
  const auto set = QuarterTurn();
  controller.SetTrackAnimationSet(0, set);
  controller.RegisterAnimationOutput("bone", &bone);
  // With 0.5 in the third field, 0.5 s of controller time moves the track by 0.25 s.
  controller.SetTrackDesc(0, {1, 1, 0.5f, 0, true});
  controller.AdvanceTime(0.5);
  ExpectNear(bone, set->GetSRT(0.25, 0));
  controller.SetTrackDesc(0, {1, 1, 1, 0, false});
  // Reset first, so that a write by the disabled track would show.
  bone = MatrixIdentity();
  controller.AdvanceTime(0.5);
  EXPECT_EQ(bone, MatrixIdentity());
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
