#pragma once

#include <cstdint>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/Math.h"

namespace Myrel::ContentManagement::gfx {

// One vertex of the position, normal and texture coordinate layout (flexible vertex format 0x112,
// 32 bytes).
struct MYREL_CM_API MeshVertex {
  Vector3 position;
  Vector3 normal;
  float u = 0, v = 0;
  bool operator==(const MeshVertex&) const = default;
};
static_assert(sizeof(MeshVertex) == 32);

// A triangle mesh in CPU memory: vertices of format 0x112 and three 16-bit indices per face.
class MYREL_CM_API Mesh {
 public:
  static constexpr uint32_t kFVF = 0x112;
  // Managed memory, 16-bit indices: the only options this layer offers.
  static constexpr uint32_t kOptions = 0x220;

  Mesh() = default;
  // A mesh of `faces` zero-filled triangles over `vertices` zero-filled vertices.
  Mesh(uint32_t faces, uint32_t vertices);

  uint32_t GetFVF() const { return kFVF; }
  uint32_t GetNumFaces() const { return static_cast<uint32_t>(m_Indices.size() / 3); }
  uint32_t GetNumVertices() const { return static_cast<uint32_t>(m_Vertices.size()); }

  // The vertex and index buffers; their sizes are fixed at creation.
  std::vector<MeshVertex>& Vertices() { return m_Vertices; }
  const std::vector<MeshVertex>& Vertices() const { return m_Vertices; }
  std::vector<uint16_t>& Indices() { return m_Indices; }
  const std::vector<uint16_t>& Indices() const { return m_Indices; }

  bool operator==(const Mesh&) const = default;

 private:
  std::vector<MeshVertex> m_Vertices;
  std::vector<uint16_t> m_Indices;
};

}  // namespace Myrel::ContentManagement::gfx
