/*
 * Carries matrices, points and rotations across the mirror in z by changing signs, with one sign
 * rule shared by both matrix directions.
 */
#include "myrel/graphics/gfx/GltfConvention.h"

namespace Myrel::ContentManagement::gfx {

namespace {

// Negated as 0 - v, so that a zero stays +0 rather than printing as -0.
float Negated(float v) { return 0.0f - v; }

// At (2, 2) both tests hold, the two negations cancel and the value stays. At (3, 2), the z of a
// translation, one holds: 3 becomes -3.
float Converted(int row, int column, float v) { return (row == 2) != (column == 2) ? Negated(v) : v; }

}  // namespace

std::array<float, 16> GltfMatrixFrom(const Matrix& m) {
  std::array<float, 16> values{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) values[4 * r + c] = Converted(r, c, m.m[r][c]);
  }
  return values;
}

Matrix MatrixFromGltf(const std::array<float, 16>& values) {
  Matrix m;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m.m[r][c] = Converted(r, c, values[4 * r + c]);
  }
  return m;
}

Vector3 GltfMirror(const Vector3& v) { return {v.x, v.y, Negated(v.z)}; }

Quaternion GltfMirror(const Quaternion& q) { return {Negated(q.x), Negated(q.y), q.z, q.w}; }

}  // namespace Myrel::ContentManagement::gfx
