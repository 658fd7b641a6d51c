#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/models/D3DXEXTENDEDFRAME.h"
#include "myrel/models/ModelRecords.h"
#include "myrel/models/SUBM.h"

namespace Myrel::ContentManagement {

// One level of detail of a model as stored: name, bounds, helper points and dummies with their
// names, the skeleton, materials and sub-meshes. Most arrays are stored as packed sections:
//   stored: uint16 0, then the bytes
//   short:  an LZO chunk with a uint16 length (see LZO), its last 3 bytes raw
//   long:   the same with the uint32 length of the long form
// A section's unpacked size is never stored; it follows from counts read before it.
//
// Names are 8-bit strings exactly as stored; bones and helpers refer to them by NameCRCOfBytes.
// Loading checks every count and size against the bytes present and raises Myrel::FormatError
// naming the structure and offset; writing rebuilds the name blocks and counts from the arrays
// and packs every section afresh, so a model written back may differ in section form only.
class MYREL_CM_API CompiledModel {
 public:
  static constexpr size_t kHeaderSize = 51;
  static constexpr size_t kCountsSize = 21;

  CompiledModel() = default;
  // Reads one compiled model from the start of `data`; `*length` gives the bytes available and
  // receives the bytes consumed.
  CompiledModel(const uint8_t* data, uint32_t* length);
  // The same over a span; `source` and `baseOffset` place errors (e.g. an entry and the LOD's
  // offset in its data).
  explicit CompiledModel(std::span<const uint8_t> data, std::string source = "compiled model", uint64_t baseOffset = 0);

  CompiledModel(const CompiledModel&) = delete;
  CompiledModel& operator=(const CompiledModel&) = delete;
  CompiledModel(CompiledModel&&) = default;
  CompiledModel& operator=(CompiledModel&&) = default;

  uint32_t BytesConsumed() const { return m_BytesConsumed; }

  // Writes the model at `data`; `*length` gives the room and receives the bytes written. Raises
  // Myrel::Error, writing nothing, when the model does not fit or cannot be stored (a name
  // holding a zero byte, a count past its field, arrays that disagree with the counts).
  void SaveToBuffer(uint8_t* data, int32_t* length);
  std::vector<uint8_t> SaveToBuffer();

  // Unpacks the section at `src` (`srcLength` bytes available) into `size` bytes at `dest`;
  // returns the bytes the section occupies. Raises Myrel::FormatError when the section runs past
  // `srcLength` or does not unpack to exactly `size` bytes.
  static int32_t DecompressSection(uint8_t* dest, const uint8_t* src, uint32_t srcLength, uint32_t size);
  // Packs `size` bytes of `src` as a section at `dest` (`destlen` bytes of room); returns the
  // bytes written. The stored form is used when packing does not make it smaller, when asked
  // for, and for fewer than 3 bytes. Raises Myrel::Error when the section does not fit.
  static int32_t CompressSection(uint8_t* dest, const uint8_t* src, uint32_t size, uint32_t destlen,
                                 bool forceNoCompression, bool forceDWORDLength);

  // Materials and sub-meshes change only through the operations below, each of which advances
  // the list's generation, so that views held elsewhere can tell that they went stale. A material
  // pointer stays valid until the material list changes; a sub-mesh reference until that sub-mesh
  // is cleared.
  std::span<MTRL> Materials() { return m_Materials; }
  std::span<const MTRL> Materials() const { return m_Materials; }
  uint32_t MaterialCount() const { return static_cast<uint32_t>(m_Materials.size()); }
  uint64_t MaterialGeneration() const { return m_MaterialGeneration; }
  MTRL* GetMaterialFromID(uint32_t id);
  // None when a material with this ID exists; otherwise a zero-filled material with an empty name.
  MTRL* AddMaterial(uint32_t id);
  // Removes the last material with this ID.
  void RemoveMaterial(uint32_t id);
  void ClearMaterials();

  uint32_t SubMeshCount() const { return static_cast<uint32_t>(m_SubMeshes.size()); }
  SUBM& SubMesh(uint32_t index) { return *m_SubMeshes.at(index); }
  const SUBM& SubMesh(uint32_t index) const { return *m_SubMeshes.at(index); }
  uint64_t SubMeshGeneration() const { return m_SubMeshGeneration; }
  SUBM& AddSubMesh();
  void ClearSubMeshes();

  uint32_t HelperPointCount() const { return static_cast<uint32_t>(helperPoints.size()); }
  uint32_t HelperDummyCount() const { return static_cast<uint32_t>(helperDummies.size()); }
  uint32_t BoneCount() const { return static_cast<uint32_t>(boneSubChunk1.size()); }

  void ClearHelpers();
  // Empties the bones; boneNameBlockSize is kept.
  void ClearBones();
  // Appends a zero-filled bone under this 8-bit name; bones are not sorted. Returns its index.
  int32_t AddBone(std::string_view bonename);
  int32_t FindBone(uint32_t crc) const;
  int32_t FindHPNTString(uint32_t crc) const;
  int32_t FindHDMYString(uint32_t crc) const;
  int32_t FindBoneString(uint32_t crc) const;
  // Add the name to its list, keep the list sorted by signed bytes, and return the name's CRC.
  uint32_t AddHPNTString(std::string_view name);
  uint32_t AddHDMYString(std::string_view name);
  // Append a zero-filled record for the name (adding the name when no name of its CRC is
  // listed), keep the records sorted by nameCrc and return the new record at its place.
  HPNT& AddHPNT(std::string_view name);
  HDMY& AddHDMY(std::string_view name);

  // The frame of bone `bonenum` (its BONE_SUB_CHUNK_2 matrix, relative to a parent whose combined
  // matrix is `parentTransform`) with its subtree: first a "BONE_OFFSET_MATRIX" frame holding the
  // BONE_SUB_CHUNK_1 matrix, then the frames of its child bones in index order, then its helper
  // frames. A bone already placed higher up (a parent loop in a damaged model) is not placed
  // again. std::out_of_range for a bone past the last.
  std::unique_ptr<D3DXEXTENDEDFRAME> CreateBoneHeirarchy(int32_t bonenum, const gfx::Matrix& parentTransform) const;
  // The helper dummies, then the helper points, whose parentBone is `bonenum`, as a chain of
  // sibling frames named "HDMY_" or "HPNT_" and the helper's name ("NAME_NOT_FOUND" when no name
  // has its CRC), made .X-safe; each matrix is the helper's model-space matrix times the inverse
  // of `parentTransform`. None when the bone has no helpers.
  std::unique_ptr<D3DXEXTENDEDFRAME> GetHelpers(int32_t bonenum, const gfx::Matrix& parentTransform) const;

  bool operator==(const CompiledModel& other) const;

  std::string modelName;
  uint8_t isSkinned = 0;
  std::array<uint8_t, 16> opaque0 = {};
  float boundsMin[3] = {};
  float boundsMax[3] = {};
  // As read; recomputed by SaveToBuffer.
  uint32_t helperNameBlockSize = 0;
  std::array<uint8_t, 2> opaque1 = {};
  std::vector<HPNT> helperPoints;
  std::vector<HDMY> helperDummies;
  std::vector<std::string> helperPointNames;
  std::vector<std::string> helperDummyNames;
  // As read; recomputed by SaveToBuffer when there are bones, kept otherwise.
  uint32_t boneNameBlockSize = 0;
  std::array<uint8_t, 5> opaque2 = {};
  // As read; rebuilt by SaveToBuffer.
  std::vector<uint16_t> boneNameOffsets;
  std::vector<std::string> boneNames;
  std::vector<BONE_SUB_CHUNK_1> boneSubChunk1;
  std::vector<BONE_SUB_CHUNK_2> boneSubChunk2;
  std::vector<BONE_SUB_CHUNK_3> boneSubChunk3;
  std::array<uint8_t, 48> opaque3 = {};

 private:
  void Load(std::span<const uint8_t> data, std::string source, uint64_t baseOffset);
  std::unique_ptr<D3DXEXTENDEDFRAME> BoneFrames(int32_t bonenum, const gfx::Matrix& parentTransform,
                                                std::vector<bool>& placed) const;

  std::vector<MTRL> m_Materials;
  std::vector<std::unique_ptr<SUBM>> m_SubMeshes;
  uint64_t m_MaterialGeneration = 0;
  uint64_t m_SubMeshGeneration = 0;
  uint32_t m_BytesConsumed = 0;
};

}  // namespace Myrel::ContentManagement
