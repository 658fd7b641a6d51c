/*
 * Tests the stb wrapper by writing small images, detecting the type of the resulting bytes, and
 * reading PNG files back.
 */
#include "myrel/graphics/gfx/internal/StbImage.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "testing/TestImages.h"

namespace Myrel::ContentManagement::gfx {
namespace {

// Both Write and WriteFloat are tried with each type, so the hand-over between them is covered in
// both directions, for accepted and refused types alike.
TEST(StbImage, WritesItsFiveTypesAndRefusesTheOthers) {
  Image image(3, 2);
  image.Set(1, 1, {10, 20, 30, 255});
  for (const TextureFileType type :
       {TextureFileType::BMP, TextureFileType::JPG, TextureFileType::TGA, TextureFileType::PNG, TextureFileType::HDR}) {
    const auto file = StbImage::Write(image, type);
    EXPECT_EQ(ImageFile::Detect(file), type) << static_cast<uint32_t>(type);
    EXPECT_EQ(ImageFile::Detect(StbImage::WriteFloat(FloatImage::FromImage(image), type)), type);
  }
  for (const TextureFileType type :
       {TextureFileType::DDS, TextureFileType::PPM, TextureFileType::DIB, TextureFileType::PFM}) {
    EXPECT_THROW(StbImage::Write(image, type), Error) << static_cast<uint32_t>(type);
    EXPECT_THROW(StbImage::WriteFloat(FloatImage::FromImage(image), type), Error) << static_cast<uint32_t>(type);
  }
}

TEST(StbImage, PngKeepsEveryPixelAndAlphaOnlyWhenSomePixelIsSeeThrough) {
  for (const bool transparent : {false, true}) {
    Image image = Testing::Noise(257, 3);
    // Only the last pixel becomes see-through, so a transparency scan that stops early would lose
    // it.
    if (transparent) image.Set(256, 2, {1, 2, 3, 4});
    const auto file = StbImage::Write(image, TextureFileType::PNG);
    // The colour type is at offset 25: 8 bytes of signature, 8 of chunk length and type, then 9
    // into IHDR.
    EXPECT_EQ(file[25], transparent ? 6 : 2) << "colour type";  // RGBA or RGB
    const Image back = StbImage::Read(file, "test.png");
    EXPECT_EQ(back.Width(), image.Width());
    EXPECT_EQ(back.Height(), image.Height());
    EXPECT_TRUE(std::ranges::equal(back.Pixels(), image.Pixels())) << transparent;
  }
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
