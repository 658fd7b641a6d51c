#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement {

// Where the parts of one vertex lie in one of the nine stored layouts, selected by the pair
// (vertexStride, vertexFormat) of a sub-mesh. Offsets are within the vertex; bytes not named here
// are carried unchanged and play no part in decoding.
struct MYREL_CM_API VertexFormat {
  std::string_view name;  // "Vertex_<stride>_<code>"
  uint32_t stride;
  uint32_t code;
  bool floatPosition;  // three floats, else one PackedXYZ
  uint32_t positionOffset;
  bool hasBones;  // four uint8 bone references, then four uint8 weights
  uint32_t bonesOffset;
  bool floatNormal;  // three floats, else one PackedXYZ
  uint32_t normalOffset;
  bool floatTexCoord;  // two floats, else two s11e4 (u, v)
  uint32_t texCoordOffset;

  // None for a pair that is not a vertex format.
  static const VertexFormat* Find(uint32_t stride, uint32_t code);
  static std::span<const VertexFormat> All();
};

}  // namespace Myrel::ContentManagement
