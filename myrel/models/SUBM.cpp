/*
 * Turns a sub-mesh's raw vertex bytes and index groups into plain vertices, bone records and
 * triangles. Vertices are read stride by stride at the offsets of the matching vertex format.
 * Faces are built group by group, and skinned groups also rewrite the caller's bone records in
 * place, so GetVertexBones has to fill those records before GetFaces receives them. The sub-mesh
 * itself is not changed; results go to the caller's buffers or to returned vectors.
 */
#include "myrel/models/SUBM.h"

#include <algorithm>
#include <cstring>

#include "myrel/common/Error.h"
#include "myrel/models/PackedXYZ.h"
#include "myrel/models/VertexFormat.h"
#include "myrel/models/s11e4.h"

namespace Myrel::ContentManagement {

namespace {

constexpr const char* kUnknownFormat = "Sorry, just had an aneurysm: Unknown vertex format.";

// Copies the bytes because p may have any alignment inside the vertex data, where reading through
// a cast pointer would be undefined.
template <typename T>
T Load(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

// Reads twelve bytes when the field holds floats, and four when it is one packed word.
void DecodeThree(const uint8_t* p, bool floats, float (&out)[3]) {
  if (floats) {
    for (int i = 0; i < 3; ++i) out[i] = Load<float>(p + 4 * i);
    return;
  }
  const PackedXYZ packed(Load<uint32_t>(p));
  out[0] = packed.GetX();
  out[1] = packed.GetY();
  out[2] = packed.GetZ();
}

void DecodeTexCoord(const uint8_t* p, bool floats, float (&out)[2]) {
  for (int i = 0; i < 2; ++i) {
    out[i] = floats ? Load<float>(p + 4 * i) : static_cast<float>(s11e4(Load<uint16_t>(p + 2 * i)));
  }
}

// The triangle a strip appends at absolute position i, from the parity of i and of the strip's
// start, so that every triangle comes out with the winding reversed.
std::array<uint16_t, 3> StripTriangle(uint64_t i, uint32_t start, uint16_t a, uint16_t b, uint16_t c) {
  const bool evenPosition = i % 2 == 0;
  const bool evenStart = start % 2 == 0;
  // Equal parities mean an even number of steps from the strip's start, and there the order is
  // turned round (cba or acb). The other steps keep the cyclic order (abc or bca), because a
  // strip's winding already flips at each step. The parity of the start alone only changes which
  // corner comes first.
  if (evenPosition) return evenStart ? std::array<uint16_t, 3>{c, b, a} : std::array<uint16_t, 3>{a, b, c};
  return evenStart ? std::array<uint16_t, 3>{b, c, a} : std::array<uint16_t, 3>{a, c, b};
}

}  // namespace

// The 64-bit first factor widens the whole product: 200,000,000 vertices of 32 bytes already
// exceed 32 bits.
uint64_t SUBM::VertexDataSize() const { return uint64_t{vertexStride} * vertexCount * Copies(); }
uint64_t SUBM::IndexDataSize() const { return uint64_t{2} * indexCount * Copies(); }

std::string SUBM::Describe() const {
  return "sub-mesh of material " + std::to_string(MaterialID) + " (" + std::to_string(vertexCount) + " vertices, " +
         std::to_string(faceCount) + " faces, " + std::to_string(indices.size()) + " indices)";
}

const VertexFormat& SUBM::RequireFormat(bool withBones) const {
  const VertexFormat* format = VertexFormat::Find(vertexStride, vertexFormat);
  if (format == nullptr || (withBones && !format->hasBones)) throw Error(kUnknownFormat);
  // Only one copy's worth of bytes is required, since decoding never goes past the first copy.
  if (vertexData.size() < uint64_t{vertexStride} * vertexCount) {
    throw Error(Describe() + ": " + std::to_string(vertexData.size()) + " vertex bytes hold fewer than " +
                std::to_string(vertexCount) + " vertices of " + std::to_string(vertexStride) + " bytes");
  }
  return *format;
}

void SUBM::GetVertices(Vertex* vertices) const {
  const VertexFormat& format = RequireFormat(false);
  for (uint32_t v = 0; v < vertexCount; ++v) {
    const uint8_t* p = vertexData.data() + uint64_t{v} * vertexStride;
    Vertex& out = vertices[v];
    DecodeThree(p + format.positionOffset, format.floatPosition, out.position);
    // Applies to float and packed positions alike: a stored 0.5 with scale 4 and offset 1 becomes
    // 3.
    for (int i = 0; i < 3; ++i) out.position[i] = out.position[i] * positionScale[i] + positionOffset[i];
    DecodeThree(p + format.normalOffset, format.floatNormal, out.normal);
    DecodeTexCoord(p + format.texCoordOffset, format.floatTexCoord, out.texCoord);
  }
}

std::vector<Vertex> SUBM::GetVertices() const {
  // Checked before allocating, so a vertexCount with too few bytes behind it throws here instead
  // of sizing the vector.
  RequireFormat(false);
  std::vector<Vertex> out(vertexCount);
  GetVertices(out.data());
  return out;
}

void SUBM::GetVertexBones(VertexBones* bones) const {
  const VertexFormat& format = RequireFormat(true);
  for (uint32_t v = 0; v < vertexCount; ++v) {
    const uint8_t* p = vertexData.data() + uint64_t{v} * vertexStride + format.bonesOffset;
    VertexBones& out = bones[v];
    std::memcpy(out.boneRefs, p, 4);
    std::memcpy(out.weights, p + 4, 4);
    // Marks the references as still being palette references, which is what lets AppendFaces
    // translate them.
    out.remapped = 0;
  }
}

std::vector<VertexBones> SUBM::GetVertexBones() const {
  RequireFormat(true);
  std::vector<VertexBones> out(vertexCount);
  GetVertexBones(out.data());
  return out;
}

void SUBM::GetFaces(uint16_t* faces, VertexBones* bones) const { AppendFaces(faces, faceCount, bones); }

uint64_t SUBM::MostFacesPossible() const {
  uint64_t most = 0;
  // A list needs three indices per triangle and a strip of n needs n + 2, so this cap never cuts a
  // group that passes the range check. A group claiming 4,000,000,000 triangles over 300 indices
  // counts as 300.
  for (const auto& g : plainGroups) most += std::min<uint64_t>(g.primitiveCount, indices.size());
  for (const auto& g : skinnedGroups) most += std::min<uint64_t>(g.primitiveCount, indices.size());
  return most;
}

// Checks as it goes, so when it throws, earlier triangles and remapped bones have already been
// written to the caller's buffers.
uint64_t SUBM::AppendFaces(uint16_t* faces, uint64_t room, VertexBones* bones) const {
  uint64_t appended = 0;

  const auto checkRange = [&](const char* kind, size_t group, uint64_t end) {
    if (end > indices.size()) {
      throw Error(Describe() + ": " + kind + " group " + std::to_string(group) + " reads indices up to " +
                  std::to_string(end) + ", past the " + std::to_string(indices.size()) + " stored");
    }
  };
  const auto remap = [&](const SUBM_SUB_CHUNK_2& group, size_t groupIndex, uint16_t vertex) {
    VertexBones& vb = bones[vertex];
    // A vertex is shared by several triangles, but its references may be translated only once:
    // afterwards they are bone indices, and a second pass would read them as palette references.
    if (vb.remapped != 0) return;
    for (int k = 0; k < 4; ++k) {
      // References advance in steps of three per palette entry, so 6 selects position 2.
      const size_t position = vb.boneRefs[k] / 3;
      if (position < group.palette.size()) {
        vb.boneRefs[k] = group.palette[position];
      } else if (vb.weights[k] != 0) {
        throw Error(Describe() + ": vertex " + std::to_string(vertex) + " refers to palette position " +
                    std::to_string(position) + " of skinned group " + std::to_string(groupIndex) + ", whose palette " +
                    "holds " + std::to_string(group.palette.size()) + " bones");
      }
    }
    vb.remapped = 1;
  };
  const auto append = [&](std::array<uint16_t, 3> tri, const SUBM_SUB_CHUNK_2* skinned, size_t groupIndex) {
    if (appended >= room) {
      throw Error(Describe() + ": the groups make more triangles than the " + std::to_string(faceCount) +
                  " faces stored");
    }
    // Has to precede remap, which uses the vertex number to index the bone records.
    for (uint16_t vertex : tri) {
      if (vertex >= vertexCount) {
        throw Error(Describe() + ": a triangle refers to vertex " + std::to_string(vertex) + ", past the " +
                    std::to_string(vertexCount) + " vertices");
      }
    }
    std::memcpy(faces + 3 * appended, tri.data(), sizeof tri);
    ++appended;
    if (skinned != nullptr && bones != nullptr) {
      for (uint16_t vertex : tri) remap(*skinned, groupIndex, vertex);
    }
  };
  const auto appendGroup = [&](const SUBM_SUB_CHUNK_1& group, const SUBM_SUB_CHUNK_2* skinned, size_t groupIndex) {
    const uint64_t start = group.startIndex;
    if (group.IsStrip()) {
      // An empty strip reads nothing, yet the check below would still demand two indices of it.
      if (group.primitiveCount == 0) return;
      const uint64_t end = start + group.primitiveCount;
      // Each triangle reads two indices beyond its own position: four triangles from index 10 read
      // 10 to 15, so the end is 16.
      checkRange(skinned ? "skinned" : "plain", groupIndex, end + 2);
      for (uint64_t i = start; i < end; ++i) {
        const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // Triangles with a repeated corner have no area and are dropped, but i still advances, so
        // the parity of later triangles holds.
        if (a == b || b == c || a == c) continue;
        append(StripTriangle(i, group.startIndex, a, b, c), skinned, groupIndex);
      }
    } else {
      // Computed in 64 bits, since three times a 32-bit count can overflow and slip under the
      // range check.
      const uint64_t end = start + uint64_t{3} * group.primitiveCount;
      checkRange(skinned ? "skinned" : "plain", groupIndex, end);
      for (uint64_t i = start; i < end; i += 3) {
        append({indices[i + 2], indices[i + 1], indices[i]}, skinned, groupIndex);
      }
    }
  };

  for (size_t g = 0; g < plainGroups.size(); ++g) appendGroup(plainGroups[g], nullptr, g);
  for (size_t g = 0; g < skinnedGroups.size(); ++g) appendGroup(skinnedGroups[g], &skinnedGroups[g], g);
  return appended;
}

std::vector<uint16_t> SUBM::GetFaces(std::vector<VertexBones>* bones) const {
  // Remapping indexes this vector with any vertex below vertexCount, so the sizes must agree.
  if (bones != nullptr && bones->size() != vertexCount) {
    throw Error(Describe() + ": bone data for " + std::to_string(bones->size()) + " vertices given, " +
                std::to_string(vertexCount) + " needed");
  }
  // faceCount comes from the file; the groups bound what can really be appended.
  const uint64_t room = std::min<uint64_t>(faceCount, MostFacesPossible());
  std::vector<uint16_t> faces(3 * room);
  const uint64_t appended = AppendFaces(faces.data(), room, bones != nullptr ? bones->data() : nullptr);
  // Dropped strip triangles can leave fewer faces than the room allotted, so the unused tail is
  // cut off.
  faces.resize(3 * appended);
  return faces;
}

}  // namespace Myrel::ContentManagement
