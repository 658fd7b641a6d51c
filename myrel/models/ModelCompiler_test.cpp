/*
 * Checks the texture list's rule and limit on hand-made materials, then a whole compile by reading
 * each level back from the range the sub-header gives it, and last the refusals, one of which is
 * also checked to leave the texture list alone.
 */
#include "myrel/models/ModelCompiler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "myrel/common/Error.h"
#include "testing/ModelBuilder.h"

namespace Myrel::ContentManagement {
namespace {

using testing::ElementsAre;

struct Textures {
  uint32_t base, bump, reflect;
};

CompiledModel WithMaterials(const std::vector<Textures>& materials) {
  CompiledModel model;
  uint32_t id = 0;
  for (const auto& t : materials) {
    MTRL* m = model.AddMaterial(++id);
    m->BASE_Texture_ID = t.base;
    m->BUMPMAP_Texture_ID = t.bump;
    m->REFLECT_Texture_ID = t.reflect;
  }
  return model;
}

std::vector<uint32_t> ListOf(const std::vector<const CompiledModel*>& lods) { return ModelCompiler::TextureList(lods); }

TEST(ModelCompiler, TextureListRule) {
  const CompiledModel shared = WithMaterials({{5, 0, 0}, {5, 0, 0}, {9, 0, 0}});
  EXPECT_THAT(ListOf({&shared}), ElementsAre(5, 9));
  const CompiledModel twice = WithMaterials({{7, 7, 0}});
  EXPECT_THAT(ListOf({&twice}), ElementsAre(7, 7));
  // Zeros are skipped, so the first material gives 3 and 2 and the second adds just 1; in the next
  // LOD 4 is new, while 1 is known from the LOD before.
  const CompiledModel order = WithMaterials({{0, 3, 2}, {1, 2, 3}});
  const CompiledModel second = WithMaterials({{4, 1, 0}});
  EXPECT_THAT(ListOf({&order, &second}), ElementsAre(3, 2, 1, 4));
}

TEST(ModelCompiler, MoreThan256TexturesAreRefused) {
  std::vector<Textures> materials;
  // 86 materials with three distinct IDs each, 3 to 260, make 258, two over the limit; without the
  // last material 255 remain.
  for (uint32_t i = 1; i <= 86; ++i) materials.push_back({3 * i, 3 * i + 1, 3 * i + 2});
  const CompiledModel model = WithMaterials(materials);
  EXPECT_THROW(ListOf({&model}), Error);
  materials.pop_back();
  const CompiledModel fits = WithMaterials(materials);
  EXPECT_EQ(ListOf({&fits}).size(), 255u);
}

TEST(ModelCompiler, CompilesLODsBackToBackAndUpdatesTheSubHeader) {
  Testing::ModelBuilder builder;
  CompiledModel lods[3] = {builder.Full(3, 9), builder.Full(2, 6), builder.Full(0, 3)};
  ModelSubHeader subHeader;
  // Two sizes describe three LODs, which passes the count check. Compile must replace both with
  // the real sizes, or the ranges below would cut the data wrongly.
  subHeader.lodSizes = {1, 2};
  CompiledModel* pointers[3] = {&lods[0], &lods[1], &lods[2]};
  const std::vector<uint8_t> data = ModelCompiler::Compile(pointers, subHeader);

  const auto ranges = subHeader.LODRanges(data.size(), "entry");
  ASSERT_EQ(ranges.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const CompiledModel back(std::span<const uint8_t>(data).subspan(ranges[i][0], ranges[i][1]));
    EXPECT_TRUE(back == lods[i]) << i;
  }
  EXPECT_THAT(subHeader.textureIds, ElementsAre(101, 102, 201, 301, 302, 303));
}

TEST(ModelCompiler, LODsPastTheCompileBufferAreRefused) {
  CompiledModel big;
  SUBM& s = big.AddSubMesh();
  s.vertexStride = 36;
  s.vertexFormat = 4;
  s.vertexCount = 30000;
  // 36 times 30,000 is 1,080,000 bytes, more than the buffer's 1,048,576. Random bytes would keep
  // about that size even if packed, and the fixed seed repeats them on each run.
  s.vertexData.resize(36 * 30000);
  std::mt19937 random(1);
  for (auto& b : s.vertexData) b = static_cast<uint8_t>(random());
  ModelSubHeader subHeader;
  subHeader.textureIds = {42};
  CompiledModel* pointers[1] = {&big};
  EXPECT_THROW(ModelCompiler::Compile(pointers, subHeader), Error);
  EXPECT_THAT(subHeader.textureIds, ElementsAre(42)) << "unchanged";

  // With no sizes stored the sub-header describes one LOD, so two are refused before anything is
  // written.
  CompiledModel* two[2] = {&big, &big};
  EXPECT_THROW(ModelCompiler::Compile(two, subHeader), Error) << "LOD count must match";
}

}  // namespace
}  // namespace Myrel::ContentManagement
