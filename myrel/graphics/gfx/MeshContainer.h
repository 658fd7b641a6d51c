#pragma once

#include <memory>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/Mesh.h"
#include "myrel/graphics/gfx/MeshMaterial.h"
#include "myrel/graphics/gfx/SkinInfo.h"

namespace Myrel::ContentManagement::gfx {

// What a frame carries of a mesh: the mesh, its materials (face i uses material
// materialIndices[i], or 0 when the list is short) and its skin, if any.
struct MYREL_CM_API MeshContainer {
  std::string Name;
  Mesh mesh;
  std::vector<MeshMaterial> materials;
  std::vector<uint32_t> materialIndices;
  std::unique_ptr<SkinInfo> skinInfo;
};

}  // namespace Myrel::ContentManagement::gfx
