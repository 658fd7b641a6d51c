#pragma once

#include <memory>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/Frame.h"
#include "myrel/graphics/gfx/Mesh.h"
#include "myrel/graphics/gfx/MeshContainer.h"
#include "myrel/graphics/gfx/MeshMaterial.h"
#include "myrel/graphics/gfx/SkinInfo.h"

namespace Myrel::ContentManagement::gfx {

// How a .X reader hands over what it reads: it asks for each frame and each mesh container, and
// gives back what it does not keep (a frame's second mesh, the frames read before the file turned
// out damaged). Models derive from it to make frames
// of their own kind; this base makes plain frames and keeps everything it is given.
class MYREL_CM_API FrameAllocator {
 public:
  virtual ~FrameAllocator() = default;

  // A frame named `name` with the identity transform, no mesh, sibling or child.
  virtual std::unique_ptr<Frame> CreateFrame(const std::string& name);
  // A container for `mesh`: `materials` (possibly none), the material of each triangle and the
  // skin (or none).
  virtual std::unique_ptr<MeshContainer> CreateMeshContainer(const std::string& name, const Mesh& mesh,
                                                             const std::vector<MeshMaterial>& materials,
                                                             const std::vector<uint32_t>& materialIndices,
                                                             std::unique_ptr<SkinInfo> skin);
  virtual void DestroyFrame(std::unique_ptr<Frame> frame) { frame.reset(); }
  virtual void DestroyMeshContainer(std::unique_ptr<MeshContainer> container) { container.reset(); }
};

}  // namespace Myrel::ContentManagement::gfx
