/*
 * Default factory for frames and mesh containers, with results owned by the caller; a derived
 * allocator can override either call to supply its own kinds.
 */
#include "myrel/graphics/gfx/FrameAllocator.h"

namespace Myrel::ContentManagement::gfx {

std::unique_ptr<Frame> FrameAllocator::CreateFrame(const std::string& name) { return std::make_unique<Frame>(name); }

std::unique_ptr<MeshContainer> FrameAllocator::CreateMeshContainer(const std::string& name, const Mesh& mesh,
                                                                   const std::vector<MeshMaterial>& materials,
                                                                   const std::vector<uint32_t>& materialIndices,
                                                                   std::unique_ptr<SkinInfo> skin) {
  auto container = std::make_unique<MeshContainer>();
  container->Name = name;
  container->mesh = mesh;
  container->materials = materials;
  container->materialIndices = materialIndices;
  // The skin changes owner and may be null, while the name, mesh, materials and indices are
  // assigned from const references, leaving the caller's objects unchanged.
  container->skinInfo = std::move(skin);
  return container;
}

}  // namespace Myrel::ContentManagement::gfx
