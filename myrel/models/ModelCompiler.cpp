/*
 * Joins the levels of a model into one block of data and brings the sub-header into line with it.
 * Compile writes the levels one after another into a fixed-size buffer, has TextureList gather
 * their texture IDs, and assigns to the sub-header only after both steps have succeeded.
 */
#include "myrel/models/ModelCompiler.h"

#include <algorithm>
#include <string>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

std::vector<uint32_t> ModelCompiler::TextureList(std::span<const CompiledModel* const> lods) {
  std::vector<uint32_t> list;
  for (const CompiledModel* lod : lods) {
    for (const MTRL& material : lod->Materials()) {
      // Marks where the IDs of earlier materials, those of earlier LODs included, end: with 5
      // already listed, a material using 5, 7 and 7 adds both 7s and no 5.
      const size_t before = list.size();
      for (uint32_t id : {material.BASE_Texture_ID, material.BUMPMAP_Texture_ID, material.REFLECT_Texture_ID}) {
        // Tested against the list as it was before this material, so one material's two equal
        // new IDs are both appended.
        if (id != 0 && std::find(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(before), id) ==
                           list.begin() + static_cast<std::ptrdiff_t>(before)) {
          list.push_back(id);
        }
      }
    }
  }
  if (list.size() > ModelSubHeader::kMaxTextureIds) {
    throw Error("model: the materials use " + std::to_string(list.size()) + " texture IDs; at most " +
                std::to_string(ModelSubHeader::kMaxTextureIds) + " can be listed");
  }
  return list;
}

std::vector<uint8_t> ModelCompiler::Compile(std::span<CompiledModel* const> lods, ModelSubHeader& subHeader) {
  if (lods.size() != subHeader.LODCount()) {
    throw Error("model: " + std::to_string(lods.size()) + " LODs given for a sub-header of " +
                std::to_string(subHeader.LODCount()));
  }
  std::vector<uint8_t> buffer(kCompileBufferSize);
  std::vector<uint32_t> sizes;
  uint32_t offset = 0;
  for (size_t i = 0; i < lods.size(); ++i) {
    // Goes in as the room left and comes back as the bytes written: a first LOD of 1,000,000 bytes
    // leaves 48,576 for the second.
    int32_t length = static_cast<int32_t>(kCompileBufferSize - offset);
    try {
      lods[i]->SaveToBuffer(buffer.data() + offset, &length);
    } catch (const Error& e) {
      throw Error("model: LOD " + std::to_string(i) + ": " + e.what() + " (the LODs of one model share a buffer of " +
                  std::to_string(kCompileBufferSize) + " bytes)");
    }
    // The last LOD's size is not recorded, since it is whatever the data has left; three LODs
    // store two sizes.
    if (i + 1 < lods.size()) sizes.push_back(static_cast<uint32_t>(length));
    offset += static_cast<uint32_t>(length);
  }
  std::vector<const CompiledModel*> readOnly(lods.begin(), lods.end());
  // This can raise, so it stands before the two assignments to the sub-header.
  std::vector<uint32_t> textures = TextureList(readOnly);
  subHeader.lodSizes = std::move(sizes);
  subHeader.textureIds = std::move(textures);
  buffer.resize(offset);
  return buffer;
}

}  // namespace Myrel::ContentManagement
