#pragma once

#include <cstdint>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement {

// A decoded vertex: position, normal and one texture coordinate pair (the layout of the flexible
// vertex format 0x112, 32 bytes).
struct MYREL_CM_API Vertex {
  float position[3] = {};
  float normal[3] = {};
  float texCoord[2] = {};
  bool operator==(const Vertex&) const = default;
};
static_assert(sizeof(Vertex) == 32);

// The bone data of one vertex. In a skinned group a stored reference r names palette entry r / 3;
// once `remapped` is 1 the references hold the model's bone indices. A weight is byte / 255, and
// 0 marks an empty slot.
struct MYREL_CM_API VertexBones {
  uint8_t boneRefs[4] = {};
  uint8_t weights[4] = {};
  uint8_t remapped = 0;
  bool operator==(const VertexBones&) const = default;
};
static_assert(sizeof(VertexBones) == 9);

}  // namespace Myrel::ContentManagement
