#pragma once

#include <array>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/Math.h"

// Between this layer's convention (left-handed axes, row vectors: p' = p * M, translation in row 3)
// and glTF's (right-handed axes, column vectors: p' = M * p, matrices stored column by column).
// The axes are mirrored through the z = 0 plane: z is negated. A matrix M becomes S * M^T * S
// with S = diag(1, 1, -1, 1); stored column by column that is M's own 16 values row by row, each
// of the six in row 2 or column 2 (but not both) negated. Every conversion here is its own
// inverse, so the same functions serve the writer and the reader. Mirroring turns clockwise
// triangles counter-clockwise in view, so the front faces keep facing out when the winding of
// each triangle is also reversed.
namespace Myrel::ContentManagement::gfx {

// The 16 values of a glTF "matrix" for `m` (and back).
MYREL_CM_API std::array<float, 16> GltfMatrixFrom(const Matrix& m);
MYREL_CM_API Matrix MatrixFromGltf(const std::array<float, 16>& values);
// A point or direction: z negated.
MYREL_CM_API Vector3 GltfMirror(const Vector3& v);
// A rotation: the axis of the mirrored rotation is (-x, -y, z), its angle unchanged.
MYREL_CM_API Quaternion GltfMirror(const Quaternion& q);

}  // namespace Myrel::ContentManagement::gfx
