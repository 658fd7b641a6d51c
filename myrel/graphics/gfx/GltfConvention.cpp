#include "myrel/graphics/gfx/GltfConvention.h"

namespace Myrel::ContentManagement::gfx {

namespace {
float Sign(int row, int column) { return (row == 2) != (column == 2) ? -1.0f : 1.0f; }
}  // namespace

std::array<float, 16> GltfMatrixFrom(const Matrix& m) {
  std::array<float, 16> values{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) values[4 * r + c] = Sign(r, c) * m.m[r][c];
  }
  return values;
}

Matrix MatrixFromGltf(const std::array<float, 16>& values) {
  Matrix m;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m.m[r][c] = Sign(r, c) * values[4 * r + c];
  }
  return m;
}

Vector3 GltfMirror(const Vector3& v) { return {v.x, v.y, -v.z}; }

Quaternion GltfMirror(const Quaternion& q) { return {-q.x, -q.y, q.z, q.w}; }

}  // namespace Myrel::ContentManagement::gfx
