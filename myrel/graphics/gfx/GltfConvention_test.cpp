#include "myrel/graphics/gfx/GltfConvention.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Myrel::ContentManagement::gfx {
namespace {

// glTF's own reading of its values: column-major, applied to column vectors.
Vector3 GltfTransform(const std::array<float, 16>& a, const Vector3& p) {
  const auto at = [&](int row, int column) { return a[4 * column + row]; };
  return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
          at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
          at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

// The rotation matrix of a unit quaternion as glTF defines it, column-major.
std::array<float, 16> GltfRotation(const Quaternion& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                         {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                         {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  std::array<float, 16> a{};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) a[4 * column + row] = r[row][column];
  }
  a[15] = 1;
  return a;
}

void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

const Quaternion kTilt{0.2f, -0.4f, 0.1f, std::sqrt(1 - 0.04f - 0.16f - 0.01f)};

// A point moved by a matrix here lands, mirrored, where glTF moves the mirrored point with the
// converted matrix.
TEST(GltfConvention, MatrixMovesMirroredPointsAlike) {
  const Vector3 scale{2, 1, 0.5f}, translation{1, -2, 3};
  const Matrix m = MatrixTransformation(nullptr, nullptr, &scale, nullptr, &kTilt, &translation);
  for (const Vector3& p : {Vector3{0, 0, 0}, Vector3{1, 2, 3}, Vector3{-4, 0.5f, 2}}) {
    ExpectNear(GltfTransform(GltfMatrixFrom(m), GltfMirror(p)), GltfMirror(Vec3TransformCoord(p, m)));
  }
  EXPECT_EQ(MatrixFromGltf(GltfMatrixFrom(m)), m);
  // Translation lands in glTF's last column, z negated.
  const auto a = GltfMatrixFrom(MatrixTranslation(1, 2, 3));
  EXPECT_EQ((std::array<float, 3>{a[12], a[13], a[14]}), (std::array<float, 3>{1, 2, -3}));
  // A zero turned over stays +0, so that files and listings show no -0.
  EXPECT_FALSE(std::signbit(GltfMirror(Vector3{1, 2, 0}).z));
  EXPECT_FALSE(std::signbit(a[2]));
}

TEST(GltfConvention, QuaternionMirrorsAsItsMatrix) {
  const auto ours = GltfMatrixFrom(MatrixRotationQuaternion(kTilt));
  const auto theirs = GltfRotation(GltfMirror(kTilt));
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(ours[i], theirs[i], 1e-6f) << i;
  EXPECT_EQ(GltfMirror(GltfMirror(kTilt)), kTilt);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
