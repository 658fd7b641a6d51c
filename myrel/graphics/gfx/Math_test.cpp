/*
 * Checks the matrix, vector and quaternion functions of Math.h against results worked out by hand,
 * and against each other where two routes must agree. The ExpectNear helpers absorb float
 * rounding, while EXPECT_EQ marks results that must come out exact. Rotations start from
 * AxisAngle, which supplies the unit quaternions that MatrixRotationQuaternion relies on, and
 * Apply carries points through the finished matrix. The tests share no state and can run in any
 * order.
 */
#include "myrel/graphics/gfx/Math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Myrel::ContentManagement::gfx {
namespace {

// acos(-1) is pi rounded to float, so the cosine of kPi / 2 comes out near -4e-8 instead of 0; the
// tolerances allow for that.
const float kPi = std::acos(-1.0f);

// The tolerance is absolute, not relative, so a matrix with large entries needs a wider one passed
// in.
void ExpectNear(const Matrix& a, const Matrix& b, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "m[" << r << "][" << c << "]";
}

Vector3 Apply(const Vector3& v, const Matrix& m) { return Vec3TransformCoord(v, m); }

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A quaternion holds the sine and cosine of half the angle: a quarter turn about z gives (0, 0,
// 0.707, 0.707). Normalising the axis first keeps the result at unit length.
Quaternion AxisAngle(Vector3 axis, float angle) {
  axis = Vec3Normalize(axis);
  const float s = std::sin(angle / 2);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

TEST(GfxMath, RowVectorsTranslateByRowThree) {
  const Matrix t = MatrixTranslation(1, 2, 3);
  EXPECT_EQ(t.m[3][0], 1.0f);
  EXPECT_EQ(t.m[3][2], 3.0f);
  ExpectNear(Apply({1, 1, 1}, t), {2, 3, 4});
  // With w = 0 row 3 is multiplied by zero, so the translation drops out.
  const Vector4 v = Vec4Transform({1, 1, 1, 0}, t);
  EXPECT_EQ(v, (Vector4{1, 1, 1, 0})) << "directions ignore translation";
}

TEST(GfxMath, MultiplyAppliesTheLeftMatrixFirst) {
  const Matrix scale = MatrixScaling(2, 2, 2);
  const Matrix move = MatrixTranslation(1, 0, 0);
  // Scaling first takes x from 1 to 2 and then to 3; moving first takes it to 2 and then to 4.
  ExpectNear(Apply({1, 0, 0}, MatrixMultiply(scale, move)), {3, 0, 0});
  ExpectNear(Apply({1, 0, 0}, MatrixMultiply(move, scale)), {4, 0, 0});
  EXPECT_EQ(MatrixMultiply(MatrixIdentity(), scale), scale);
}

TEST(GfxMath, RotationZTurnsXTowardsY) {
  ExpectNear(Apply({1, 0, 0}, MatrixRotationZ(kPi / 2)), {0, 1, 0});
  ExpectNear(MatrixRotationQuaternion(AxisAngle({0, 0, 1}, kPi / 2)), MatrixRotationZ(kPi / 2));
}

TEST(GfxMath, QuaternionRotationAboutAnyAxis) {
  // A third of a turn about (1, 1, 1) cycles the axes x -> y -> z.
  const Matrix m = MatrixRotationQuaternion(AxisAngle({1, 1, 1}, 2 * kPi / 3));
  ExpectNear(Apply({1, 0, 0}, m), {0, 1, 0});
  ExpectNear(Apply({0, 1, 0}, m), {0, 0, 1});
  // A rotation keeps both volume and handedness, hence a determinant of +1; a reflection would
  // give -1.
  EXPECT_NEAR(MatrixDeterminant(m), 1.0f, 1e-5f);
}

TEST(GfxMath, TransformationIsScaleThenRotationThenTranslation) {
  const Vector3 s{2, 3, 4}, t{5, 6, 7};
  const Quaternion q = AxisAngle({0, 1, 1}, 0.7f);
  const Matrix expected =
      MatrixMultiply(MatrixMultiply(MatrixScaling(2, 3, 4), MatrixRotationQuaternion(q)), MatrixTranslation(5, 6, 7));
  ExpectNear(MatrixTransformation(nullptr, nullptr, &s, nullptr, &q, &t), expected);
  EXPECT_EQ(MatrixTransformation(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), MatrixIdentity());

  // A rotation about a centre leaves the centre in place.
  const Vector3 centre{1, 2, 3};
  ExpectNear(Apply(centre, MatrixTransformation(nullptr, nullptr, nullptr, &centre, &q, nullptr)), centre);
  // Scaling about a centre, along rotated axes, also keeps the centre.
  const Quaternion axes = AxisAngle({1, 0, 0}, 0.3f);
  ExpectNear(Apply(centre, MatrixTransformation(&centre, &axes, &s, nullptr, nullptr, nullptr)), centre);
}

TEST(GfxMath, DecomposeRecoversTheParts) {
  const Vector3 s{2, 0.5f, 3}, t{-1, 4, 9};
  // Angles at or near half a turn make w tiny, cos(1.5) = 0.07 for the 3.0 case, which is where a
  // conversion that divides by w loses its precision.
  for (const Quaternion& q : {AxisAngle({0, 0, 1}, 0.4f), AxisAngle({1, 2, 3}, 2.5f), AxisAngle({1, 0, 0}, kPi),
                              AxisAngle({0, 1, 0}, 3.0f), AxisAngle({0, 0, 1}, 3.1f), Quaternion{}}) {
    const Matrix m = MatrixTransformation(nullptr, nullptr, &s, nullptr, &q, &t);
    Vector3 scale, translation;
    Quaternion rotation;
    ASSERT_TRUE(MatrixDecompose(&scale, &rotation, &translation, m));
    ExpectNear(scale, s);
    EXPECT_EQ(translation, t);
    // q and -q are the same rotation.
    const float sign = rotation.w * q.w + rotation.x * q.x + rotation.y * q.y + rotation.z * q.z < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * rotation.x, q.x, 1e-4f);
    EXPECT_NEAR(sign * rotation.y, q.y, 1e-4f);
    EXPECT_NEAR(sign * rotation.z, q.z, 1e-4f);
    EXPECT_NEAR(sign * rotation.w, q.w, 1e-4f);
  }
  Vector3 scale;
  Quaternion rotation;
  // A zero y scale leaves row 1 with no length, so no rotation can be recovered from it.
  EXPECT_FALSE(MatrixDecompose(&scale, &rotation, nullptr, MatrixScaling(1, 0, 1)));
}

TEST(GfxMath, InverseUndoesAndSingularGivesNone) {
  const Vector3 s{2, 3, 4}, t{5, 6, 7};
  const Quaternion q = AxisAngle({1, 1, 0}, 1.1f);
  const Matrix m = MatrixTransformation(nullptr, nullptr, &s, nullptr, &q, &t);
  float det = 0;
  const auto inverse = MatrixInverse(m, &det);
  ASSERT_TRUE(inverse.has_value());
  // The determinant is the product of the scales, 2 * 3 * 4 = 24, since rotation and translation
  // each contribute 1.
  EXPECT_NEAR(det, 24.0f, 1e-3f);
  ExpectNear(MatrixMultiply(m, *inverse), MatrixIdentity(), 1e-5f);
  EXPECT_FALSE(MatrixInverse(MatrixScaling(1, 0, 1)).has_value());
  EXPECT_EQ(MatrixTranspose(MatrixTranslation(1, 2, 3)).m[0][3], 1.0f);
}

TEST(GfxMath, LookAtAndPerspectiveAreLeftHanded) {
  const Matrix view = MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
  // The eye stands 5 behind the origin, so the origin lands at z = +5: depth grows away from the
  // viewer.
  ExpectNear(Apply({0, 0, 0}, view), {0, 0, 5});
  ExpectNear(Apply({1, 0, -5}, view), {1, 0, 0});  // x stays to the right

  const Matrix projection = MatrixPerspectiveFovLH(kPi / 2, 2.0f, 1.0f, 11.0f);
  // m[1][1] is the cotangent of half the field of view, 1 for 45 degrees; m[0][0] is that divided
  // by the aspect of 2.
  EXPECT_NEAR(projection.m[0][0], 0.5f, 1e-6f);
  EXPECT_NEAR(projection.m[1][1], 1.0f, 1e-6f);
  EXPECT_NEAR(Apply({0, 0, 1}, projection).z, 0.0f, 1e-6f);
  EXPECT_NEAR(Apply({0, 0, 11}, projection).z, 1.0f, 1e-6f);
}

TEST(GfxMath, Vectors) {
  EXPECT_EQ(Vec3Cross({1, 0, 0}, {0, 1, 0}), (Vector3{0, 0, 1}));
  EXPECT_EQ(Vec3Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
  // The length is 5. The comparison is exact, so a change in how the division rounds can fail
  // here.
  EXPECT_EQ(Vec3Normalize({0, 3, 4}), (Vector3{0, 0.6f, 0.8f}));
  EXPECT_EQ(Vec3Normalize({0, 0, 0}), (Vector3{0, 0, 0}));
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
