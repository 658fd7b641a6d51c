#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement {

// The sub-header of a model entry: how the entry's data is cut into levels of detail, and the
// textures the model's materials use.
//   0       44 bytes not interpreted
//   44      uint32 N: the entry holds N + 1 LODs
//   48      N uint32 sizes of LODs 0 .. N-1 (the last LOD takes the rest of the data)
//   48+4N   N LOD values when N >= 1: the first is kept, the others are regenerated on writing
//   48+8N   uint32 texture count, then the texture IDs
class MYREL_CM_API ModelSubHeader {
 public:
  static constexpr size_t kHeadSize = 48;
  static constexpr size_t kMaxTextureIds = 256;

  ModelSubHeader() = default;
  // Raises Myrel::FormatError, naming `source`, when the bytes are fewer than the fields claim.
  explicit ModelSubHeader(std::span<const uint8_t> data, std::string source = "model sub-header");

  uint32_t LODSizeCount() const { return static_cast<uint32_t>(lodSizes.size()); }
  uint32_t LODCount() const { return LODSizeCount() + 1; }
  uint32_t TextureIdCount() const { return static_cast<uint32_t>(textureIds.size()); }

  // The bytes WriteToBuffer writes.
  size_t Size() const;
  // Writes at `data`; `*length` gives the room and receives the bytes written. Raises
  // Myrel::Error, writing nothing, when they do not fit.
  void WriteToBuffer(uint8_t* data, uint32_t* length) const;
  std::vector<uint8_t> WriteToBuffer() const;

  // The bits of LOD value k (1 <= k < N) as writing regenerates them: the float nearest to
  // (8/3)^(k-1) * 0.005625 + 0.019375, with each constant first rounded to a float.
  static uint32_t RegeneratedLODValue(uint32_t k);

  // Where each LOD lies in entry data of `dataLength` bytes: {offset, length} for LODs 0 .. N.
  // Raises Myrel::FormatError when the sizes run past the data.
  std::vector<std::array<uint32_t, 2>> LODRanges(uint64_t dataLength, const std::string& source) const;

  bool operator==(const ModelSubHeader&) const = default;

  std::array<uint8_t, 44> opaqueHead = {};
  std::vector<uint32_t> lodSizes;
  // The first LOD value as read; written back only when there are LOD sizes.
  std::array<uint8_t, 4> lodValue0 = {};
  std::vector<uint32_t> textureIds;
  // Bytes behind the texture list, carried so that nothing read is lost.
  std::vector<uint8_t> trailingBytes;
};

}  // namespace Myrel::ContentManagement
