#pragma once

#include <cstdint>
#include <string>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/graphics/gfx/Math.h"

// The fixed-size records of a compiled model: helper points and dummies, the three records of a
// bone and materials. Each reads and writes its stored bytes; names are 8-bit strings as stored.
// Matrices follow the row-vector convention (translation in row 3).
namespace Myrel::ContentManagement {

// Helper point: a named position attached to a bone (20 bytes).
struct MYREL_CM_API HPNT {
  static constexpr size_t kSize = 20;

  uint32_t nameCrc = 0;
  float position[3] = {};
  int32_t parentBone = 0;  // -1 for none

  static HPNT Read(ByteReader& in);
  void Write(ByteWriter& out) const;
  // Identity with row 3 = position; setting keeps only row 3.
  gfx::Matrix GetMatrix() const;
  void SetMatrix(const gfx::Matrix& mat);
  bool operator==(const HPNT&) const = default;
};

// Helper dummy: a named transform attached to a bone (56 bytes). The matrix keeps the first
// three columns, row by row; column 3 is always 0, 0, 0, 1.
struct MYREL_CM_API HDMY {
  static constexpr size_t kSize = 56;

  uint32_t nameCrc = 0;
  float matrix[12] = {};   // m[r][c] at 3r + c
  int32_t parentBone = 0;  // -1 for none

  static HDMY Read(ByteReader& in);
  void Write(ByteWriter& out) const;
  gfx::Matrix GetMatrix() const;
  void SetMatrix(const gfx::Matrix& mat);
  bool operator==(const HDMY&) const = default;
};

// A bone's name, parent, child count and offset matrix (60 bytes; the matrix as in HDMY).
struct MYREL_CM_API BONE_SUB_CHUNK_1 {
  static constexpr size_t kSize = 60;

  uint32_t nameCrc = 0;
  int32_t parentIndex = 0;  // -1 for a root
  uint32_t childCount = 0;
  float offsetMatrix[12] = {};  // m[r][c] at 3r + c

  static BONE_SUB_CHUNK_1 Read(ByteReader& in);
  void Write(ByteWriter& out) const;
  gfx::Matrix GetMatrix() const;
  void SetMatrix(const gfx::Matrix& mat);
  bool operator==(const BONE_SUB_CHUNK_1&) const = default;
};

// A bone's transform relative to its parent as scale, rotation and translation (48 bytes).
struct MYREL_CM_API BONE_SUB_CHUNK_2 {
  static constexpr size_t kSize = 48;

  // x, y, z of the rotation quaternion, then its w negated, as stored.
  float rotation[4] = {};
  float translation[3] = {};
  uint8_t opaqueA[4] = {};
  float scale[3] = {};
  uint8_t opaqueB[4] = {};

  static BONE_SUB_CHUNK_2 Read(ByteReader& in);
  void Write(ByteWriter& out) const;
  // scale * rotation * translation.
  gfx::Matrix GetMatrix() const;
  // Decomposes into scale, rotation and translation. A matrix with a zero scale has no rotation
  // to recover; the identity rotation is stored then.
  void SetMatrix(const gfx::Matrix& mat);
  bool operator==(const BONE_SUB_CHUNK_2&) const = default;
};

// A full 4x4 matrix stored column by column (64 bytes).
struct MYREL_CM_API BONE_SUB_CHUNK_3 {
  static constexpr size_t kSize = 64;

  float offsetMatrixT[16] = {};  // m[r][c] at 4c + r

  static BONE_SUB_CHUNK_3 Read(ByteReader& in);
  void Write(ByteWriter& out) const;
  gfx::Matrix GetMatrix() const;
  void SetMatrix(const gfx::Matrix& mat);
  bool operator==(const BONE_SUB_CHUNK_3&) const = default;
};

// Material: ID, name and 33 bytes of fields. Texture IDs are IDs of texture entries, 0 for none.
struct MYREL_CM_API MTRL {
  uint32_t ID = 0;
  std::string name;  // 8-bit, as stored
  uint32_t Padding = 0;
  uint32_t BASE_Texture_ID = 0;
  uint32_t BUMPMAP_Texture_ID = 0;
  uint32_t REFLECT_Texture_ID = 0;
  uint32_t Unknown1 = 0;
  uint32_t Max_Texture_Layers = 0;
  uint32_t Glow_Strength = 0;
  uint8_t Cloth_Enable = 0;
  uint8_t Alpha_Enabled = 0;
  uint8_t Unknown3 = 0;
  uint16_t Unknown4 = 0;

  // The smallest stored material: ID, an empty name and the fields.
  static constexpr size_t kMinimumSize = 4 + 1 + 33;

  static MTRL Read(ByteReader& in);
  void Write(ByteWriter& out) const;
  bool operator==(const MTRL&) const = default;
};

}  // namespace Myrel::ContentManagement
