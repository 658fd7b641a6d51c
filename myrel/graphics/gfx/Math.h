#pragma once

#include <optional>

#include "myrel/codecs/ContentManagementExport.h"

// Vector, quaternion and matrix math in the conventions the game's data uses: 4x4 single-precision
// matrices m[row][column] applied to row vectors (v' = v * M), translation in row 3, a child's
// matrix multiplied on the left of its parent's (child * parent), left-handed coordinates.
namespace Myrel::ContentManagement::gfx {

struct MYREL_CM_API Vector3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vector3&) const = default;
};

struct MYREL_CM_API Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  bool operator==(const Vector4&) const = default;
};

struct MYREL_CM_API Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  bool operator==(const Quaternion&) const = default;
};

struct MYREL_CM_API Matrix {
  float m[4][4] = {};
  bool operator==(const Matrix&) const = default;
};

MYREL_CM_API Matrix MatrixIdentity();
// a * b: the transform of `a` followed by that of `b`.
MYREL_CM_API Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
MYREL_CM_API Matrix MatrixTranspose(const Matrix& a);
MYREL_CM_API float MatrixDeterminant(const Matrix& a);
// None when the matrix is singular; `determinant` receives the determinant either way.
MYREL_CM_API std::optional<Matrix> MatrixInverse(const Matrix& a, float* determinant = nullptr);

MYREL_CM_API Matrix MatrixTranslation(float x, float y, float z);
MYREL_CM_API Matrix MatrixScaling(float x, float y, float z);
// Rotation about the z axis by `angle` radians, clockwise when looking down the axis at the origin.
MYREL_CM_API Matrix MatrixRotationZ(float angle);
// The rotation of a unit quaternion; the quaternion is not normalised first.
MYREL_CM_API Matrix MatrixRotationQuaternion(const Quaternion& q);

// Scaling about `scalingCenter` along the axes rotated by `scalingRotation`, then rotation about
// `rotationCenter`, then translation:
//   Msc^-1 * Msr^-1 * Ms * Msr * Msc * Mrc^-1 * Mr * Mrc * Mt
// Every argument may be null, meaning no centre (the origin), no scaling rotation, no scaling, no
// rotation or no translation.
MYREL_CM_API Matrix MatrixTransformation(const Vector3* scalingCenter, const Quaternion* scalingRotation,
                                         const Vector3* scaling, const Vector3* rotationCenter,
                                         const Quaternion* rotation, const Vector3* translation);

// Splits a matrix made as scale * rotation * translation back into its parts: translation from
// row 3, the scale from the lengths of rows 0 to 2, the rotation from the rows divided by them.
// Fails (returns false) when a scale is zero, leaving `rotation` unset.
MYREL_CM_API bool MatrixDecompose(Vector3* scale, Quaternion* rotation, Vector3* translation, const Matrix& m);

// The unit quaternion of the rotation part of `m` (rows 0 to 2 must be orthonormal).
MYREL_CM_API Quaternion QuaternionRotationMatrix(const Matrix& m);
// Spherical linear interpolation from `a` (t = 0) to `b` (t = 1) along the shorter arc; nearly
// parallel quaternions are interpolated linearly.
MYREL_CM_API Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t);

// View matrix of an eye at `eye` looking at `at` with `up` pointing upwards.
MYREL_CM_API Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
// Projection of a vertical field of view `fovY` radians, `aspect` = width / height, mapping depth
// zNear..zFar to 0..1.
MYREL_CM_API Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

MYREL_CM_API float Vec3Dot(const Vector3& a, const Vector3& b);
MYREL_CM_API Vector3 Vec3Cross(const Vector3& a, const Vector3& b);
MYREL_CM_API float Vec3Length(const Vector3& v);
// The zero vector stays zero.
MYREL_CM_API Vector3 Vec3Normalize(const Vector3& v);
// (x, y, z, 1) * m, divided by the resulting w.
MYREL_CM_API Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);
// v * m.
MYREL_CM_API Vector4 Vec4Transform(const Vector4& v, const Matrix& m);

}  // namespace Myrel::ContentManagement::gfx
