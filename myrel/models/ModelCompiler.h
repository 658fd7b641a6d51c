#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/models/ModelSubHeader.h"

namespace Myrel::ContentManagement {

// Compiling the levels of a model back into one entry's data and sub-header.
class MYREL_CM_API ModelCompiler {
 public:
  // All LODs of one entry together must fit this buffer.
  static constexpr uint32_t kCompileBufferSize = 1048576;

  // Writes every LOD back to back into one buffer of kCompileBufferSize bytes, stores the sizes
  // of LODs 0 .. N-1 in `subHeader` and replaces its texture list; returns the entry's data.
  // Raises Myrel::Error, leaving `subHeader` unchanged, when the LODs do not fit the buffer or
  // use more than 256 textures, or when `lods` does not match the sub-header's LOD count.
  static std::vector<uint8_t> Compile(std::span<CompiledModel* const> lods, ModelSubHeader& subHeader);

  // The textures the materials use, LOD by LOD and material by material: base, bump map and
  // reflect IDs that are nonzero and not in the list as it stood before the material. Raises
  // Myrel::Error past 256 IDs.
  static std::vector<uint32_t> TextureList(std::span<const CompiledModel* const> lods);

  ModelCompiler() = delete;
};

}  // namespace Myrel::ContentManagement
