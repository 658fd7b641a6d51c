#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/common/ByteReader.h"
#include "myrel/graphics/gfx/Math.h"

// The chunks of a compiled animation. Every chunk begins with a 4-byte tag; names are 8-bit
// strings as stored, ended by a zero byte.
namespace Myrel::ContentManagement {

// A position value: x, y, z as 16-bit integers, scaled by the sequence's PositionScale.
struct MYREL_CM_API Vector3DShort {
  int16_t x = 0, y = 0, z = 0;
  bool operator==(const Vector3DShort&) const = default;
};

// "AMSK": tag, a uint32 not read, a byte count and the mask bytes (12 + n bytes).
struct MYREL_CM_API AMSK {
  std::vector<uint8_t> bytes;

  static AMSK Read(ByteReader& in);  // after the tag
  bool operator==(const AMSK&) const = default;
};

// "XSEQ": the keys of one bone. After the tag: a uint32 not read, 8 reserved bytes, the bone
// name, 23 bytes holding KeyCount (u16 at 5), PositionScale (f32 at 13) and RotationCount (u16
// at 21), the rotation values (x, y, z, w floats), a u16 count and u8 rotation indices, a u16
// count and the position values, a u16 count and u8 position indices.
struct MYREL_CM_API XSEQ {
  static constexpr size_t kAfterNameSize = 23;

  std::array<uint8_t, 8> reserved = {};
  std::string boneName;
  std::array<uint8_t, kAfterNameSize> afterName = {};
  std::vector<gfx::Quaternion> rotations;
  std::vector<uint8_t> rotationIndices;
  std::vector<Vector3DShort> positions;
  std::vector<uint8_t> positionIndices;

  uint16_t KeyCount() const;
  float PositionScale() const;
  uint16_t RotationCount() const;
  // Sets the fields inside afterName.
  void SetKeyCount(uint16_t count);
  void SetPositionScale(float scale);

  // Key k's rotation: the identity without rotation values; else the value the rotation index
  // table gives for k, or without a table value min(k, count - 1).
  gfx::Quaternion RotationKey(uint32_t k) const;
  // Key k's translation: zero without position values; else the value chosen as for rotations
  // times PositionScale (each product formed in double precision).
  gfx::Vector3 TranslationKey(uint32_t k) const;

  // After the tag. Raises Myrel::FormatError when a field runs past the data, or when an index
  // table in use (its value table is not empty) is shorter than KeyCount or one of its first
  // KeyCount indexes is past its value table.
  static XSEQ Read(ByteReader& in);
  bool operator==(const XSEQ&) const = default;
};

// "AOBJ": an animated object, whose name names the animation set: tag, a uint32 length L of what
// follows it, the name, a reserved uint32, then AMSK and XSEQ chunks up to L.
struct MYREL_CM_API AOBJ {
  std::string name;
  uint32_t reserved = 0;
  std::vector<AMSK> masks;
  std::vector<XSEQ> sequences;

  // `in` holds the L bytes after the length field.
  static AOBJ Read(ByteReader& in);
  bool operator==(const AOBJ&) const = default;
};

// "HLPR": helper data: tag, a uint32 length L, then TMEV and MVEC chunks (tag, uint32 n, n bytes)
// and XALO chunks (tag, a uint32 not read, two uint32 values) up to L.
struct MYREL_CM_API HLPR {
  std::vector<std::vector<uint8_t>> TMEV;
  std::vector<std::vector<uint8_t>> MVEC;
  std::vector<std::array<uint32_t, 2>> XALO;

  // `in` holds the L bytes after the length field.
  static HLPR Read(ByteReader& in);
  bool operator==(const HLPR&) const = default;
};

}  // namespace Myrel::ContentManagement
