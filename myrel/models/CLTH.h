#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"

namespace Myrel::ContentManagement {

struct MYREL_CM_API CLTH_Tri {
  uint16_t indices[3] = {};
  bool operator==(const CLTH_Tri&) const = default;
};

struct MYREL_CM_API CLTH_TexCoord {
  float u = 0, v = 0;
  bool operator==(const CLTH_TexCoord&) const = default;
};

struct MYREL_CM_API VGRP_Vertex {
  std::array<uint8_t, 8> bytes = {};
  bool operator==(const VGRP_Vertex&) const = default;
};

struct MYREL_CM_API VGRPSub {
  uint32_t unknown = 0;
  std::vector<VGRP_Vertex> vertices;
  bool operator==(const VGRPSub&) const = default;
};

struct MYREL_CM_API VGRP {
  std::vector<VGRPSub> groups;
  bool operator==(const VGRP&) const = default;
};

// A cloth record of a sub-mesh: a 12-byte head and a payload that is carried unchanged. The
// payload's arrays are held apart so that each keeps its own count; the arrays whose elements are
// not interpreted hold raw bytes.
struct MYREL_CM_API CLTH {
  static constexpr size_t kHeadSize = 12;

  uint32_t opaqueH = 0;
  uint32_t opaqueI = 0;
  // The payload's length as read; recomputed from the fields when writing.
  uint32_t payloadSize = 0;

  uint32_t unknown0 = 0;
  std::vector<uint8_t> bytes1;  // C1
  std::array<uint32_t, 3> unknown1 = {};
  std::vector<std::array<uint8_t, 12>> elements2a;  // C2
  std::vector<std::array<uint8_t, 4>> elements2b;   // C2 as well
  std::array<uint8_t, 19> unknown2 = {};
  std::vector<CLTH_Tri> triangles;  // C3
  uint32_t unknown3 = 0;
  std::vector<std::array<uint8_t, 4>> elements4;   // C4
  std::vector<std::array<uint8_t, 12>> elements5;  // C5
  std::vector<CLTH_TexCoord> texCoords;            // C6
  std::vector<std::array<uint8_t, 4>> elements7;   // C7
  std::vector<std::array<uint8_t, 4>> elements8;   // C8
  uint32_t unknown9a = 0;
  uint32_t unknown9b = 0;
  uint8_t unknown9c = 0;
  std::array<VGRP, 2> vertexGroups;
  // Bytes of the payload behind the last vertex group list, kept so that nothing is lost.
  std::vector<uint8_t> trailingBytes;

  // Parses the payload from `in` up to its end.
  void ReadPayload(ByteReader& in);
  // The payload's bytes; raises Myrel::Error when the C2 arrays disagree in length.
  std::vector<uint8_t> SerializePayload() const;

  bool operator==(const CLTH&) const = default;
};

}  // namespace Myrel::ContentManagement
