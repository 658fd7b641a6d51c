// Texture::Draw of every texture of the sample installation (DXT1, DXT3 with alpha, the frames of
// the animated flag), against the texture's own CPU decode of the frame drawn.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "myrel/archives/BIGArchive.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/ImageTarget.h"
#include "testing/TempDir.h"
#include "tools/sample/Sample.h"

namespace {

using namespace Myrel::Archives;
using namespace Myrel::ContentManagement;
using Pixel = std::array<uint8_t, 4>;

// The texel blended over the magenta clear colour; the back buffer keeps no alpha.
Pixel OverMagenta(const Pixel& t) {
  const auto blend = [&](int source, int under) {
    return static_cast<uint8_t>(std::lround((source * t[3] + under * (255 - t[3])) / 255.0));
  };
  return {blend(t[0], 255), blend(t[1], 0), blend(t[2], 255), 255};
}

int MaxDifference(const Pixel& a, const Pixel& b) {
  int most = 0;
  for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(int{a[c]} - int{b[c]}));
  return most;
}

TEST(SampleTexturePreviews, EveryFrameShowsItsDecodedPixels) {
  const Myrel::Testing::TempDir dir;
  Myrel::Samples::Sample(1).WriteTo(dir.Path());
  BIGArchive archive((dir / "textures.big").string(), OpenMode::ReadOnly);
  int textures = 0, withAlpha = 0, withFrames = 0;
  for (int32_t b = 0; b < archive.Count(); ++b) {
    for (int32_t e = 0; e < archive[b].EntryCount(); ++e) {
      AssetEntry& entry = archive[b].Entries(e);
      const Texture texture(entry);
      ++textures;
      withFrames += texture.FrameCount() > 1 ? 1 : 0;
      bool transparent = false;
      // Frame -1 and FrameCount show frame 0.
      for (int32_t index = -1; index <= texture.FrameCount(); ++index) {
        SCOPED_TRACE(entry.DevSymbolName() + " frame index " + std::to_string(index));
        const int32_t shownFrame = index >= 0 && index < texture.FrameCount() ? index : 0;
        const auto frame = texture.FrameTexture(shownFrame)->LevelImage(0);
        transparent = transparent || frame.HasTransparency();
        const int32_t width = texture.Width() + 3, height = texture.Height() + 2;
        Myrel::ContentManagement::gfx::ImageTarget target(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        texture.Draw(target, {0, 0, width, height}, index);
        int worst = 0;
        for (int32_t y = 0; y < height; ++y) {
          for (int32_t x = 0; x < width; ++x) {
            const Pixel want = x < texture.Width() && y < texture.Height()
                                   ? OverMagenta(frame.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)))
                                   : Pixel{255, 0, 255, 255};
            worst = std::max(worst, MaxDifference(target.Picture().At(x, y), want));
          }
        }
        EXPECT_LE(worst, 2);
      }
      withAlpha += transparent ? 1 : 0;
    }
  }
  // The sample holds what the check is about.
  EXPECT_GT(textures, 3);
  EXPECT_GT(withAlpha, 0);
  EXPECT_GT(withFrames, 0);
}

}  // namespace
