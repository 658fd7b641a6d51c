#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/Math.h"
#include "myrel/graphics/gfx/MeshContainer.h"

namespace Myrel::ContentManagement::gfx {

// A node of a frame tree: a name, a transform relative to the parent, an optional mesh, and the
// first child and next sibling, which it owns (so dropping a frame drops its subtree and the
// siblings after it). Frames of richer kinds derive from it.
class MYREL_CM_API Frame {
 public:
  Frame() = default;
  explicit Frame(std::string name, const Matrix& transform = MatrixIdentity());
  virtual ~Frame();

  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  std::string Name;
  Matrix TransformationMatrix = MatrixIdentity();
  std::unique_ptr<MeshContainer> pMeshContainer;
  std::unique_ptr<Frame> pFrameSibling;
  std::unique_ptr<Frame> pFrameFirstChild;

  // Appends `frame` (and the siblings after it) at the end of this frame's sibling chain.
  void AppendSibling(std::unique_ptr<Frame> frame);
  // Appends `frame` (and its siblings) after this frame's last child.
  void AppendChild(std::unique_ptr<Frame> frame);
};

// The first frame named `name` in a walk of `root`, its children and its siblings (each frame
// before its children, children before the next sibling); none when no frame has the name.
MYREL_CM_API Frame* FrameFind(Frame* root, std::string_view name);
MYREL_CM_API const Frame* FrameFind(const Frame* root, std::string_view name);

}  // namespace Myrel::ContentManagement::gfx
