/*
 * Matrix, quaternion and vector arithmetic for row vectors: a vector is multiplied from the left,
 * so translation sits in the fourth row and a product applies its left factor first.
 * MatrixTransformation composes a transform from optional parts, and MatrixDecompose takes a
 * scale, rotation and translation back out. Quaternions are expected to have unit length where
 * they stand for rotations; the functions here do not normalize them.
 */
#include "myrel/graphics/gfx/Math.h"

#include <cmath>

namespace Myrel::ContentManagement::gfx {

namespace {

Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Negate(const Vector3& v) { return {-v.x, -v.y, -v.z}; }
Quaternion Conjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

// Drops the fourth column, leaving an axis for rows 0 to 2 and the translation for row 3.
Vector3 Row(const Matrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

// The 3x3 minor of `a` without row `r` and column `c`.
float Minor(const Matrix& a, int r, int c) {
  float s[3][3];
  for (int i = 0, si = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0, sj = 0; j < 4; ++j) {
      if (j == c) continue;
      // `si` and `sj` advance only past kept rows and columns, which packs the nine remaining
      // elements into `s` without gaps.
      s[si][sj++] = a.m[i][j];
    }
    ++si;
  }
  return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
         s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
}

float Cofactor(const Matrix& a, int r, int c) { return ((r + c) % 2 == 0 ? 1.0f : -1.0f) * Minor(a, r, c); }

}  // namespace

Matrix MatrixIdentity() {
  // Only the diagonal is written, so this relies on a default Matrix being all zero, as do the
  // scaling and perspective matrices.
  Matrix out;
  for (int i = 0; i < 4; ++i) out.m[i][i] = 1.0f;
  return out;
}

Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
  Matrix out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
    }
  }
  return out;
}

Matrix MatrixTranspose(const Matrix& a) {
  Matrix out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = a.m[c][r];
  return out;
}

float MatrixDeterminant(const Matrix& a) {
  float det = 0.0f;
  // Expands along the first row, each element times its signed minor.
  for (int c = 0; c < 4; ++c) det += a.m[0][c] * Cofactor(a, 0, c);
  return det;
}

// Divides the transposed cofactors by the determinant. The determinant is handed out even when
// there is no inverse, so a caller can see why it failed.
std::optional<Matrix> MatrixInverse(const Matrix& a, float* determinant) {
  const float det = MatrixDeterminant(a);
  if (determinant != nullptr) *determinant = det;
  // Compares with exact zero: a nearly singular matrix still gets an inverse, with very large
  // elements.
  if (det == 0.0f || !std::isfinite(det)) return std::nullopt;
  Matrix out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = Cofactor(a, c, r) / det;
  return out;
}

Matrix MatrixTranslation(float x, float y, float z) {
  Matrix out = MatrixIdentity();
  out.m[3][0] = x;
  out.m[3][1] = y;
  out.m[3][2] = z;
  return out;
}

Matrix MatrixScaling(float x, float y, float z) {
  Matrix out;
  out.m[0][0] = x;
  out.m[1][1] = y;
  out.m[2][2] = z;
  out.m[3][3] = 1.0f;
  return out;
}

Matrix MatrixRotationZ(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  Matrix out = MatrixIdentity();
  out.m[0][0] = c;
  // The vector (1, 0, 0) becomes (cos, sin, 0), so a positive angle turns x towards y.
  out.m[0][1] = s;
  out.m[1][0] = -s;
  out.m[1][1] = c;
  return out;
}

Matrix MatrixRotationQuaternion(const Quaternion& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Matrix out = MatrixIdentity();
  // For a quarter turn about z, z and w are both about 0.7071: this element becomes 0 and the next
  // one 1, the same as MatrixRotationZ gives.
  out.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
  out.m[0][1] = 2.0f * (x * y + z * w);
  out.m[0][2] = 2.0f * (x * z - y * w);
  out.m[1][0] = 2.0f * (x * y - z * w);
  out.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
  out.m[1][2] = 2.0f * (y * z + x * w);
  out.m[2][0] = 2.0f * (x * z + y * w);
  out.m[2][1] = 2.0f * (y * z - x * w);
  out.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
  return out;
}

Matrix MatrixTransformation(const Vector3* scalingCenter, const Quaternion* scalingRotation, const Vector3* scaling,
                            const Vector3* rotationCenter, const Quaternion* rotation, const Vector3* translation) {
  const Vector3 sc = scalingCenter != nullptr ? *scalingCenter : Vector3{};
  const Vector3 rc = rotationCenter != nullptr ? *rotationCenter : Vector3{};
  const Matrix toScalingCenter = MatrixTranslation(-sc.x, -sc.y, -sc.z);
  const Matrix fromScalingCenter = MatrixTranslation(sc.x, sc.y, sc.z);
  const Matrix scalingAxes = scalingRotation != nullptr ? MatrixRotationQuaternion(*scalingRotation) : MatrixIdentity();
  // The conjugate of a unit quaternion is its inverse. Turning into the scaling axes, scaling and
  // turning back stretches along those axes instead of x, y and z.
  const Matrix scalingAxesInverse =
      scalingRotation != nullptr ? MatrixRotationQuaternion(Conjugate(*scalingRotation)) : MatrixIdentity();
  const Matrix scale = scaling != nullptr ? MatrixScaling(scaling->x, scaling->y, scaling->z) : MatrixIdentity();
  const Matrix toRotationCenter = MatrixTranslation(-rc.x, -rc.y, -rc.z);
  const Matrix fromRotationCenter = MatrixTranslation(rc.x, rc.y, rc.z);
  const Matrix rotate = rotation != nullptr ? MatrixRotationQuaternion(*rotation) : MatrixIdentity();
  const Matrix translate =
      translation != nullptr ? MatrixTranslation(translation->x, translation->y, translation->z) : MatrixIdentity();

  // The list is in order of application, left to right, and must stay so. With a rotation centre
  // of (1, 0, 0), that point moves to the origin, is unaffected by the turn and moves back.
  Matrix out = toScalingCenter;
  for (const Matrix* next : {&scalingAxesInverse, &scale, &scalingAxes, &fromScalingCenter, &toRotationCenter, &rotate,
                             &fromRotationCenter, &translate}) {
    out = MatrixMultiply(out, *next);
  }
  return out;
}

Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t) {
  double cosine = double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z + double{a.w} * b.w;
  // q and -q are the same rotation. A negative cosine means `b` is the farther of the two, so its
  // sign is flipped to take the shorter arc.
  const double sign = cosine < 0 ? -1.0 : 1.0;
  cosine *= sign;
  double wa = 1.0 - t, wb = t;
  // Nearly equal rotations keep the linear weights: the sine would be close to 0 as a divisor, and
  // a cosine rounded above 1 would make acos return NaN.
  if (cosine < 0.9999) {
    const double angle = std::acos(cosine);
    const double s = std::sin(angle);
    // Between rotations 90 degrees apart the angle here is 45 degrees; at t = 0.5 both weights are
    // sin 22.5 / sin 45, about 0.541.
    wa = std::sin((1.0 - t) * angle) / s;
    wb = std::sin(t * angle) / s;
  }
  wb *= sign;
  return {static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y),
          static_cast<float>(wa * a.z + wb * b.z), static_cast<float>(wa * a.w + wb * b.w)};
}

// Expects a pure rotation without scale. Each branch takes the square root for a component that is
// not near zero, because the other three are divided by it; `s` is four times that component.
Quaternion QuaternionRotationMatrix(const Matrix& m) {
  const float m00 = m.m[0][0], m11 = m.m[1][1], m22 = m.m[2][2];
  const float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q.w = 0.25f * s;
    q.x = (m.m[1][2] - m.m[2][1]) / s;
    q.y = (m.m[2][0] - m.m[0][2]) / s;
    q.z = (m.m[0][1] - m.m[1][0]) / s;
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q.x = 0.25f * s;
    q.y = (m.m[0][1] + m.m[1][0]) / s;
    q.z = (m.m[0][2] + m.m[2][0]) / s;
    q.w = (m.m[1][2] - m.m[2][1]) / s;
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q.y = 0.25f * s;
    q.x = (m.m[0][1] + m.m[1][0]) / s;
    q.z = (m.m[1][2] + m.m[2][1]) / s;
    q.w = (m.m[2][0] - m.m[0][2]) / s;
  } else {
    // A half turn about z has the diagonal -1, -1, 1 and trace -1, so it lands here: s = 4, z = 1
    // and w = 0.
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q.z = 0.25f * s;
    q.x = (m.m[0][2] + m.m[2][0]) / s;
    q.y = (m.m[1][2] + m.m[2][1]) / s;
    q.w = (m.m[0][1] - m.m[1][0]) / s;
  }
  return q;
}

// Each output may be null. Scale and translation are written before the zero check, so they are
// filled in even when false is returned, while rotation is left alone.
bool MatrixDecompose(Vector3* scale, Quaternion* rotation, Vector3* translation, const Matrix& m) {
  const Vector3 s{Vec3Length(Row(m, 0)), Vec3Length(Row(m, 1)), Vec3Length(Row(m, 2))};
  if (scale != nullptr) *scale = s;
  if (translation != nullptr) *translation = Row(m, 3);
  if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return false;
  Matrix pure = MatrixIdentity();
  const float factors[3] = {s.x, s.y, s.z};
  // Scale comes before rotation in the product, so each factor multiplied a whole row and dividing
  // that row removes it.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) pure.m[r][c] = m.m[r][c] / factors[r];
  if (rotation != nullptr) *rotation = QuaternionRotationMatrix(pure);
  return true;
}

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
  const Vector3 zAxis = Vec3Normalize(Sub(at, eye));
  // `up` must not be parallel to the view direction, or the cross product is zero and no x axis
  // results.
  const Vector3 xAxis = Vec3Normalize(Vec3Cross(up, zAxis));
  const Vector3 yAxis = Vec3Cross(zAxis, xAxis);
  Matrix out = MatrixIdentity();
  const Vector3 axes[3] = {xAxis, yAxis, zAxis};
  for (int c = 0; c < 3; ++c) {
    out.m[0][c] = axes[c].x;
    out.m[1][c] = axes[c].y;
    out.m[2][c] = axes[c].z;
    // Moves the eye to the origin, measured along each camera axis.
    out.m[3][c] = Vec3Dot(Negate(axes[c]), eye);
  }
  return out;
}

Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
  const float yScale = 1.0f / std::tan(fovY / 2.0f);
  const float xScale = yScale / aspect;
  Matrix out;
  out.m[0][0] = xScale;
  out.m[1][1] = yScale;
  // Together with the -zNear * zFar term this maps depth to 0 ... 1 after the division by w, which
  // equals z. With zNear 1 and zFar 3 the terms are 1.5 and -1.5: z = 1 gives 0, and z = 3 gives 3
  // / 3 = 1. The two distances must differ.
  out.m[2][2] = zFar / (zFar - zNear);
  out.m[2][3] = 1.0f;
  out.m[3][2] = -zNear * zFar / (zFar - zNear);
  return out;
}

float Vec3Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 Vec3Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Vec3Length(const Vector3& v) { return std::sqrt(Vec3Dot(v, v)); }

Vector3 Vec3Normalize(const Vector3& v) {
  const float length = Vec3Length(v);
  // A zero vector has no direction; a default Vector3 is returned instead of dividing by zero.
  if (length == 0.0f) return {};
  return {v.x / length, v.y / length, v.z / length};
}

Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m) {
  const Vector4 out = Vec4Transform({v.x, v.y, v.z, 1.0f}, m);
  // w stays 1 for rotations, scalings and translations, so the division matters for projections,
  // where w must not be 0.
  return {out.x / out.w, out.y / out.w, out.z / out.w};
}

Vector4 Vec4Transform(const Vector4& v, const Matrix& m) {
  Vector4 out;
  // Lets the loop address the four named members by column number.
  float* o[4] = {&out.x, &out.y, &out.z, &out.w};
  for (int c = 0; c < 4; ++c) *o[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + v.w * m.m[3][c];
  return out;
}

}  // namespace Myrel::ContentManagement::gfx
