#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/models/CLTH.h"
#include "myrel/models/Vertex.h"
#include "myrel/models/VertexFormat.h"

namespace Myrel::ContentManagement {

// A group of triangles drawn from the sub-mesh's indices (15 bytes).
struct MYREL_CM_API SUBM_SUB_CHUNK_1 {
  static constexpr size_t kSize = 15;
  static constexpr uint16_t kTriangleStrip = 1;  // any other type is a triangle list

  uint32_t primitiveCount = 0;
  uint32_t startIndex = 0;
  uint16_t primitiveType = 0;
  std::array<uint8_t, 5> opaqueE = {};

  bool IsStrip() const { return primitiveType == kTriangleStrip; }
  bool operator==(const SUBM_SUB_CHUNK_1&) const = default;
};

// A skinned group: a plain group, the most bone weights one vertex uses, and the bone palette
// that maps the vertices' bone references to the model's bones (19 bytes and the palette).
struct MYREL_CM_API SUBM_SUB_CHUNK_2 : SUBM_SUB_CHUNK_1 {
  static constexpr size_t kHeadSize = 19;

  uint16_t maxInfluences = 0;
  uint8_t opaqueF = 0;
  std::vector<uint8_t> palette;  // model bone indices; at most 255

  bool operator==(const SUBM_SUB_CHUNK_2&) const = default;
};

// A sub-mesh: one material's vertices and triangles. The vertex bytes and indices hold
// max(DestroyableMeshLevel, 1) copies; the first is the one drawn and decoded.
struct MYREL_CM_API SUBM {
  static constexpr size_t kHeadSize = 60;
  static constexpr size_t kTailSize = 40;

  uint32_t MaterialID = 0;
  uint32_t DestroyableMeshLevel = 0;  // number of copies of the geometry; 0 means one
  std::array<uint8_t, 20> opaqueFloats = {};
  uint32_t vertexCount = 0;
  uint32_t faceCount = 0;
  uint32_t indexCount = 0;
  uint32_t vertexFormat = 0;
  uint32_t opaqueC = 0;
  uint32_t opaqueD = 0;
  std::vector<SUBM_SUB_CHUNK_1> plainGroups;
  std::vector<SUBM_SUB_CHUNK_2> skinnedGroups;
  float positionScale[4] = {};
  float positionOffset[4] = {};
  uint32_t vertexStride = 0;
  std::array<uint8_t, 4> opaqueG = {};
  std::vector<uint8_t> vertexData;
  std::vector<uint16_t> indices;
  std::vector<CLTH> cloth;

  uint32_t Copies() const { return DestroyableMeshLevel == 0 ? 1 : DestroyableMeshLevel; }
  // Bytes of the vertex and index sections that the head's counts call for.
  uint64_t VertexDataSize() const;
  uint64_t IndexDataSize() const;

  // The decoded vertices of the first copy. Raises Myrel::Error with "Sorry, just had an aneurysm:
  // Unknown vertex format." for a (vertexStride, vertexFormat) pair that is no vertex format,
  // before anything is written. `vertices` has room for vertexCount records.
  void GetVertices(Vertex* vertices) const;
  std::vector<Vertex> GetVertices() const;
  // The bone data of each vertex, `remapped` 0. Only the formats with bone data have it; the
  // others raise the same error as GetVertices.
  void GetVertexBones(VertexBones* bones) const;
  std::vector<VertexBones> GetVertexBones() const;
  // The triangles of every plain group, then of every skinned group, three vertex indices each,
  // wound the other way round from the stored order. `faces` has room for faceCount triangles;
  // slots no group fills are left alone. When `bones` (vertexCount records from GetVertexBones)
  // is given, the bone references of each vertex a skinned group uses are turned into model bone
  // indices through the first such group's palette.
  //
  // Raises Myrel::Error, naming the sub-mesh, when a group reads past the indices, a triangle
  // would go past faceCount, an index is at or past vertexCount, or a weighted bone reference
  // points past its palette. A bone slot of weight 0 past the palette is empty and kept as stored.
  void GetFaces(uint16_t* faces, VertexBones* bones) const;
  // The same, returning exactly the triangles the groups make (at most faceCount).
  std::vector<uint16_t> GetFaces(std::vector<VertexBones>* bones = nullptr) const;

  bool operator==(const SUBM&) const = default;

 private:
  std::string Describe() const;
  // The vertex format, after checking that it exists (and carries bone data when asked) and that
  // the vertex bytes hold vertexCount vertices.
  const VertexFormat& RequireFormat(bool withBones) const;
  // Appends at most `room` triangles (room <= faceCount) and returns how many were appended.
  uint64_t AppendFaces(uint16_t* faces, uint64_t room, VertexBones* bones) const;
  // The most triangles the groups can make over the stored indices.
  uint64_t MostFacesPossible() const;
};

}  // namespace Myrel::ContentManagement
