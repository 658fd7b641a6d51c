/*
 * Stores per-bone vertex lists and weights and uses them to deform a mesh on the CPU.
 * SetBoneInfluence is where influences enter, and it checks them, so the counting methods and
 * UpdateSkinnedMesh can index by the stored vertex numbers without checking again. Access by bone
 * number goes through At, which holds the range check. Skinning reads one matrix per slot from its
 * caller and doesn't consult the stored names or offset matrices.
 */
#include "myrel/graphics/gfx/SkinInfo.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {

SkinInfo::SkinInfo(uint32_t vertices, uint32_t fvf, uint32_t bones)
    : m_VertexCount(vertices), m_FVF(fvf), m_Bones(bones) {}

const SkinInfo::Bone& SkinInfo::At(uint32_t bone) const {
  if (bone >= m_Bones.size()) {
    throw std::out_of_range("skin bone " + std::to_string(bone) + " of " + std::to_string(m_Bones.size()));
  }
  return m_Bones[bone];
}

// Forwards to the const overload so the range check exists once. Casting const away is valid
// because this overload is only chosen on a non-const object.
SkinInfo::Bone& SkinInfo::At(uint32_t bone) { return const_cast<Bone&>(std::as_const(*this).At(bone)); }

void SkinInfo::SetBoneName(uint32_t bone, std::string name) { At(bone).name = std::move(name); }
const std::string& SkinInfo::GetBoneName(uint32_t bone) const { return At(bone).name; }
void SkinInfo::SetBoneOffsetMatrix(uint32_t bone, const Matrix& offset) { At(bone).offset = offset; }
const Matrix& SkinInfo::GetBoneOffsetMatrix(uint32_t bone) const { return At(bone).offset; }

// All checks run before either vector is replaced, so a call that throws leaves the slot's earlier
// influences in place.
void SkinInfo::SetBoneInfluence(uint32_t bone, std::vector<uint32_t> vertices, std::vector<float> weights) {
  Bone& b = At(bone);
  // UpdateSkinnedMesh walks both lists with one index, so their lengths must match.
  if (vertices.size() != weights.size()) throw Error("skin bone influences: vertex and weight counts differ");
  for (uint32_t v : vertices) {
    if (v >= m_VertexCount) {
      throw std::out_of_range("skin influence on vertex " + std::to_string(v) + " of " + std::to_string(m_VertexCount));
    }
  }
  b.vertices = std::move(vertices);
  b.weights = std::move(weights);
}

uint32_t SkinInfo::GetNumBoneInfluences(uint32_t bone) const { return static_cast<uint32_t>(At(bone).vertices.size()); }
const std::vector<uint32_t>& SkinInfo::BoneVertices(uint32_t bone) const { return At(bone).vertices; }
const std::vector<float>& SkinInfo::BoneWeights(uint32_t bone) const { return At(bone).weights; }

uint32_t SkinInfo::GetMaxVertexInfluences() const {
  std::vector<uint32_t> counts(m_VertexCount);
  for (const Bone& b : m_Bones) {
    for (uint32_t v : b.vertices) ++counts[v];
  }
  // With no vertices, max_element would return end(), which must not be dereferenced.
  return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
}

uint32_t SkinInfo::GetMaxFaceInfluences(const std::vector<uint16_t>& indices) const {
  std::vector<std::vector<uint32_t>> bonesOf(m_VertexCount);
  for (uint32_t slot = 0; slot < m_Bones.size(); ++slot) {
    for (uint32_t v : m_Bones[slot].vertices) bonesOf[v].push_back(slot);
  }
  size_t most = 0;
  // Testing f + 2 ignores an incomplete last triangle: 7 indices give faces at 0 and 3 only. It
  // also avoids the unsigned wraparound that size() - 2 would give on an empty list.
  for (size_t f = 0; f + 2 < indices.size(); f += 3) {
    // A set, because a bone shared by several corners counts once for the face.
    std::set<uint32_t> bones;
    for (size_t k = 0; k < 3; ++k) {
      if (indices[f + k] < m_VertexCount) bones.insert(bonesOf[indices[f + k]].begin(), bonesOf[indices[f + k]].end());
    }
    most = std::max(most, bones.size());
  }
  return static_cast<uint32_t>(most);
}

void SkinInfo::UpdateSkinnedMesh(const std::vector<Matrix>& boneTransforms, const Mesh& source,
                                 Mesh& destination) const {
  // Extra matrices are accepted and ignored.
  if (boneTransforms.size() < m_Bones.size()) throw Error("skinning: fewer bone matrices than skin bones");
  if (source.GetNumVertices() != m_VertexCount || destination.GetNumVertices() != m_VertexCount) {
    throw Error("skinning: the meshes do not have the skin's vertex count");
  }
  const auto& in = source.Vertices();
  auto& out = destination.Vertices();
  std::vector<bool> moved(m_VertexCount, false);
  // Positions and normals start at zero because the loop below adds to them. This happens before
  // the source positions are read, so source and destination must be different meshes.
  for (uint32_t v = 0; v < m_VertexCount; ++v) out[v] = MeshVertex{{}, {}, in[v].u, in[v].v};
  for (size_t slot = 0; slot < m_Bones.size(); ++slot) {
    const Matrix& m = boneTransforms[slot];
    const Bone& bone = m_Bones[slot];
    for (size_t i = 0; i < bone.vertices.size(); ++i) {
      const uint32_t v = bone.vertices[i];
      const float w = bone.weights[i];
      // The fourth component is 1 for positions, so translation applies, and 0 for normals, so it
      // doesn't.
      const Vector4 p = Vec4Transform({in[v].position.x, in[v].position.y, in[v].position.z, 1}, m);
      const Vector4 n = Vec4Transform({in[v].normal.x, in[v].normal.y, in[v].normal.z, 0}, m);
      out[v].position.x += w * p.x;
      out[v].position.y += w * p.y;
      out[v].position.z += w * p.z;
      out[v].normal.x += w * n.x;
      out[v].normal.y += w * n.y;
      out[v].normal.z += w * n.z;
      moved[v] = true;
    }
  }
  for (uint32_t v = 0; v < m_VertexCount; ++v) {
    // The flag depends on being listed by a bone, not on the weight; without this copy, unlisted
    // vertices would stay at the origin.
    if (!moved[v]) out[v] = in[v];
  }
}

}  // namespace Myrel::ContentManagement::gfx
