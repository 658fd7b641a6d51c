/*
 * Checks the search order of FrameFind and the release of very long sibling chains.
 */
#include "myrel/graphics/gfx/Frame.h"

#include <gtest/gtest.h>

#include <memory>

namespace Myrel::ContentManagement::gfx {
namespace {

TEST(Frame, FindWalksEachFrameBeforeItsChildrenAndChildrenBeforeSiblings) {
  auto root = std::make_unique<Frame>("root");
  root->AppendChild(std::make_unique<Frame>("a"));
  root->AppendChild(std::make_unique<Frame>("b"));
  // The two frames named twin differ only in their translation, which tells the test which one was
  // found: the one under a, since that subtree is walked before b.
  root->pFrameFirstChild->AppendChild(std::make_unique<Frame>("twin", MatrixTranslation(1, 0, 0)));
  root->pFrameFirstChild->pFrameSibling->AppendChild(std::make_unique<Frame>("twin", MatrixTranslation(2, 0, 0)));
  EXPECT_EQ(FrameFind(root.get(), "twin")->TransformationMatrix, MatrixTranslation(1, 0, 0));
  EXPECT_EQ(FrameFind(root.get(), "b"), root->pFrameFirstChild->pFrameSibling.get());
  EXPECT_EQ(FrameFind(root.get(), "none"), nullptr);
  EXPECT_EQ(FrameFind(static_cast<Frame*>(nullptr), "root"), nullptr);
}

TEST(Frame, ReleasesALongSiblingChain) {
  auto first = std::make_unique<Frame>("0");
  Frame* last = first.get();
  // Links through the last pointer, because AppendSibling from the first frame would walk the
  // whole chain on each of the 200000 rounds.
  for (int i = 1; i < 200000; ++i) {
    last->pFrameSibling = std::make_unique<Frame>(std::to_string(i));
    last = last->pFrameSibling.get();
  }
  EXPECT_EQ(FrameFind(first.get(), "199999"), last);
  first.reset();  // must not run out of stack
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
