#include "myrel/graphics/gfx/internal/StbImage.h"

#include <gtest/gtest.h>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/ImageFile.h"

namespace Myrel::ContentManagement::gfx {
namespace {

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

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
