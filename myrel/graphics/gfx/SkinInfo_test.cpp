/*
 * Checks SkinInfo with small hand-computed skins: blending of two bone matrices, the fallback for
 * an uninfluenced vertex, the influence counts and the range errors.
 */
#include "myrel/graphics/gfx/SkinInfo.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Myrel::ContentManagement::gfx {
namespace {

TEST(SkinInfo, SkinsTheWeightedSumOfTheBoneTransforms) {
  Mesh source(1, 3);
  source.Vertices() = {{{1, 0, 0}, {0, 1, 0}, 0.25f, 0.5f}, {{0, 1, 0}, {1, 0, 0}, 1, 1}, {{2, 2, 2}, {0, 0, 1}, 0, 0}};
  SkinInfo skin(3, Mesh::kFVF, 2);
  skin.SetBoneName(0, "a");
  skin.SetBoneName(1, "b");
  skin.SetBoneInfluence(0, {0, 1}, {1.0f, 0.5f});
  skin.SetBoneInfluence(1, {1}, {0.5f});
  Mesh out(1, 3);
  skin.UpdateSkinnedMesh({MatrixTranslation(10, 0, 0), MatrixScaling(2, 2, 2)}, source, out);
  EXPECT_EQ(out.Vertices()[0].position, (Vector3{11, 0, 0}));
  EXPECT_EQ(out.Vertices()[0].normal, (Vector3{0, 1, 0}));  // normals are not translated
  EXPECT_EQ(out.Vertices()[0].u, 0.25f);
  // Half translated, half scaled: (5, 0.5, 0) + (0, 1, 0).
  EXPECT_EQ(out.Vertices()[1].position, (Vector3{5, 1.5f, 0}));
  // 0.5 * (1, 0, 0) from the translation plus 0.5 * (2, 0, 0) from the scaling; the sum is not
  // brought back to unit length.
  EXPECT_EQ(out.Vertices()[1].normal, (Vector3{1.5f, 0, 0}));
  // No bone moves vertex 2: it stays where it was.
  EXPECT_EQ(out.Vertices()[2], source.Vertices()[2]);
}

TEST(SkinInfo, CountsInfluencesPerVertexAndFace) {
  SkinInfo skin(4, Mesh::kFVF, 3);
  skin.SetBoneInfluence(0, {0, 1}, {1, 1});
  skin.SetBoneInfluence(1, {1}, {1});
  skin.SetBoneInfluence(2, {3}, {1});
  // Vertex 1 is listed by slots 0 and 1.
  EXPECT_EQ(skin.GetMaxVertexInfluences(), 2u);
  EXPECT_EQ(skin.GetMaxFaceInfluences({0, 1, 2}), 2u);
  // The second face gets slots 0 and 1 through vertex 1 and slot 2 through vertex 3, while vertex
  // 2 adds none.
  EXPECT_EQ(skin.GetMaxFaceInfluences({0, 1, 2, 1, 2, 3}), 3u);
  // Vertices run from 0 to 3, so 4 is the first invalid number.
  EXPECT_THROW(skin.SetBoneInfluence(0, {4}, {1}), std::out_of_range);
  EXPECT_THROW(skin.GetBoneName(3), std::out_of_range);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
