/*
 * Takes a CPU texture through creation from pictures, DDS bytes and pixels, then replacement of
 * its top level, saving and reading back. Where levels are compressed, the expected bytes come
 * from building a chain with MipChain and encoding it with DXT directly, so a level filtered from
 * the wrong source or encoded at the wrong quality shows as a difference. That comparison relies
 * on the encoder giving equal bytes for equal pixels, format and quality. Test pictures are
 * generated in memory, and DDS input is partly assembled by hand so that reading does not lean on
 * the writer.
 */
#include "myrel/graphics/gfx/GfxTexture.h"

#include <gtest/gtest.h>

#include <numeric>

#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/graphics/gfx/internal/DDS.h"
#include "myrel/graphics/gfx/internal/DXT.h"
#include "myrel/graphics/gfx/internal/MipChain.h"
#include "testing/TempDir.h"
#include "testing/TestImages.h"

namespace Myrel::ContentManagement::gfx {
namespace {

using Options = GfxTexture::CreateOptions;

// PNG loses nothing, so the tests can compare decoded pixels for equality with the image that went
// in.
std::vector<uint8_t> Png(const Image& image) { return ImageFile::Write(image, ImageFileFormat::PNG); }

// Gathers the byte sizes from the top level down, so that a whole chain is checked as one list.
std::vector<size_t> LevelSizes(const GfxTexture& texture) {
  std::vector<size_t> sizes;
  for (uint32_t i = 0; i < texture.LevelCount(); ++i) sizes.push_back(texture.GetLevelDesc(i).Size);
  return sizes;
}

// The DDS image a texture entry is decoded through: the fixed header, then `levels` levels.
std::vector<uint8_t> EntryImage(const GfxTexture& texture, uint32_t levels) {
  // The fields add up to the 128-byte header: eight of 4 bytes, 44 zeros, three fields, 20 zeros,
  // two fields and 12 zeros, or 32 + 44 + 12 + 20 + 8 + 12.
  ByteWriter w;
  w.WriteU32(0x20534444);
  w.WriteU32(124);
  w.WriteU32(0x000A1007);
  w.WriteU32(texture.Height());
  w.WriteU32(texture.Width());
  w.WriteU32(static_cast<uint32_t>(texture.GetLevelDesc(0).Size));
  w.WriteU32(0);  // depth
  // The count written here must match the number of levels appended below. It may be less than the
  // texture has, which is how a short chain is made.
  w.WriteU32(levels);
  w.WriteZeros(44);
  w.WriteU32(32);
  w.WriteU32(4);
  // The enumerator's own value is stored as the format code; the helper is called with DXT1 only.
  w.WriteU32(static_cast<uint32_t>(texture.Format()));
  w.WriteZeros(20);
  w.WriteU32(0x00401008);
  w.WriteU32(0x00200000);
  w.WriteZeros(12);
  for (uint32_t i = 0; i < levels; ++i) w.WriteBytes(texture.LevelData(i));
  return w.Take();
}

// 100 x 60 rounds up to 128 x 64. The longer side halves seven times to reach 1, which gives 8
// levels; the height gets there one level earlier and then stays at 1.
TEST(GfxTexture, ImageFilesAreRoundedUpToPowersOfTwoWithAFullChain) {
  const Image source = Testing::SmoothGradient(100, 60);
  ImageInfo info;
  const GfxTexture texture = GfxTexture::CreateFromFileInMemoryEx(Png(source), Options{}, "a.png", &info);
  // The info describes the file, so it keeps 100 x 60 although the texture is larger.
  EXPECT_EQ(info.Width, 100u);
  EXPECT_EQ(info.Height, 60u);
  EXPECT_EQ(info.FileFormat, ImageFileFormat::PNG);
  EXPECT_EQ(texture.Format(), PixelFormat::A8R8G8B8);
  EXPECT_EQ(texture.Width(), 128u);
  EXPECT_EQ(texture.Height(), 64u);
  ASSERT_EQ(texture.LevelCount(), 8u);
  const LevelDesc last = texture.GetLevelDesc(7);
  EXPECT_EQ(last.Width, 1u);
  EXPECT_EQ(last.Height, 1u);
  EXPECT_EQ(texture.LevelImage(0), source.Resized(128, 64));
  // A picture already a power of two keeps its pixels.
  const Image square = Testing::HardEdges(64, 16);
  EXPECT_EQ(GfxTexture::CreateFromFileInMemory(Png(square), "b.png").LevelImage(0), square);
}

TEST(GfxTexture, OptionsChooseSizeLevelsAndFormat) {
  const auto png = Png(Testing::SmoothGradient(100, 60));
  const GfxTexture dxt1 = GfxTexture::CreateFromFileInMemoryEx(png, {0, 0, 0, PixelFormat::DXT1}, "a.png");
  EXPECT_EQ(dxt1.Format(), PixelFormat::DXT1);
  // A DXT1 block covers 4 x 4 pixels in 8 bytes, and sides round up to whole blocks. 128 x 64 is
  // 32 x 16 blocks, or 4096 bytes; 4 x 2, 2 x 1 and 1 x 1 still take a block each.
  EXPECT_EQ(LevelSizes(dxt1), (std::vector<size_t>{4096, 1024, 256, 64, 16, 8, 8, 8}));

  const GfxTexture exact = GfxTexture::CreateFromFileInMemoryEx(png, {30, 20, 3, PixelFormat::DXT3}, "a.png");
  EXPECT_EQ(exact.Width(), 30u);
  EXPECT_EQ(exact.Height(), 20u);
  // A size asked for is not rounded to powers of two: the levels are 30 x 20, 15 x 10 and 7 x 5.
  // DXT3 blocks take 16 bytes, and 30 pixels need 8 blocks across.
  EXPECT_EQ(LevelSizes(exact), (std::vector<size_t>{8 * 5 * 16, 4 * 3 * 16, 2 * 2 * 16}));

  // The picture itself is good in both calls; what fails is the request, first for an unsupported
  // format, then for a side beyond the limit.
  EXPECT_THROW(GfxTexture::CreateFromFileInMemoryEx(png, {0, 0, 0, static_cast<PixelFormat>(0x35545844)}, "a.png"),
               Error);
  EXPECT_THROW(GfxTexture::CreateFromFileInMemoryEx(png, {Image::kMaxSide * 2, 4, 0, PixelFormat::DXT1}, "a.png"),
               Error);
}

TEST(GfxTexture, MipLevelsOfImageFilesAreMadeFromTheSourcePixels) {
  // Each level is the box filter of the uncompressed level above, then compressed: not the
  // filter of a decoded compressed level.
  // Every level is encoded at the quality asked for.
  const Image source = Testing::Noise(32, 32);
  // The pixels before encoding do not depend on the quality, so one full chain, 32 x 32 down to 1
  // x 1, serves all three rounds.
  const auto chain = MipChain::Build(source, 0);
  for (DXTQuality quality : {DXTQuality::Fast, DXTQuality::Normal, DXTQuality::Best}) {
    const GfxTexture texture =
        GfxTexture::CreateFromFileInMemoryEx(Png(source), {0, 0, 0, PixelFormat::DXT1, quality}, "n.png");
    EXPECT_EQ(texture.Quality(), quality);
    // An assertion rather than an expectation, because the loop indexes the chain by the texture's
    // level number.
    ASSERT_EQ(texture.LevelCount(), chain.size());
    for (uint32_t i = 0; i < texture.LevelCount(); ++i) {
      const auto expected = DXT::Compress(chain[i], PixelFormat::DXT1, quality);
      EXPECT_TRUE(std::ranges::equal(texture.LevelData(i), expected))
          << "level " << i << " at " << DXTQualityName(quality);
    }
  }
}

TEST(GfxTexture, EntryImagesKeepTheirLevelsAndGainTheMissingOnes) {
  // 256 x 256 DXT1 stored with 7 levels (down to 4 x 4): the 2 x 2 and 1 x 1 levels are made
  // from the 4 x 4 one; the stored levels are kept byte for byte.
  const GfxTexture original = GfxTexture::FromImage(Testing::SmoothGradient(256, 256), PixelFormat::DXT1);
  const auto file = EntryImage(original, 7);
  // Seven levels of 32768, 8192, 2048, 512, 128, 32 and 8 bytes make 43688.
  ASSERT_EQ(file.size(), 128u + 43688u);
  const GfxTexture decoded = GfxTexture::CreateFromFileInMemory(file, "entry");
  EXPECT_EQ(decoded.Format(), PixelFormat::DXT1);
  EXPECT_EQ(decoded.Width(), 256u);
  ASSERT_EQ(decoded.LevelCount(), 9u);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_TRUE(std::ranges::equal(decoded.LevelData(i), original.LevelData(i))) << i;
  const Image twoByTwo = MipChain::Downsample(original.LevelImage(6));
  // At the default quality.
  EXPECT_TRUE(std::ranges::equal(decoded.LevelData(7), DXT::Compress(twoByTwo, PixelFormat::DXT1, DXTQuality::Normal)));
  // The 1 x 1 level comes from the 2 x 2 pixels before they were compressed, not from level 7
  // decoded again.
  EXPECT_TRUE(std::ranges::equal(decoded.LevelData(8),
                                 DXT::Compress(MipChain::Downsample(twoByTwo), PixelFormat::DXT1, DXTQuality::Normal)));

  // Asked for another format, each stored level is converted.
  const GfxTexture argb = GfxTexture::CreateFromFileInMemoryEx(file, {0, 0, 0, PixelFormat::A8R8G8B8}, "entry");
  ASSERT_EQ(argb.LevelCount(), 9u);
  // A8R8G8B8 can hold the decoded pixels exactly, so equality is asked for and not mere closeness.
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(argb.LevelImage(i), original.LevelImage(i)) << i;
}

TEST(GfxTexture, DdsFilesOfOtherSizesAreResampled) {
  const Image source = Testing::SmoothGradient(12, 12);
  // A single 12 x 12 level. The default options round it to 16 x 16, so the stored level cannot be
  // kept, and five levels are made from the resampled picture.
  const auto file = DDS::Write({PixelFormat::A8R8G8B8, 12, 12, {EncodeLevel(PixelFormat::A8R8G8B8, source)}});
  const GfxTexture texture = GfxTexture::CreateFromFileInMemory(file, "odd.dds");
  EXPECT_EQ(texture.Width(), 16u);
  EXPECT_EQ(texture.LevelCount(), 5u);
  EXPECT_EQ(texture.LevelImage(0), source.Resized(16, 16));
}

TEST(GfxTexture, SavedDdsIsTheHeaderThenTheLevelsLargestFirst) {
  const GfxTexture texture =
      GfxTexture::CreateFromFileInMemoryEx(Png(Testing::SmoothGradient(256, 256)), {0, 0, 0, PixelFormat::DXT1}, "a");
  const auto dds = texture.SaveToFileInMemory(ImageFileFormat::DDS);
  size_t offset = DDS::kHeaderSize;
  for (uint32_t i = 0; i < texture.LevelCount(); ++i) {
    const auto level = texture.LevelData(i);
    // Checked first, so that the comparison below cannot read past the end of the file's bytes.
    ASSERT_LE(offset + level.size(), dds.size());
    EXPECT_TRUE(std::equal(level.begin(), level.end(), dds.begin() + static_cast<long>(offset))) << i;
    offset += level.size();
  }
  // Nothing may follow the last level.
  EXPECT_EQ(offset, dds.size());
  // What a texture entry keeps of it: the top level, then the next 6 levels in 10920 bytes.
  const auto sizes = LevelSizes(texture);
  EXPECT_EQ(sizes[0], 32768u);
  // Levels 1 to 6 are 8192 + 2048 + 512 + 128 + 32 + 8; the end iterator at 7 leaves out the 2 x 2
  // and 1 x 1 levels.
  EXPECT_EQ(std::accumulate(sizes.begin() + 1, sizes.begin() + 7, size_t{0}), 10920u);
}

TEST(GfxTexture, SavesInEveryFileType) {
  const GfxTexture texture = GfxTexture::FromImage(Testing::AlphaShapes(32, 16), PixelFormat::DXT3);
  const Image top = texture.LevelImage(0);
  for (uint32_t type = 0; type <= 8; ++type) {
    const auto format = static_cast<ImageFileFormat>(type);
    const auto file = texture.SaveToFileInMemory(format);
    EXPECT_EQ(ImageFile::Detect(file), format) << type;
    const Image back = ImageFile::Read(file, "saved");
    EXPECT_EQ(back.Width(), 32u);
    EXPECT_EQ(back.Height(), 16u);
    // Pixels are compared only for these types; for the others the detected type and the size are
    // enough.
    if (format == ImageFileFormat::PNG || format == ImageFileFormat::TGA || format == ImageFileFormat::BMP ||
        format == ImageFileFormat::DIB) {
      EXPECT_EQ(back, top) << type;
    }
  }
  // DDS is the type that keeps the compressed format and all the levels, where the others hold
  // just the decoded top.
  const auto dds = GfxTexture::CreateFromFileInMemory(texture.SaveToFileInMemory(ImageFileFormat::DDS), "t.dds");
  EXPECT_EQ(dds.Format(), PixelFormat::DXT3);
  EXPECT_EQ(dds.LevelCount(), texture.LevelCount());

  Testing::TempDir dir;
  texture.SaveToFile(dir / "t.png", ImageFileFormat::PNG);
  EXPECT_EQ(ImageFile::Read(ReadWholeFile(dir / "t.png"), "t.png"), top);
}

TEST(GfxTexture, ExportedPicturesComeBackAtHighQuality) {
  // Exporting a compressed texture and making it again from the export loses almost nothing:
  // the decoded blocks are close to what the encoder can represent.
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    const GfxTexture texture = GfxTexture::FromImage(Testing::SmoothGradient(256, 256), format);
    const auto png = texture.SaveToFileInMemory(ImageFileFormat::PNG);
    const GfxTexture again = GfxTexture::CreateFromFileInMemoryEx(png, {0, 0, 0, format}, "export.png");
    EXPECT_EQ(again.Width(), 256u);
    EXPECT_EQ(again.LevelCount(), texture.LevelCount());
    // The new top level is measured against the exported picture, not the original gradient, so
    // only the loss of the second encoding counts.
    EXPECT_GE(Testing::PSNR(again.LevelImage(0), ImageFile::Read(png, "export.png")), 40.0) << PixelFormatName(format);
  }
}

TEST(GfxTexture, GenerateMipSubLevelsRemakesLevelsOnlyAfterTheTopChanged) {
  // The levels are made again at the texture's quality: the one it was made with, or one set later.
  for (DXTQuality quality : {DXTQuality::Fast, DXTQuality::Normal, DXTQuality::Best}) {
    SCOPED_TRACE(DXTQualityName(quality));
    GfxTexture texture = GfxTexture::FromImage(Testing::Noise(16, 16), PixelFormat::DXT1, 0, quality);
    // A copy, because LevelData gives a view into the texture, whose levels are remade further
    // down.
    const std::vector<uint8_t> level1(texture.LevelData(1).begin(), texture.LevelData(1).end());
    EXPECT_TRUE(std::ranges::equal(
        level1, DXT::Compress(MipChain::Build(Testing::Noise(16, 16), 2)[1], PixelFormat::DXT1, quality)));
    // The top has not been replaced yet, so this call must leave level 1 byte for byte as it was.
    texture.GenerateMipSubLevels();
    EXPECT_TRUE(std::ranges::equal(texture.LevelData(1), level1));

    const Image flat = Testing::SmoothGradient(16, 16);
    texture.SetLevelData(0, DXT::Compress(flat, PixelFormat::DXT1));
    EXPECT_TRUE(std::ranges::equal(texture.LevelData(1), level1));  // out of date until asked
    // Picks a quality that differs from the current one in each round, so that levels still
    // encoded at the old quality would be noticed.
    const DXTQuality later = quality == DXTQuality::Best ? DXTQuality::Fast : DXTQuality::Best;
    texture.SetQuality(later);
    texture.GenerateMipSubLevels();
    // The expected chain starts from the decoded new top level, which is all the texture has left
    // to filter from.
    const auto chain = MipChain::Build(texture.LevelImage(0), 0);
    for (uint32_t i = 1; i < texture.LevelCount(); ++i) {
      EXPECT_TRUE(std::ranges::equal(texture.LevelData(i), DXT::Compress(chain[i], PixelFormat::DXT1, later))) << i;
    }
  }
  GfxTexture texture = GfxTexture::FromImage(Testing::Noise(16, 16), PixelFormat::DXT1);

  // Level 1 is 8 x 8, four DXT1 blocks or 32 bytes, so 7 bytes are refused. A 16 x 16 texture has
  // levels 0 to 4, which makes 5 the first one out of range.
  EXPECT_THROW(texture.SetLevelData(1, std::vector<uint8_t>(7)), Error);
  EXPECT_THROW(texture.SetLevelData(5, std::vector<uint8_t>(8)), std::out_of_range);
  EXPECT_THROW(texture.GetLevelDesc(5), std::out_of_range);
}

TEST(GfxTexture, RefusesInconsistentLevelsAndDamagedFiles) {
  EXPECT_THROW(GfxTexture(PixelFormat::DXT1, 4, 4, {}), Error);
  // Each level has the right 8 bytes, but 4 x 4 allows only three levels: 4, 2 and 1.
  EXPECT_THROW(
      GfxTexture(PixelFormat::DXT1, 4, 4,
                 {std::vector<uint8_t>(8), std::vector<uint8_t>(8), std::vector<uint8_t>(8), std::vector<uint8_t>(8)}),
      Error);
  EXPECT_THROW(GfxTexture(PixelFormat::DXT1, 4, 4, {std::vector<uint8_t>(16)}), Error);
  EXPECT_THROW(GfxTexture(PixelFormat::Unknown, 1, 1, {std::vector<uint8_t>(4)}), Error);
  EXPECT_NO_THROW(GfxTexture(PixelFormat::DXT1, 4, 4, {std::vector<uint8_t>(8)}));
  // The signature is enough to take it for a DDS file, and the header then ends after five bytes.
  EXPECT_THROW(GfxTexture::CreateFromFileInMemory(std::vector<uint8_t>{'D', 'D', 'S', ' ', 1}, "short.dds"),
               FormatError);
  EXPECT_THROW(GfxTexture().SaveToFileInMemory(ImageFileFormat::PNG), Error);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
