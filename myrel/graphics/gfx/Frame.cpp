/*
 * Builds, searches and releases frame trees linked by first child and next sibling. Release and
 * search both loop along siblings, so a long chain costs no call depth.
 */
#include "myrel/graphics/gfx/Frame.h"

#include <vector>

namespace Myrel::ContentManagement::gfx {

Frame::Frame(std::string name, const Matrix& transform) : Name(std::move(name)), TransformationMatrix(transform) {}

// Long sibling chains (hundreds of helpers) are released one by one rather than by recursion.
Frame::~Frame() {
  // Each step detaches the following sibling before the current frame is deleted, so that frame's
  // own destructor finds no chain to follow. Children are still released by nested destructors.
  std::unique_ptr<Frame> next = std::move(pFrameSibling);
  while (next) next = std::move(next->pFrameSibling);
}

void Frame::AppendSibling(std::unique_ptr<Frame> frame) {
  Frame* last = this;
  while (last->pFrameSibling) last = last->pFrameSibling.get();
  last->pFrameSibling = std::move(frame);
}

void Frame::AppendChild(std::unique_ptr<Frame> frame) {
  if (!frame) return;
  if (pFrameFirstChild) {
    pFrameFirstChild->AppendSibling(std::move(frame));
  } else {
    pFrameFirstChild = std::move(frame);
  }
}

const Frame* FrameFind(const Frame* root, std::string_view name) {
  std::vector<const Frame*> pending;
  if (root != nullptr) pending.push_back(root);
  while (!pending.empty()) {
    const Frame* frame = pending.back();
    pending.pop_back();
    if (frame->Name == name) return frame;
    // The stack is last in, first out: pushing the sibling first means the child's whole subtree
    // is visited before it.
    if (frame->pFrameSibling) pending.push_back(frame->pFrameSibling.get());
    if (frame->pFrameFirstChild) pending.push_back(frame->pFrameFirstChild.get());
  }
  return nullptr;
}

Frame* FrameFind(Frame* root, std::string_view name) {
  return const_cast<Frame*>(FrameFind(static_cast<const Frame*>(root), name));
}

}  // namespace Myrel::ContentManagement::gfx
