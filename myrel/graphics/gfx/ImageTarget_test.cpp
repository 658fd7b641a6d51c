#include "myrel/graphics/gfx/ImageTarget.h"

#include <gtest/gtest.h>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {
namespace {

using Pixel = std::array<uint8_t, 4>;

// A 3 x 2 picture whose pixels tell where they came from: (10 x + y, 0, 0, 255).
Image Numbered() {
  Image image(3, 2);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 3; ++x) image.Set(x, y, {static_cast<uint8_t>(10 * x + y), 0, 0, 255});
  }
  return image;
}

TEST(ImageTarget, KeepsWhatFallsOnThePictureAndCutsTheRest) {
  struct Case {
    Rect destination;
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, int>> expected;  // target pixel -> source number, -1 untouched
  };
  const Case cases[] = {
      {{1, 1, 4, 3}, {{{1, 1}, 0}, {{3, 2}, 21}, {{0, 0}, -1}, {{0, 1}, -1}}},
      {{-2, -1, 1, 1}, {{{0, 0}, 21}, {{1, 0}, -1}, {{0, 1}, -1}}},  // only the bottom-right pixel lands
      {{3, 2, 6, 4}, {{{3, 2}, 0}, {{2, 2}, -1}, {{3, 1}, -1}}},     // only the top-left pixel lands
      {{10, 10, 13, 12}, {{{3, 2}, -1}}},                            // nowhere on the picture
  };
  for (const Case& c : cases) {
    ImageTarget target(4, 3);
    target.Receive(Numbered(), c.destination);
    for (const auto& [at, number] : c.expected) {
      const Pixel want = number < 0 ? Pixel{0, 0, 0, 0} : Pixel{static_cast<uint8_t>(number), 0, 0, 255};
      EXPECT_EQ(target.Picture().At(at.first, at.second), want)
          << "destination (" << c.destination.Left << ", " << c.destination.Top << "), pixel " << at.first << ", "
          << at.second;
    }
  }
  EXPECT_THROW(ImageTarget(0, 5), Error);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
