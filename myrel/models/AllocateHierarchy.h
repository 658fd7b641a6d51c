#pragma once

#include <memory>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/FrameAllocator.h"

namespace Myrel::ContentManagement {

// The allocator a .X import loads its frame tree through: every frame is a zero-filled
// D3DXEXTENDEDFRAME, every mesh keeps the position, normal and texture coordinate layout, and a
// mesh without materials gets one plain one (diffuse white, ambient 0.3, no texture). Names are
// kept as the file's 8-bit bytes.
class MYREL_CM_API AllocateHierarchy : public gfx::FrameAllocator {
 public:
  std::unique_ptr<gfx::Frame> CreateFrame(const std::string& name) override;
  std::unique_ptr<gfx::MeshContainer> CreateMeshContainer(const std::string& name, const gfx::Mesh& mesh,
                                                          const std::vector<gfx::MeshMaterial>& materials,
                                                          const std::vector<uint32_t>& materialIndices,
                                                          std::unique_ptr<gfx::SkinInfo> skin) override;
};

}  // namespace Myrel::ContentManagement
