/*
 * Draws the sample's textures in memory and writes them as an archive of two banks, one for the
 * GUI and one for the main textures. MainTextures and GuiTextures list descriptions whose frames
 * come from the drawing functions; AddTexture encodes each frame as PNG, has Texture read it, and
 * stores the result as an entry. A texture's place in its list decides its ID, so inserting or
 * reordering changes IDs.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "myrel/archives/AssetEntry.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/Image.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "tools/sample/SampleWriters.h"

namespace Myrel::Samples {

namespace {

using Archives::AssetEntry;
using Archives::BIGArchive;
using Archives::BIGBank;
using ContentManagement::Texture;
using ContentManagement::TextureFormat;
using ContentManagement::gfx::Image;
using ContentManagement::gfx::ImageFile;
using ContentManagement::gfx::ImageFileFormat;
using Rgba = std::array<uint8_t, 4>;

// Spreads positions 0 to length - 1 over 0 to 255, rounding down: with length 64, 32 gives 129 and
// 63 gives 255. A length below two gives 0, which avoids dividing by zero.
uint8_t Ramp(uint32_t at, uint32_t length) { return static_cast<uint8_t>(length < 2 ? 0 : 255 * at / (length - 1)); }

Image Gradient(uint32_t width, uint32_t height) {
  Image image(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) image.Set(x, y, {Ramp(x, width), Ramp(y, height), 128, 255});
  }
  return image;
}

// `cell` is the side of a square in pixels and must not be zero. With cell 4, pixel (5, 0) has the
// odd sum 1 + 0, so it takes `b`.
Image Checker(uint32_t side, uint32_t cell, Rgba a, Rgba b) {
  Image image(side, side);
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) image.Set(x, y, ((x / cell + y / cell) % 2 == 0) ? a : b);
  }
  return image;
}

// A filled disc on a transparent ground, for the textures whose alpha matters.
Image Disc(uint32_t side, Rgba colour) {
  Image image(side, side);
  // Signed, so that offsets left of and above the centre can be negative. Side 32 gives centre 16
  // and radius 15: the disc spans pixels 1 to 31, and row 0 and column 0 stay transparent.
  const int64_t centre = side / 2;
  const int64_t radius = side / 2 - 1;
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      const int64_t dx = x - centre;
      const int64_t dy = y - centre;
      image.Set(x, y, dx * dx + dy * dy <= radius * radius ? colour : Rgba{0, 0, 0, 0});
    }
  }
  return image;
}

// Three by five glyphs, one row of three bits each, the high bit leftmost.
constexpr std::array<std::pair<char, std::array<uint8_t, 5>>, 5> kGlyphs = {{
    {'M', {0b101, 0b111, 0b111, 0b101, 0b101}},
    {'Y', {0b101, 0b101, 0b010, 0b010, 0b010}},
    {'R', {0b110, 0b101, 0b110, 0b101, 0b101}},
    {'E', {0b111, 0b100, 0b110, 0b100, 0b111}},
    {'L', {0b100, 0b100, 0b100, 0b100, 0b111}},
}};

// `column` must be 0 to 2 and `row` 0 to 4; a letter without a glyph gives no ink.
bool GlyphBit(char letter, uint32_t column, uint32_t row) {
  for (const auto& [glyph, rows] : kGlyphs) {
    if (glyph == letter) return (rows[row] >> (2 - column)) & 1;
  }
  return false;
}

// "MYREL" in white on blue, each glyph cell four columns wide with a one-row margin above.
Image Banner(uint32_t width) {
  const std::string word = "MYREL";
  const uint32_t height = width / 4;
  // Twenty-one columns: a left margin, then three of glyph and one of gap for each letter. Width
  // 128 gives 6 pixels a column; a width below 21 would give 0 and break the divisions below.
  const uint32_t pixel = width / (4 * static_cast<uint32_t>(word.size()) + 1);
  Image image(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t column = x / pixel;
      const uint32_t row = y / pixel;
      // In the margin the letter is set past the word, so the ink test stops before it uses
      // `column - 1`, which would wrap round. At width 128, x = 30 is column 5: letter 1, glyph
      // column 0.
      const uint32_t letter = column == 0 ? word.size() : (column - 1) / 4;
      const bool ink = letter < word.size() && row >= 1 && row <= 5 && (column - 1) % 4 < 3 &&
                       GlyphBit(word[letter], (column - 1) % 4, row - 1);
      image.Set(x, y, ink ? Rgba{255, 255, 255, 255} : Rgba{30, 60, 160, 255});
    }
  }
  return image;
}

std::vector<uint8_t> AsPng(const Image& image) { return ImageFile::Write(image, ImageFileFormat::PNG); }

struct TextureDesc {
  std::string symbol;
  TextureFormat format;
  std::vector<Image> frames;
};

// At the best quality, so that the sample's bytes stay those it has always had.
void AddTexture(BIGBank& bank, uint32_t id, const TextureDesc& desc) {
  // The first frame creates the texture and the rest are appended in order; `at` throws if there
  // is no frame.
  Texture texture = Texture::FromFileInMemory(AsPng(desc.frames.at(0)), desc.format, desc.symbol,
                                              ContentManagement::gfx::DXTQuality::Best);
  for (size_t i = 1; i < desc.frames.size(); ++i) {
    texture.AddFrameFromFileInMemory(AsPng(desc.frames[i]), desc.symbol);
  }
  auto entry = std::make_unique<AssetEntry>(desc.symbol, id, kTextureType, bank);
  texture.ApplyToEntry(*entry);
  bank.AddEntry(std::move(entry));
}

std::vector<TextureDesc> MainTextures(uint32_t scale) {
  const uint32_t s = SideFactor(scale);
  std::vector<TextureDesc> textures = {
      {"TEX_GRADIENT", TextureFormat::DXT1, {Gradient(64 * s, 32 * s)}},
      {"TEX_CHECKER", TextureFormat::DXT1, {Checker(32 * s, 4 * s, {230, 230, 230, 255}, {40, 40, 40, 255})}},
      {"TEX_BANNER", TextureFormat::DXT1, {Banner(128 * s)}},
      {"TEX_ORB", TextureFormat::DXT3, {Disc(32 * s, {250, 180, 40, 255})}},
      // Two frames of one size: the flag waves from one to the other.
      {"TEX_FLAG_ANIMATED",
       TextureFormat::DXT3,
       {Checker(16 * s, 2 * s, {200, 30, 30, 255}, {250, 250, 250, 255}),
        Checker(16 * s, 2 * s, {250, 250, 250, 255}, {200, 30, 30, 255})}},
  };
  // The tiles grow in number, not in size.
  for (uint32_t i = 0; i < 2 * scale; ++i) {
    // Stays within 40 to 239, so it fits a byte: i = 6 gives 40 + 222 % 200 = 62.
    const uint8_t shade = static_cast<uint8_t>(40 + (i * 37) % 200);
    char symbol[32];
    std::snprintf(symbol, sizeof symbol, "TEX_TILE_%03u", i + 1);
    textures.push_back({symbol, TextureFormat::DXT1, {Checker(16, 8, {shade, 90, 60, 255}, {60, shade, 90, 255})}});
  }
  return textures;
}

std::vector<TextureDesc> GuiTextures(uint32_t scale) {
  const uint32_t s = SideFactor(scale);
  return {
      {"GUI_BUTTON", TextureFormat::DXT1, {Gradient(64 * s, 16 * s)}},
      {"GUI_CURSOR", TextureFormat::DXT3, {Disc(16 * s, {255, 255, 255, 255})}},
  };
}

}  // namespace

// Links take GUI textures from the first bank and main textures from the second.
void WriteTextures(const std::filesystem::path& path, uint32_t scale) {
  BIGArchive archive(0);
  BIGBank& gui = AddBank(archive, "GBANK_GUI_PC", 1);
  uint32_t id = kFirstGuiTexture;
  for (const auto& texture : GuiTextures(scale)) AddTexture(gui, id++, texture);
  BIGBank& main = AddBank(archive, "GBANK_MAIN_PC", 2);
  // Numbering starts afresh for this bank: the GUI textures took 101 and 102, these take 1
  // upwards.
  id = 1;
  for (const auto& texture : MainTextures(scale)) AddTexture(main, id++, texture);
  SaveWithTypeTables(archive, path);
}

}  // namespace Myrel::Samples
