/*
 * Tests Texture by sending pictures through the whole path: a picture becomes PNG bytes, then a
 * texture, then an archive entry, and is decoded again and compared with what went in. Other tests
 * lay out sub-headers and data by hand to reach entries that writing does not produce, such as
 * format code 35, short data or a missing top level. The drawing tests paint into an in-memory
 * target and compare it with a blend worked out here. Entries live in a Bank, which each test
 * keeps alive for as long as it uses them.
 */
#include "myrel/graphics/Texture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "myrel/archives/BIGArchive.h"
#include "myrel/codecs/LZO.h"
#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "myrel/graphics/gfx/ImageTarget.h"
#include "myrel/graphics/gfx/internal/DXT.h"
#include "myrel/graphics/gfx/internal/MipChain.h"
#include "testing/TempDir.h"
#include "testing/TestImages.h"

namespace Myrel::ContentManagement {
namespace {

using Archives::AssetEntry;
using Archives::BIGArchive;
using Archives::BIGBank;
using gfx::Image;
using gfx::ImageFile;
using gfx::ImageFileFormat;
using gfx::PixelFormat;

// An in-memory archive with one bank to hold entries.
class Bank {
 public:
  Bank() : m_Archive(0) {
    auto bank = std::make_unique<BIGBank>("GBANK_TEXTURES", 1, 1, m_Archive);
    // The raw pointer is taken before the move, because `bank` no longer holds the object
    // afterwards. Ownership passes to m_Archive.
    m_Bank = bank.get();
    m_Archive.AddBank(std::move(bank));
  }
  // Names follow the number of entries already in the bank (TEX_0, TEX_1 and so on), and one test
  // looks for that prefix in an error's source. The entry is looked up again after AddEntry
  // because the local pointer has been moved from.
  AssetEntry& Entry(std::span<const uint8_t> subHeader, std::span<const uint8_t> data) {
    auto entry =
        std::make_unique<AssetEntry>("TEX_" + std::to_string(m_Bank->EntryCount()), m_Bank->GetNewID(), 1, *m_Bank);
    entry->SetSubHeader(subHeader);
    entry->SetData(data);
    return m_Bank->Entries(m_Bank->AddEntry(std::move(entry)));
  }
  // A blank target for ApplyToEntry. Its sub-header length of 0 also lets a test see that a
  // refused write stored nothing.
  AssetEntry& Empty() { return Entry({}, {}); }

 private:
  BIGArchive m_Archive;
  BIGBank* m_Bank;
};

std::vector<uint8_t> Png(const Image& image) { return ImageFile::Write(image, ImageFileFormat::PNG); }

// Goes through PNG bytes so that the file reading path is covered too. PNG is lossless, so any
// change in the pixels comes from the texture's own encoding.
Texture FromImage(const Image& image, TextureFormat format) {
  return Texture::FromFileInMemory(Png(image), format, "picture.png");
}

TextureSubHeader SubHeaderOf(const AssetEntry& entry) { return TextureSubHeader(entry.SubHeader(), "entry"); }

// A raw (unpacked) entry laid out by the FirstLevelSize / 4^i rule from the given levels.
TextureSubHeader RawSubHeader(uint16_t width, uint16_t height, uint16_t formatCode, uint8_t mipLevels,
                              uint32_t firstLevelSize, uint16_t frames = 1) {
  // FirstLevelPackedSize stays 0, which marks the frames as unpacked. The first level's size is
  // taken as given and not worked out from the sides, so a test can make the two contradict each
  // other.
  TextureSubHeader h;
  h.Width = h.FrameWidth = width;
  h.Height = h.FrameHeight = height;
  h.FrameCount = frames;
  h.FormatCode = formatCode;
  h.AlphaChannels = 1;
  h.MipLevels = mipLevels;
  h.FirstLevelSize = firstLevelSize;
  return h;
}

// What one format must produce for a 256 x 256 picture. The long form is a chunk that starts with
// 0xFFFF where the short form has its 16-bit stream length.
struct Written {
  uint16_t formatCode;
  uint32_t firstLevelSize;
  uint64_t frameSize;
  bool longForm;
};

// Printed field by field: the bytes of the struct include padding.
void PrintTo(const Written& w, std::ostream* os) {
  *os << "format " << w.formatCode << ", first level " << w.firstLevelSize << ", frame " << w.frameSize
      << (w.longForm ? ", long form" : ", short form");
}

class WrittenLayout : public ::testing::TestWithParam<Written> {};

// A 256 x 256 picture is 64 x 64 blocks: 32768 bytes at 8 bytes a block for DXT1, 65536 at 16 for
// DXT3. The seven levels run from 256 down to 4 pixels across, and for DXT1 they add up to 32768 +
// 8192 + 2048 + 512 + 128 + 32 + 8 = 43688.
TEST_P(WrittenLayout, OneFrameOf256IsAChunkThenTheLowerLevelsRaw) {
  const Written w = GetParam();
  const TextureFormat format = w.formatCode == 31 ? TextureFormat::DXT1 : TextureFormat::DXT3;
  Texture texture = FromImage(Testing::SmoothGradient(256, 256), format);
  Bank bank;
  AssetEntry& entry = bank.Empty();
  texture.ApplyToEntry(entry);

  ASSERT_EQ(entry.GetSubHeaderLength(), 34u);
  const TextureSubHeader h = SubHeaderOf(entry);
  EXPECT_EQ(h.Width, 256);
  EXPECT_EQ(h.FrameWidth, 256);
  EXPECT_EQ(h.FrameCount, 1);
  EXPECT_EQ(h.FormatCode, w.formatCode);
  EXPECT_EQ(h.FormatInfo, w.formatCode == 31 ? 0x0403 : 0x0802);
  EXPECT_EQ(h.AlphaChannels, 1);
  EXPECT_EQ(h.Depth, 0);
  EXPECT_EQ(h.FirstLevelSize, w.firstLevelSize);
  EXPECT_EQ(h.MipLevels, 7);
  EXPECT_EQ(h.FrameSize(), w.frameSize);

  const std::vector<uint8_t> data = entry.Data();
  const uint64_t rawLevels = w.frameSize - w.firstLevelSize;
  // An assertion that ends the test, because the code below indexes the data by these lengths. For
  // DXT1 the raw levels take 43688 - 32768 = 10920 bytes.
  ASSERT_EQ(data.size(), h.FirstLevelPackedSize + rawLevels);
  const uint16_t prefix = static_cast<uint16_t>(data[0] | (data[1] << 8));
  if (w.longForm) {
    EXPECT_EQ(prefix, 0xFFFF);
  } else {
    EXPECT_EQ(prefix, h.FirstLevelPackedSize - 2 - 3);  // stream length, then 3 trailing bytes
  }
  // The chunk holds the top level; the lower levels follow exactly as the texture has them.
  const auto top = LZO::DecompressChunk(data, 0, static_cast<int32_t>(h.FirstLevelPackedSize));
  // D3DTexture returns a shared pointer that is gone after this statement, so the reference relies
  // on the texture still holding frame 0. Take it after calls that may replace the frames, such as
  // ApplyToEntry.
  const gfx::GfxTexture& frame = *texture.D3DTexture();
  EXPECT_TRUE(std::equal(top.begin(), top.end(), frame.LevelData(0).begin(), frame.LevelData(0).end()));
  // The raw levels start right behind the chunk and have no gaps: for DXT1, level 1 is at the
  // packed size and level 2 is 8192 bytes further on.
  size_t at = h.FirstLevelPackedSize;
  for (uint32_t i = 1; i < 7; ++i) {
    const auto level = frame.LevelData(i);
    ASSERT_TRUE(std::equal(level.begin(), level.end(), data.begin() + static_cast<long>(at))) << "level " << i;
    at += level.size();
  }

  // And it decodes to the same levels.
  const Texture decoded(entry);
  ASSERT_NE(decoded.D3DTexture(), nullptr);
  for (uint32_t i = 0; i < 7; ++i) {
    const auto a = decoded.D3DTexture()->LevelData(i), b = frame.LevelData(i);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "level " << i;
  }
  // The decoded texture must keep the sub-header exactly as stored, including the packed size.
  EXPECT_EQ(decoded.SubHeader(), h);
}

INSTANTIATE_TEST_SUITE_P(Formats, WrittenLayout,
                         ::testing::Values(Written{31, 32768, 43688, false}, Written{32, 65536, 87376, true}),
                         [](const ::testing::TestParamInfo<Written>& param) {
                           // GoogleTest needs a distinct name made of letters, digits and
                           // underscores for each parameter, so the format's name serves as the
                           // suffix.
                           return param.param.formatCode == 31 ? std::string("DXT1") : std::string("DXT3");
                         });

// A flat picture packs to a tiny fraction of its top level, and must still unpack in full.
TEST(Texture, FlatPicturesPackFarAndDecode) {
  // At 1024 x 1024 the DXT1 top level is 256 x 256 blocks of 8 bytes, 524288 bytes in all. The
  // check below therefore asks for a chunk of at most 5242 bytes.
  Image flat(1024, 1024);
  for (auto& byte : flat.Pixels()) byte = 200;
  Texture texture = FromImage(flat, TextureFormat::DXT1);
  Bank bank;
  AssetEntry& entry = bank.Empty();
  texture.ApplyToEntry(entry);
  const TextureSubHeader h = SubHeaderOf(entry);
  EXPECT_LT(h.FirstLevelPackedSize * 100, h.FirstLevelSize);
  const Texture decoded(entry);
  ASSERT_NE(decoded.D3DTexture(), nullptr);
  // Compared with the texture's own decoded level and not with the flat picture, so loss from DXT1
  // plays no part; only packing and unpacking are tested.
  EXPECT_EQ(decoded.D3DTexture()->LevelImage(0), texture.D3DTexture()->LevelImage(0));
}

TEST(Texture, SeveralFramesAreWrittenUnpackedAndDecodeInOrder) {
  Texture texture = FromImage(Testing::SmoothGradient(64, 64), TextureFormat::DXT1);
  texture.AddFrameFromFileInMemory(Png(Testing::HardEdges(64, 64)), "second.png");
  ASSERT_EQ(texture.FrameCount(), 2);
  Bank bank;
  AssetEntry& entry = bank.Empty();
  texture.ApplyToEntry(entry);
  const TextureSubHeader h = SubHeaderOf(entry);
  EXPECT_EQ(h.FirstLevelPackedSize, 0u);
  EXPECT_EQ(h.MipLevels, 5);
  // Five levels, 64 down to 4 pixels across, make 2728 bytes a frame. Two unpacked frames
  // therefore fill 5456 bytes, the second starting at offset 2728.
  EXPECT_EQ(h.FrameSize(), 2048u + 512 + 128 + 32 + 8);
  EXPECT_EQ(entry.Length(), 2 * h.FrameSize());

  const Texture decoded(entry);
  ASSERT_EQ(decoded.FrameCount(), 2);
  for (int32_t k = 0; k < 2; ++k) {
    // The two pictures differ, so frames decoded in the wrong order would fail here.
    const auto a = decoded.FrameTexture(k)->LevelData(0), b = texture.FrameTexture(k)->LevelData(0);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "frame " << k;
  }
}

TEST(Texture, FormatCode35DecodesAsDXT3ButIsNotWritten) {
  const Texture source = FromImage(Testing::AlphaShapes(16, 16), TextureFormat::DXT3);
  // A 16 x 16 DXT3 level is 4 x 4 blocks of 16 bytes, 256 in all. Levels of 256, 64 and 16 bytes
  // follow the rule exactly, so the source's own levels can be joined as they are.
  TextureSubHeader h = RawSubHeader(16, 16, 35, 3, 256);
  std::vector<uint8_t> data;
  for (uint32_t i = 0; i < 3; ++i) {
    const auto level = source.D3DTexture()->LevelData(i);
    data.insert(data.end(), level.begin(), level.end());
  }
  Bank bank;
  AssetEntry& entry = bank.Entry(h.ToBytes(), data);
  Texture texture(entry);
  ASSERT_NE(texture.D3DTexture(), nullptr);
  EXPECT_EQ(texture.D3DTexture()->Format(), PixelFormat::DXT3);
  // The blocks decode as DXT3, yet the texture still carries code 35, which TextureFormat does not
  // name. That is why the write below is refused.
  EXPECT_EQ(texture.Format(), TextureFormat{0});
  const auto a = texture.D3DTexture()->LevelData(0), b = source.D3DTexture()->LevelData(0);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));

  EXPECT_THROW(texture.ApplyToEntry(entry), Error);
  // The refused write must leave both the data and the sub-header as they were, so a caller that
  // catches the error still has its entry.
  EXPECT_EQ(entry.Data(), data);
  EXPECT_EQ(SubHeaderOf(entry), h);

  // AddFrame turns any code but 31 into 32, which is then written.
  texture.AddFrameFromFileInMemory(Png(Testing::Noise(16, 16)), "noise.png");
  EXPECT_EQ(texture.SubHeader().FormatCode, 32);
  EXPECT_EQ(texture.Format(), TextureFormat::DXT3);
  texture.ApplyToEntry(entry);
  EXPECT_EQ(SubHeaderOf(entry).FrameCount, 2);
}

// Any other format keeps the file's pixels and cannot be written until AddFrame makes it DXT3;
// the first frame is then converted so that every frame holds DXT3 blocks.
TEST(Texture, AnUnnamedFormatIsWrittenOnlyOnceAFrameMakesItDXT3) {
  // TextureFormat{0} asks for no compression: the frame keeps four 8-bit channels and the
  // sub-header gets code 0, which has no written form.
  Texture texture = FromImage(Testing::SmoothGradient(16, 16), TextureFormat{0});
  EXPECT_EQ(texture.SubHeader().FormatCode, 0);
  EXPECT_EQ(texture.D3DTexture()->Format(), PixelFormat::A8R8G8B8);
  Bank bank;
  AssetEntry& entry = bank.Empty();
  EXPECT_THROW(texture.ApplyToEntry(entry), Error);
  // Still 0, so the error came before anything was stored in the entry.
  EXPECT_EQ(entry.GetSubHeaderLength(), 0u);
  texture.AddFrameFromFileInMemory(Png(Testing::HardEdges(16, 16)), "second.png");
  texture.ApplyToEntry(entry);
  const Texture decoded(entry);
  ASSERT_EQ(decoded.FrameCount(), 2);
  EXPECT_EQ(decoded.SubHeader().FormatCode, 32);
  const Texture direct = FromImage(Testing::SmoothGradient(16, 16), TextureFormat::DXT3);
  // Frame 0 was converted late, but it must match one made as DXT3 from the start. That holds only
  // if the conversion works from the file's full pixels at the same quality.
  EXPECT_EQ(decoded.D3DTexture()->LevelImage(0), direct.D3DTexture()->LevelImage(0));
}

TEST(Texture, EveryFrameAndLevelIsEncodedAtTheTexturesQuality) {
  // Frames made at creation and by AddFrame, and a frame converted by ApplyToEntry (the first,
  // made before an unnamed format became DXT3), all at the quality of the texture.
  const Image first = Testing::Noise(16, 16), second = Testing::HardEdges(16, 16);
  // The levels a 16 x 16 frame stores: 16, 8 and 4 pixels across.
  const auto levelsOf = [](const Image& image, PixelFormat format, gfx::DXTQuality quality) {
    std::vector<uint8_t> bytes;
    for (const Image& level : gfx::MipChain::Build(image, 3)) {
      const auto blocks = gfx::DXT::Compress(level, format, quality);
      bytes.insert(bytes.end(), blocks.begin(), blocks.end());
    }
    return bytes;
  };
  for (gfx::DXTQuality quality : {gfx::DXTQuality::Fast, gfx::DXTQuality::Normal, gfx::DXTQuality::Best}) {
    SCOPED_TRACE(gfx::DXTQualityName(quality));
    Texture dxt1 = Texture::FromFileInMemory(Png(first), TextureFormat::DXT1, "first.png", quality);
    EXPECT_EQ(dxt1.Quality(), quality);
    dxt1.AddFrameFromFileInMemory(Png(second), "second.png");
    Texture unnamed = Texture::FromFileInMemory(Png(first), TextureFormat{0}, "first.png", quality);
    unnamed.AddFrameFromFileInMemory(Png(second), "second.png");
    Bank bank;
    // Both textures hold the same two pictures but reach their format in different ways, so the
    // expected format is picked by address: `unnamed` has become DXT3 through AddFrame.
    for (Texture* texture : {&dxt1, &unnamed}) {
      AssetEntry& entry = bank.Empty();
      texture->ApplyToEntry(entry);
      const PixelFormat format = texture == &dxt1 ? PixelFormat::DXT1 : PixelFormat::DXT3;
      std::vector<uint8_t> expected = levelsOf(first, format, quality);
      const auto more = levelsOf(second, format, quality);
      expected.insert(expected.end(), more.begin(), more.end());
      // Comparing the whole data also proves that nothing else is stored. A DXT1 frame is 128 + 32
      // + 8 = 168 bytes and a DXT3 frame 256 + 64 + 16 = 336, so the entries hold 336 and 672
      // bytes.
      EXPECT_EQ(entry.Data(), expected);
    }
  }
  // The default is normal; setting the quality sets it for the frames decoded from an entry.
  Texture texture = FromImage(first, TextureFormat::DXT1);
  EXPECT_EQ(texture.Quality(), gfx::DXTQuality::Normal);
  Bank bank;
  AssetEntry& entry = bank.Empty();
  texture.ApplyToEntry(entry);
  Texture decoded(entry);
  // The sub-header has no field for the quality, so a decoded texture starts from the default.
  EXPECT_EQ(decoded.Quality(), gfx::DXTQuality::Normal);
  decoded.SetQuality(gfx::DXTQuality::Fast);
  EXPECT_EQ(decoded.FrameTexture(0)->Quality(), gfx::DXTQuality::Fast);
}

TEST(Texture, AddFrameOfAnotherSizeLeavesTheTextureAsItWas) {
  Texture texture = FromImage(Testing::SmoothGradient(32, 32), TextureFormat::DXT1);
  // A copy and not a reference, so that any change made by the failing calls would show in the
  // comparison.
  const TextureSubHeader before = texture.SubHeader();
  EXPECT_THROW(texture.AddFrameFromFileInMemory(Png(Testing::SmoothGradient(64, 32)), "wide.png"), Error);
  // The three failures arise at different stages: a readable picture of the wrong size, bytes that
  // are no picture, and a file that cannot be opened. Each has its own exception type.
  EXPECT_THROW(texture.AddFrameFromFileInMemory(std::vector<uint8_t>(40, 0x5A), "junk.png"), FormatError);
  EXPECT_THROW(texture.AddFrame("/nonexistent/picture.png"), std::system_error);
  EXPECT_EQ(texture.SubHeader(), before);
  EXPECT_EQ(texture.FrameCount(), 1);
  EXPECT_THROW(texture.FrameTexture(1), std::out_of_range);
  // Sizes are compared after rounding up to powers of two, as frames are made.
  texture.AddFrameFromFileInMemory(Png(Testing::SmoothGradient(30, 17)), "small.png");
  EXPECT_EQ(texture.FrameCount(), 2);
}

TEST(Texture, SourceSizeIsTheImageSizeBeforeRoundingToPowersOfTwo) {
  using Size = Texture::ImageSize;
  // 200 rounds up to 256 and 50 to 64. The texture reports the rounded sides, while SourceSize
  // keeps the picture's own.
  Texture texture = FromImage(Testing::SmoothGradient(200, 50), TextureFormat::DXT1);
  EXPECT_EQ(texture.Width(), 256);
  EXPECT_EQ(texture.Height(), 64);
  EXPECT_EQ(texture.SourceSize(0), (Size{200, 50}));
  // 64 x 64 is already a power of two on both sides, so it stays narrower than the 256 needed and
  // is refused.
  EXPECT_THROW(texture.AddFrameFromFileInMemory(Png(Testing::SmoothGradient(64, 64)), "square.png"), Error);
  texture.AddFrameFromFileInMemory(Png(Testing::SmoothGradient(256, 64)), "exact.png");
  EXPECT_EQ(texture.SourceSize(1), (Size{256, 64}));  // the failed frame left no size behind
  EXPECT_THROW(texture.SourceSize(2), std::out_of_range);
  EXPECT_THROW(texture.SourceSize(-1), std::out_of_range);

  Bank bank;
  AssetEntry& entry = bank.Empty();
  texture.ApplyToEntry(entry);
  const Texture decoded(entry);
  // The entry does not carry the 200 x 50 of frame 0, so after decoding both frames report the
  // rounded size.
  for (int32_t k = 0; k < 2; ++k) EXPECT_EQ(decoded.SourceSize(k), (Size{256, 64})) << k;
}

TEST(Texture, FrameSizeWritesOfZeroOrLessAreIgnored) {
  Texture texture = FromImage(Testing::SmoothGradient(8, 8), TextureFormat::DXT1);
  // Zero and negative values are dropped without an error, so both sides keep the 8 they got from
  // the picture.
  texture.SetFrameWidth(0);
  texture.SetFrameHeight(-1);
  EXPECT_EQ(texture.FrameWidth(), 8);
  EXPECT_EQ(texture.FrameHeight(), 8);
  texture.SetFrameWidth(70000);  // kept in 16 bits
  texture.SetFrameHeight(3);
  // 70000 - 65536 = 4464 is what remains in the 16-bit field.
  EXPECT_EQ(texture.FrameWidth(), 70000 & 0xFFFF);
  EXPECT_EQ(texture.FrameHeight(), 3);
  texture.SetAlphaChannels(0);
  Bank bank;
  AssetEntry& entry = bank.Empty();
  texture.ApplyToEntry(entry);
  // The frame size and the alpha channel count go into the sub-header as they were set, even
  // though a frame height of 3 does not match the 8 x 8 picture.
  EXPECT_EQ(SubHeaderOf(entry).FrameHeight, 3);
  EXPECT_EQ(SubHeaderOf(entry).AlphaChannels, 0);
}

TEST(Texture, SaveOutsideTheFramesUsesFrameZero) {
  Texture texture = FromImage(Testing::SmoothGradient(16, 16), TextureFormat::DXT1);
  texture.AddFrameFromFileInMemory(Png(Testing::HardEdges(16, 16)), "second.png");
  const auto first = texture.SaveToFileInMemory(TextureFileType::PNG, 0);
  // Shows first that the two frames save differently; without that, the two fallback checks below
  // would prove nothing.
  EXPECT_NE(texture.SaveToFileInMemory(TextureFileType::PNG, 1), first);
  EXPECT_EQ(texture.SaveToFileInMemory(TextureFileType::PNG, -1), first);
  EXPECT_EQ(texture.SaveToFileInMemory(TextureFileType::PNG, 2), first);

  Testing::TempDir dir;
  // Index 2 is the first one past the two frames, and saving to a path must fall back to frame 0
  // just as saving to memory does.
  texture.Save((dir / "out.bmp").string(), TextureFileType::BMP, 2);
  const Image saved = ImageFile::Read(ReadWholeFile(dir / "out.bmp"), "out.bmp");
  EXPECT_EQ(saved, texture.D3DTexture()->LevelImage(0));
}

TEST(Texture, EveryFileTypeSavesAndReadsBack) {
  const Texture texture = FromImage(Testing::SmoothGradient(32, 16), TextureFormat::DXT3);
  // The casts below rely on TextureFileType and ImageFileFormat numbering their types alike from 0
  // to 8. Keep the two enums in step when adding a type, and move this bound and the 9 below with
  // them.
  for (uint32_t type = 0; type <= 8; ++type) {
    const auto bytes = texture.SaveToFileInMemory(static_cast<TextureFileType>(type), 0);
    EXPECT_EQ(ImageFile::Detect(bytes), static_cast<ImageFileFormat>(type)) << type;
    // 32 x 16 are powers of two already, so the sides must come back unchanged for every file
    // type.
    const Texture again = Texture::FromFileInMemory(bytes, TextureFormat::DXT3, "again");
    EXPECT_EQ(again.Width(), 32);
    EXPECT_EQ(again.Height(), 16);
  }
  EXPECT_THROW(texture.SaveToFileInMemory(static_cast<TextureFileType>(9), 0), Error);
}

TEST(Texture, ExportedPngImportsBackAtLeast40dBOnSmoothPictures) {
  for (TextureFormat format : {TextureFormat::DXT1, TextureFormat::DXT3}) {
    const Texture original = FromImage(Testing::SmoothGradient(128, 128), format);
    const auto png = original.SaveToFileInMemory(TextureFileType::PNG, 0);
    const Texture imported = Texture::FromFileInMemory(png, format, "exported.png");
    EXPECT_EQ(imported.Width(), original.Width());
    EXPECT_EQ(imported.Format(), original.Format());
    // The reference is the exported PNG and not the first gradient, so only the loss of the second
    // encoding is measured. By the usual definition for 8-bit channels, 40 dB is a mean squared
    // error of about 6.5.
    EXPECT_GE(Testing::PSNR(imported.D3DTexture()->LevelImage(0), ImageFile::Read(png, "exported.png")), 40.0);
  }
}

// Sides below 4: a level still takes whole 4 x 4 blocks, which Width x Height / 2 under-counts.
TEST(Texture, TinyTexturesStoreWholeBlocks) {
  struct Case {
    uint32_t width, height;
    TextureFormat format;
    uint32_t firstLevelSize;
  };
  // Sides round up to whole blocks before counting. 8 x 2 in DXT1 is 2 x 1 blocks of 8 bytes, 16
  // in all, where Width x Height / 2 gives 8; 1 x 1 in DXT3 is still one block of 16.
  for (const Case c :
       {Case{2, 2, TextureFormat::DXT1, 8}, Case{1, 1, TextureFormat::DXT3, 16}, Case{8, 2, TextureFormat::DXT1, 16},
        Case{4, 1, TextureFormat::DXT3, 16}, Case{4, 4, TextureFormat::DXT1, 8}}) {
    const Image picture = Testing::SmoothGradient(c.width, c.height);
    Texture texture = FromImage(picture, c.format);
    Bank bank;
    AssetEntry& entry = bank.Empty();
    texture.ApplyToEntry(entry);
    const TextureSubHeader h = SubHeaderOf(entry);
    EXPECT_EQ(h.FirstLevelSize, c.firstLevelSize) << c.width << " x " << c.height;
    // One level only: the next would again need at least a whole block, while the rule leaves it a
    // quarter of the first level's size.
    EXPECT_EQ(h.MipLevels, 1);
    const Texture decoded(entry);
    ASSERT_NE(decoded.D3DTexture(), nullptr) << c.width << " x " << c.height;
    EXPECT_EQ(decoded.D3DTexture()->LevelImage(0), texture.D3DTexture()->LevelImage(0));
  }
}

// Levels of a side that is not a multiple of 4 take more bytes than FirstLevelSize / 4^i: 12 x 12
// DXT1 level 1 (6 x 6) is four blocks, 32 bytes, not 18.
TEST(Texture, NonPowerOfTwoEntriesKeepTheLevelsTheirBytesHold) {
  const Image picture = Testing::HardEdges(12, 12);
  const gfx::GfxTexture levels = gfx::GfxTexture::FromImage(picture, PixelFormat::DXT1);
  // Stored the way the rule lays it out: 72 + 18 + 4 bytes.
  std::vector<uint8_t> data(levels.LevelData(0).begin(), levels.LevelData(0).end());
  // The top level is 3 x 3 blocks, 72 bytes. The other 22 bytes are filler that encodes no real
  // picture, so a decoder that used them for the lower levels would fail the comparison below.
  data.resize(94, 0xAB);
  Bank bank;
  AssetEntry& entry = bank.Entry(RawSubHeader(12, 12, 31, 3, 72).ToBytes(), data);
  Texture texture(entry);
  ASSERT_NE(texture.D3DTexture(), nullptr);
  EXPECT_EQ(texture.D3DTexture()->Width(), 12u);
  const auto top = texture.D3DTexture()->LevelData(0);
  EXPECT_TRUE(std::equal(top.begin(), top.end(), data.begin()));
  // The lower levels are made again from the top one.
  const auto remade =
      gfx::EncodeLevel(PixelFormat::DXT1, gfx::MipChain::Downsample(texture.D3DTexture()->LevelImage(0)));
  const auto level1 = texture.D3DTexture()->LevelData(1);
  EXPECT_TRUE(std::equal(level1.begin(), level1.end(), remade.begin(), remade.end()));

  // Written back, only the levels the rule describes exactly are stored.
  texture.ApplyToEntry(entry);
  const TextureSubHeader h = SubHeaderOf(entry);
  EXPECT_EQ(h.FirstLevelSize, 72u);
  // Level 1 needs 32 bytes but the rule allows 18, so writing stops after the top level.
  EXPECT_EQ(h.MipLevels, 1);
  const Texture again(entry);
  EXPECT_EQ(again.D3DTexture()->LevelImage(0), texture.D3DTexture()->LevelImage(0));

  EXPECT_EQ(Texture::LayoutFor(10, 10, 31).FirstLevelSize, 72u);  // 50 by Width x Height / 2
  EXPECT_EQ(Texture::LayoutFor(24, 24, 31).MipLevels, 2);         // 288, 72; then 18 is not 32
  // The top level is 128 x 32 blocks of 16 bytes, 65536 in all. The sixth level is 16 x 4 pixels
  // and takes 64 bytes, as the rule says; the seventh, 8 x 2, would need 32 where the rule gives
  // 16.
  EXPECT_EQ(Texture::LayoutFor(512, 128, 32).MipLevels, 6);
  EXPECT_EQ(Texture::LayoutFor(256, 256, 31).MipLevels, 7);
}

TEST(Texture, BrokenEntriesRaiseBeforeAnythingIsDecoded) {
  Bank bank;
  // Level 0 is 2 x 2 blocks, 32 bytes, and level 1 a single block of 8. Two frames of 40 make 80
  // the exact data length, which the cases below undercut or contradict.
  const TextureSubHeader good = RawSubHeader(8, 8, 31, 2, 32, 2);  // 40 bytes a frame
  std::vector<uint8_t> sub = good.ToBytes();
  sub.pop_back();
  EXPECT_THROW(Texture{bank.Entry(sub, std::vector<uint8_t>(80))}, FormatError);

  TextureSubHeader unknown = good;
  unknown.FormatCode = 33;
  // Handlers are used here because the exception must be an Error but not a FormatError, and
  // EXPECT_THROW would not tell the two apart if one derives from the other. The handler for
  // FormatError has to come first.
  try {
    Texture{bank.Entry(unknown.ToBytes(), std::vector<uint8_t>(80))};
    FAIL() << "format code 33 was decoded";
  } catch (const FormatError&) {
    FAIL() << "an unknown format is not damaged data";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("format code 33"), std::string::npos) << e.what();
  }

  try {
    // One byte short of the 80 needed. The error reports offset 79, the point where the data ends.
    Texture{bank.Entry(good.ToBytes(), std::vector<uint8_t>(79))};
    FAIL() << "a short entry was decoded";
  } catch (const FormatError& e) {
    EXPECT_NE(e.Source().find("TEX_"), std::string::npos);
    EXPECT_EQ(e.Offset(), 79u);
  }

  // Packed: the chunk's length counts against the data as well.
  TextureSubHeader packed = RawSubHeader(8, 8, 31, 2, 32);
  // The frame takes 30 bytes for the chunk and 8 for level 1, 38 in all, so 37 bytes are one too
  // few.
  packed.FirstLevelPackedSize = 30;
  EXPECT_THROW(Texture{bank.Entry(packed.ToBytes(), std::vector<uint8_t>(37))}, FormatError);
  // A chunk that does not unpack to FirstLevelSize bytes is damaged.
  std::vector<uint8_t> chunk = {0, 0};  // stored form
  chunk.resize(2 + 20, 7);
  chunk.resize(chunk.size() + 8, 0);
  // The lengths now agree: 2 + 20 bytes of chunk and 8 of level 1 are the 30 bytes in the entry.
  // The error must therefore come from the chunk, whose 20 stored bytes are not the 32 of the top
  // level.
  packed.FirstLevelPackedSize = 22;
  EXPECT_THROW(Texture{bank.Entry(packed.ToBytes(), chunk)}, FormatError);
  // A packed top level and no levels at all contradict each other.
  packed.MipLevels = 0;
  EXPECT_THROW(Texture{bank.Entry(packed.ToBytes(), chunk)}, FormatError);
  // Huge sizes from a tiny entry ask for nothing before the lengths are checked.
  TextureSubHeader huge = RawSubHeader(16384, 16384, 32, 15, 0xFFFFFFF0, 65535);
  // The chunk's 4 bytes are present, but the lower levels of a single frame would need over 1.4
  // billion more. The length check has to come before any buffer of that size is reserved.
  huge.FirstLevelPackedSize = 4;
  EXPECT_THROW(Texture{bank.Entry(huge.ToBytes(), std::vector<uint8_t>(4))}, FormatError);
}

TEST(Texture, FramesWhoseTopLevelIsMissingAreEmptySlots) {
  Bank bank;
  // 8 x 8 DXT1 needs 32 bytes for its top level; the sub-header gives a frame 16.
  AssetEntry& entry = bank.Entry(RawSubHeader(8, 8, 31, 1, 16, 2).ToBytes(), std::vector<uint8_t>(32));
  // The data length is right for the sub-header, 2 x 16 = 32 bytes, so the entry loads. Each frame
  // keeps its place in the count but has a null texture, which callers must check for.
  Texture texture(entry);
  EXPECT_EQ(texture.FrameCount(), 2);
  EXPECT_EQ(texture.D3DTexture(), nullptr);
  EXPECT_EQ(texture.FrameTexture(1), nullptr);
  EXPECT_TRUE(texture.SaveToFileInMemory(TextureFileType::PNG, 0).empty());
  Testing::TempDir dir;
  texture.Save((dir / "none.png").string(), TextureFileType::PNG, 1);
  // Saving an empty slot raises nothing and creates no file.
  EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
  // A texture with empty slots cannot be written, and the entry keeps its 32 bytes.
  EXPECT_THROW(texture.ApplyToEntry(entry), Error);
  EXPECT_EQ(entry.Length(), 32u);

  // A side of 0 also gives an empty slot instead of an error, although 32 bytes are there.
  AssetEntry& zeroWidth = bank.Entry(RawSubHeader(0, 8, 31, 1, 32).ToBytes(), std::vector<uint8_t>(32));
  EXPECT_EQ(Texture(zeroWidth).D3DTexture(), nullptr);
}

TEST(Texture, AnEntryWithoutFramesHasNoneAndSavesNothing) {
  Bank bank;
  // The sub-header describes levels of 64 x 64, but with a frame count of 0 no data is the exact
  // length needed.
  AssetEntry& entry = bank.Entry(RawSubHeader(64, 64, 31, 5, 2048, 0).ToBytes(), {});
  Texture texture(entry);
  EXPECT_EQ(texture.FrameCount(), 0);
  EXPECT_EQ(texture.D3DTexture(), nullptr);
  EXPECT_TRUE(texture.SaveToFileInMemory(TextureFileType::DDS, 0).empty());
  // Unlike a texture with empty slots, one with no frames at all can be written: the result is a
  // sub-header and no data.
  texture.ApplyToEntry(entry);
  EXPECT_EQ(entry.Length(), 0u);
  EXPECT_EQ(SubHeaderOf(entry).FrameCount, 0);
  texture.Dispose();
  // The second call must find nothing left to release and do no harm.
  texture.Dispose();
  EXPECT_EQ(texture.FrameCount(), 0);
}

TEST(Texture, DecodesThroughTheFixedDDSHeader) {
  // Code 35 is used so that the test also covers its translation: the header must carry the DXT3
  // code at offset 84.
  TextureSubHeader h = RawSubHeader(64, 32, 35, 6, 2048);
  h.Depth = 3;
  const auto header = h.DecodingDDSHeader();
  // Puts the bytes together low byte first. Each is widened to uint32_t before its shift, since a
  // byte promoted to int could be shifted into the sign bit at 24.
  auto at = [&header](size_t offset) {
    return uint32_t(header[offset]) | uint32_t(header[offset + 1]) << 8 | uint32_t(header[offset + 2]) << 16 |
           uint32_t(header[offset + 3]) << 24;
  };
  const std::vector<std::pair<size_t, uint32_t>> fields = {
      {0, 0x20534444}, {4, 124}, {8, 0x000A1007}, {12, 32},         {16, 64},          {20, 2048},       {24, 3},
      {28, 6},         {76, 32}, {80, 4},         {84, 0x33545844}, {108, 0x00401008}, {112, 0x00200000}};
  for (const auto& [offset, value] : fields) {
    EXPECT_EQ(at(offset), value) << "offset " << offset;
  }
  size_t nonZero = 0;
  for (uint8_t b : header) nonZero += b != 0;
  EXPECT_LE(nonZero, fields.size() * 4);  // every other byte is 0
  h.FormatCode = 31;
  // The four-character code is stored in reading order, D at 84 and the digit at 87, so these two
  // bytes show that code 31 switched the format to DXT1.
  EXPECT_EQ(h.DecodingDDSHeader()[84], 'D');
  EXPECT_EQ(h.DecodingDDSHeader()[87], '1');
}

// A reader that is not ours sees the same pixels in an exported DDS file as our decoder.
TEST(Texture, ExportedDDSReadsTheSameInPillow) {
  // Debian's own interpreter first: the one on PATH may be another without Debian's packages.
  std::string python;
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    // The probe runs the import itself, so an interpreter without the library is passed over just
    // like one that is missing.
    if (std::system((std::string(candidate) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0) {
      python = candidate;
      break;
    }
  }
  // Skipped and not failed, as Pillow is an outside tool that the tests can do without.
  if (python.empty()) GTEST_SKIP() << "Python's Pillow is not installed";
  Testing::TempDir dir;
  for (TextureFormat format : {TextureFormat::DXT1, TextureFormat::DXT3}) {
    const Texture texture = FromImage(Testing::AlphaShapes(64, 32), format);
    texture.Save((dir / "t.dds").string(), TextureFileType::DDS, 0);
    // The conversion to RGBA gives the PNG the same four channels that our decoder produces,
    // whatever mode Pillow opened the file in.
    const std::string command = python + " -c \"from PIL import Image; Image.open('" + (dir / "t.dds").string() +
                                "').convert('RGBA').save('" + (dir / "t.png").string() + "')\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Image theirs = ImageFile::Read(ReadWholeFile(dir / "t.png"), "t.png");
    // Exact equality, with no tolerance: both decoders must agree on the in-between colours of
    // each block to the last bit.
    EXPECT_EQ(theirs, texture.D3DTexture()->LevelImage(0));
  }
}

// ---- Draw -------------------------------------------------------------------------------------

using Pixel = std::array<uint8_t, 4>;
// The colour Draw clears its back buffer to. Being opaque, it can be told apart from kUntouched,
// so a cleared pixel and one that was not presented do not look alike.
constexpr Pixel kMagenta{255, 0, 255, 255};
constexpr Pixel kUntouched{0, 0, 0, 0};  // what an ImageTarget holds before anything is presented

// The texel blended over the magenta clear colour; the back buffer keeps no alpha.
Pixel OverMagenta(const Pixel& t) {
  // Plain source-over blending, rounded to nearest. A red of 100 with alpha 128 over 255 gives
  // (100 * 128 + 255 * 127) / 255 = 177.2, so 177. Alpha 0 leaves the magenta and alpha 255 the
  // texel.
  const auto blend = [&](int source, int under) {
    return static_cast<uint8_t>(std::lround((source * t[3] + under * (255 - t[3])) / 255.0));
  };
  return {blend(t[0], 255), blend(t[1], 0), blend(t[2], 255), 255};
}

// Takes the worst channel and not an average, so an error in a single channel cannot hide behind
// three good ones.
int MaxDifference(const Pixel& a, const Pixel& b) {
  int most = 0;
  for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(int{a[c]} - int{b[c]}));
  return most;
}

// Textures like the sample's, written into entries and decoded again: an opaque DXT1 gradient, a
// DXT3 disc with soft alpha edges, and two DXT3 frames of one size.
struct DrawnTexture {
  std::string name;
  std::unique_ptr<Texture> texture;
};

std::vector<DrawnTexture> SampleLikeTextures(Bank& bank) {
  std::vector<DrawnTexture> out;
  // Sends each texture through an entry, so that the drawing tests see frames decoded from stored
  // blocks.
  const auto decoded = [&](Texture made) {
    AssetEntry& entry = bank.Empty();
    made.ApplyToEntry(entry);
    return std::make_unique<Texture>(entry);
  };
  out.push_back({"DXT1 gradient", decoded(FromImage(Testing::SmoothGradient(64, 32), TextureFormat::DXT1))});
  out.push_back({"DXT3 with alpha", decoded(FromImage(Testing::AlphaShapes(32, 32), TextureFormat::DXT3))});
  Texture frames = FromImage(Testing::HardEdges(16, 16), TextureFormat::DXT3);
  frames.AddFrameFromFileInMemory(Png(Testing::AlphaShapes(16, 16)), "frame1.png");
  out.push_back({"two DXT3 frames", decoded(std::move(frames))});
  return out;
}

TEST(TextureDraw, ShowsTheFrameOverMagentaAtTheDestination) {
  Bank bank;
  for (const DrawnTexture& drawn : SampleLikeTextures(bank)) {
    const Texture& texture = *drawn.texture;
    // -1 and FrameCount lie just outside the frames and must show frame 0. For the textures with
    // one frame, index 1 is outside as well.
    for (const int32_t index : {-1, 0, 1, texture.FrameCount()}) {
      SCOPED_TRACE(drawn.name + ", frame index " + std::to_string(index));
      const int32_t shownFrame = index >= 0 && index < texture.FrameCount() ? index : 0;
      const Image frame = texture.FrameTexture(shownFrame)->LevelImage(0);
      // A destination larger than the frame, away from the target's corner.
      const gfx::Rect destination{5, 7, 5 + texture.Width() + 10, 7 + texture.Height() + 6};
      // Three spare pixels to the right and below, plus the offset on the left and top, leave a
      // border on every side that drawing must not touch.
      gfx::ImageTarget target(static_cast<uint32_t>(destination.Right + 3),
                              static_cast<uint32_t>(destination.Bottom + 3));
      texture.Draw(target, destination, index);
      const Image& shown = target.Picture();
      int worst = 0;
      for (uint32_t y = 0; y < shown.Height(); ++y) {
        for (uint32_t x = 0; x < shown.Width(); ++x) {
          // Made signed before subtracting, because pixels left of or above the destination have
          // to come out negative for the test below.
          const int32_t fx = static_cast<int32_t>(x) - destination.Left, fy = static_cast<int32_t>(y) - destination.Top;
          Pixel want = kUntouched;
          if (fx >= 0 && fy >= 0 && fx < destination.Width() && fy < destination.Height()) {
            // Three zones are expected: the blended frame at the top left, magenta over the rest
            // of the destination, and untouched pixels outside it.
            want = fx < texture.Width() && fy < texture.Height() ? OverMagenta(frame.At(fx, fy)) : kMagenta;
          }
          worst = std::max(worst, MaxDifference(shown.At(x, y), want));
        }
      }
      // A difference of 2 in a channel is allowed, since Draw may round its blend differently from
      // the floating-point sum used here.
      EXPECT_LE(worst, 2);
    }
  }
}

TEST(TextureDraw, CutsTheDestinationToTheBackBuffer) {
  Bank bank;
  const auto textures = SampleLikeTextures(bank);
  // The first texture is the 64 x 32 gradient, which the bounds 64 and 32 in the expected colour
  // below depend on.
  const Texture& texture = *textures[0].texture;
  struct Case {
    gfx::Rect destination;
    gfx::Rect painted;  // the part of the target that shows the back buffer; nothing when empty
  };
  // The first case asks for 1100 x 1050, more than the 1024 x 1024 back buffer, so only that much
  // may be painted. The other three have no area and must leave the target alone.
  const Case cases[] = {
      {{0, 0, 1100, 1050}, {0, 0, 1024, 1024}},
      {{10, 20, 10, 500}, {}},     // no width
      {{10, 20, 500, 20}, {}},     // no height
      {{300, 300, 200, 100}, {}},  // negative size
  };
  for (const Case& c : cases) {
    gfx::ImageTarget target(1100, 1100);
    texture.Draw(target, c.destination, 0);
    const Image& shown = target.Picture();
    // The points sit on both sides of the cut: 1023, 1023 is the last pixel shown, while 1024, 5
    // and 5, 1024 are just past the right and bottom edges. 0, 0 falls inside the frame and 100,
    // 100 on the clear colour.
    for (const auto& [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{
             {0, 0}, {100, 100}, {1023, 1023}, {1024, 5}, {5, 1024}, {1099, 1099}}) {
      const bool painted = static_cast<int32_t>(x) >= c.painted.Left && static_cast<int32_t>(x) < c.painted.Right &&
                           static_cast<int32_t>(y) >= c.painted.Top && static_cast<int32_t>(y) < c.painted.Bottom;
      const Pixel want =
          !painted ? kUntouched
                   : (x < 64 && y < 32 ? OverMagenta(texture.D3DTexture()->LevelImage(0).At(x, y)) : kMagenta);
      EXPECT_LE(MaxDifference(shown.At(x, y), want), 2) << x << ", " << y;
    }
  }
}

TEST(TextureDraw, AnEmptyFrameSlotShowsOnlyTheClearColour) {
  Bank bank;
  // An 8 x 8 DXT1 top level takes 32 bytes; the sub-header gives the frame 8.
  const TextureSubHeader h = RawSubHeader(8, 8, 31, 1, 8);
  // The 8 bytes of data match the sub-header, so the entry loads and only the frame is missing.
  Texture empty(bank.Entry(h.ToBytes(), std::vector<uint8_t>(8)));
  ASSERT_EQ(empty.FrameTexture(0), nullptr);
  Texture disposed = FromImage(Testing::SmoothGradient(8, 8), TextureFormat::DXT1);
  disposed.Dispose();
  // Covers both ways of having nothing to draw: a slot whose texture is null and a texture that
  // was disposed. Neither may raise an error or leave the target unpainted.
  for (const Texture* texture : {&empty, &disposed}) {
    gfx::ImageTarget target(12, 12);
    texture->Draw(target, {0, 0, 12, 12}, 0);
    // The destination covers the whole target, so magenta in two opposite corners shows that the
    // clear colour was presented across it.
    EXPECT_EQ(target.Picture().At(0, 0), kMagenta);
    EXPECT_EQ(target.Picture().At(11, 11), kMagenta);
  }
}

}  // namespace
}  // namespace Myrel::ContentManagement

namespace Myrel::ContentManagement {
namespace {

// A caller may keep frame 0 after the texture is gone, and it stays as it was handed out even
// when the texture rewrites its frames afterwards.
TEST(Texture, FrameZeroIsSharedWithTheCaller) {
  // Declared outside the block so that it outlives both the texture and the bank; the checks at
  // the end then rest on the caller's share of the frame alone.
  std::shared_ptr<const gfx::GfxTexture> kept;
  gfx::Image top;
  {
    Bank bank;
    Texture texture = FromImage(Testing::SmoothGradient(16, 16), TextureFormat::DXT1);
    kept = texture.D3DTexture();
    top = kept->LevelImage(0);
    // The same object and not a copy: the caller and the texture share frame 0.
    EXPECT_EQ(kept.get(), texture.FrameTexture(0));
    texture.AddFrameFromFileInMemory(Png(Testing::Noise(16, 16)), "noise.png");
    texture.ApplyToEntry(bank.Empty());
    // After the changes, frame 0 is a different object. Frames already handed out must be replaced
    // and not altered in place, or the caller's picture would change under it.
    EXPECT_NE(texture.D3DTexture().get(), kept.get());
  }
  EXPECT_EQ(kept->Format(), PixelFormat::DXT1);
  EXPECT_EQ(kept->LevelImage(0), top);
}

}  // namespace
}  // namespace Myrel::ContentManagement
