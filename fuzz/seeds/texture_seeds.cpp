/*
 * Produces texture entries by sending a generated picture through the library's own path: encoded
 * as TGA, loaded as a texture, applied to an archive entry. The entry's sub-header and data are
 * then packed into the single buffer that the texture_entry target takes apart again.
 */
#include <memory>

#include "fuzz/seeds/Seeds.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/ImageFile.h"

namespace Myrel::Fuzz {

namespace {

using namespace ContentManagement;
using gfx::Image;

// Channels wrap at 256: at x = 31 red is 527, stored as 15. Every third column, from x = 0, has
// alpha 60, so transparency varies inside a 4 x 4 block.
Image Picture(uint32_t width, uint32_t height) {
  Image image(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      image.Set(x, y, {uint8_t(x * 17), uint8_t(y * 29), uint8_t((x ^ y) * 11), uint8_t(x % 3 ? 255 : 60)});
    }
  }
  return image;
}

// The fuzz target's input: the sub-header's length, the sub-header, the entry's data.
Seed EntryInput(const std::vector<uint8_t>& subHeader, const std::vector<uint8_t>& data) {
  // One byte holds the length, so the sub-header may have at most 255 bytes.
  Seed seed{static_cast<uint8_t>(subHeader.size())};
  seed.insert(seed.end(), subHeader.begin(), subHeader.end());
  seed.insert(seed.end(), data.begin(), data.end());
  return seed;
}

// What ApplyToEntry writes for the given frames (one frame: packed, several: raw).
Seed Written(TextureFormat format, uint32_t width, uint32_t height, int frames) {
  // Bank and entry refer back to their owner, so the archive is declared first and destroyed last.
  Archives::BIGArchive archive(0);
  auto bank = std::make_unique<Archives::BIGBank>("GBANK_SEEDS", 1, 1, archive);
  Archives::AssetEntry entry("TEX_SEED", 1, 1, *bank);
  const auto file = gfx::ImageFile::Write(Picture(width, height), gfx::ImageFileFormat::TGA);
  Texture texture = Texture::FromFileInMemory(file, format, "seed.tga");
  // Starts at 1 because loading the file already made the first frame; frames = 2 adds one more,
  // from the same picture.
  for (int k = 1; k < frames; ++k) texture.AddFrameFromFileInMemory(file, "seed.tga");
  texture.ApplyToEntry(entry);
  return EntryInput(entry.SubHeader(), entry.Data());
}

std::vector<Seed> TextureSeeds() {
  std::vector<Seed> seeds = {Written(TextureFormat::DXT1, 16, 16, 1), Written(TextureFormat::DXT3, 8, 8, 1),
                             Written(TextureFormat::DXT1, 8, 4, 2), Written(TextureFormat::DXT3, 2, 2, 1),
                             Written(TextureFormat::DXT1, 32, 8, 1)};
  // FormatCode 35, read as DXT3.
  Seed alias = Written(TextureFormat::DXT3, 4, 4, 2);
  // The 1 skips the length byte and 12 is the offset inside the sub-header, so index 13 of the
  // seed changes.
  alias[1 + 12] = 35;
  seeds.push_back(alias);
  return seeds;
}

const RegisterSeeds kTexture("texture_entry", TextureSeeds);

}  // namespace

}  // namespace Myrel::Fuzz
