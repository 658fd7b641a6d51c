/*
 * Builds the frames and mesh containers of a hierarchy, copying name, mesh and material data and
 * taking over the skin.
 */
#include "myrel/models/AllocateHierarchy.h"

#include "myrel/models/D3DXEXTENDEDFRAME.h"

namespace Myrel::ContentManagement {

std::unique_ptr<gfx::Frame> AllocateHierarchy::CreateFrame(const std::string& name) {
  return std::make_unique<D3DXEXTENDEDFRAME>(name);
}

std::unique_ptr<gfx::MeshContainer> AllocateHierarchy::CreateMeshContainer(
    const std::string& name, const gfx::Mesh& mesh, const std::vector<gfx::MeshMaterial>& materials,
    const std::vector<uint32_t>& materialIndices, std::unique_ptr<gfx::SkinInfo> skin) {
  auto container = std::make_unique<gfx::MeshContainer>();
  container->Name = name;
  container->mesh = mesh;
  container->materials = materials;
  // Tested on the container's own copy, so the caller's list stays as it was and the container has
  // at least one material. The indices are stored unchanged either way.
  if (container->materials.empty()) {
    gfx::MeshMaterial plain;
    plain.diffuse = {1, 1, 1, 1};
    plain.ambient = {0.3f, 0.3f, 0.3f, 0.3f};
    container->materials.push_back(plain);
  }
  container->materialIndices = materialIndices;
  container->skinInfo = std::move(skin);
  return container;
}

}  // namespace Myrel::ContentManagement
