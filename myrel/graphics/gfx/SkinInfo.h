#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/Math.h"
#include "myrel/graphics/gfx/Mesh.h"

namespace Myrel::ContentManagement::gfx {

// The skin of a mesh: for each bone slot a name, an offset matrix (from the mesh's space into the
// bone's, in the bind pose) and the vertices it moves with their weights.
class MYREL_CM_API SkinInfo {
 public:
  // A skin of `bones` empty slots over a mesh of `vertices` vertices of format `fvf`.
  SkinInfo(uint32_t vertices, uint32_t fvf, uint32_t bones);

  uint32_t GetNumBones() const { return static_cast<uint32_t>(m_Bones.size()); }
  uint32_t GetNumVertices() const { return m_VertexCount; }
  uint32_t GetFVF() const { return m_FVF; }

  // Each raises std::out_of_range for a slot past the last.
  void SetBoneName(uint32_t bone, std::string name);
  const std::string& GetBoneName(uint32_t bone) const;
  void SetBoneOffsetMatrix(uint32_t bone, const Matrix& offset);
  const Matrix& GetBoneOffsetMatrix(uint32_t bone) const;
  // Replaces the bone's influences; std::out_of_range for a vertex past the mesh's.
  void SetBoneInfluence(uint32_t bone, std::vector<uint32_t> vertices, std::vector<float> weights);
  uint32_t GetNumBoneInfluences(uint32_t bone) const;
  const std::vector<uint32_t>& BoneVertices(uint32_t bone) const;
  const std::vector<float>& BoneWeights(uint32_t bone) const;
  // The most bones that influence one vertex, and one face (the bones of its three vertices).
  uint32_t GetMaxVertexInfluences() const;
  uint32_t GetMaxFaceInfluences(const std::vector<uint16_t>& indices) const;

  // Skins `source` into `destination` (both of GetNumVertices vertices): each vertex becomes the
  // weighted sum of its position and normal transformed by `boneTransforms` (one per slot, the
  // offset matrix already applied); texture coordinates are copied, and a vertex no bone
  // influences keeps its source values.
  void UpdateSkinnedMesh(const std::vector<Matrix>& boneTransforms, const Mesh& source, Mesh& destination) const;

 private:
  struct Bone {
    std::string name;
    Matrix offset;
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
  };
  const Bone& At(uint32_t bone) const;
  Bone& At(uint32_t bone);

  uint32_t m_VertexCount;
  uint32_t m_FVF;
  std::vector<Bone> m_Bones;
};

}  // namespace Myrel::ContentManagement::gfx
