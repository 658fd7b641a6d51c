/*
 * Checks MipChain on small levels whose results can be worked out by hand, from chain lengths and
 * rounding to odd sides and the building of a whole chain.
 */
#include "myrel/graphics/gfx/internal/MipChain.h"

#include <gtest/gtest.h>

namespace Myrel::ContentManagement::gfx {
namespace {

TEST(MipChain, FullChainLengths) {
  struct Case {
    uint32_t width, height, levels;
  };
  // Width, height, then the expected count. The longer side decides: 1 x 1024 halves ten times,
  // which with the top makes 11.
  const Case cases[] = {{1, 1, 1}, {2, 1, 2}, {4, 4, 3}, {256, 256, 9}, {512, 128, 10}, {5, 3, 3}, {1, 1024, 11}};
  for (const auto& c : cases)
    EXPECT_EQ(MipChain::FullChainLength(c.width, c.height), c.levels) << c.width << "x" << c.height;
}

TEST(MipChain, DownsampleAveragesTwoByTwoBlocksWithRounding) {
  // Four RGBA pixels in row order. The channel averages 0.5, 15 and 191.25 cover rounding up, an
  // exact result and rounding down.
  Image level(2, 2, {0, 0, 0, 0, 1, 10, 255, 255, 0, 20, 255, 255, 1, 30, 255, 255});
  const Image half = MipChain::Downsample(level);
  ASSERT_EQ(half.Width(), 1u);
  ASSERT_EQ(half.Height(), 1u);
  // (0+1+0+1+2)/4 = 1, (0+10+20+30+2)/4 = 15, (765+2)/4 = 191.
  EXPECT_EQ(half.At(0, 0), (std::array<uint8_t, 4>{1, 15, 191, 191}));
}

TEST(MipChain, OddAndThinLevels) {
  // 3 x 1: the last column is left out, and along the side of 1 the row is paired with itself.
  Image row(3, 1, {10, 0, 0, 255, 30, 0, 0, 255, 200, 0, 0, 255});
  const Image half = MipChain::Downsample(row);
  ASSERT_EQ(half.Width(), 1u);
  ASSERT_EQ(half.Height(), 1u);
  // (10 + 30 + 10 + 30 + 2) / 4 = 20; the 200 of the last column would show here if it were
  // counted.
  EXPECT_EQ(half.At(0, 0)[0], 20);
}

TEST(MipChain, BuildMakesEachLevelFromTheOneAbove) {
  Image top(8, 4);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x) top.Set(x, y, {uint8_t(x * 30), uint8_t(y * 60), 7, 255});
  const auto chain = MipChain::Build(top, 0);
  // The levels are 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(chain[0], top);
  for (size_t i = 1; i < chain.size(); ++i) EXPECT_EQ(chain[i], MipChain::Downsample(chain[i - 1]));
  EXPECT_EQ(chain[3].Width(), 1u);
  EXPECT_EQ(MipChain::Build(top, 2).size(), 2u);
  EXPECT_EQ(MipChain::Build(top, 99).size(), 4u);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
