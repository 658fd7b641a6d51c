/*
 * Builds textures as chains of encoded mip levels, from images or from files in memory, and writes
 * them back out. Loading settles format, size and level count first, then either keeps a DDS
 * file's own levels or encodes a chain made from the top picture. Each path ends in the
 * constructor, which checks the byte size of every level. Replacing level 0 marks the smaller
 * levels stale until GenerateMipSubLevels rebuilds them, and a change to level data also drops the
 * device texture.
 */
#include "myrel/graphics/gfx/GfxTexture.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/graphics/gfx/internal/DDS.h"
#include "myrel/graphics/gfx/internal/MipChain.h"

namespace Myrel::ContentManagement::gfx {

namespace {

// Halves once per level but stops at 1, so a 64 x 16 texture is 2 x 1 at level 5, where 16 >> 5
// alone would give 0.
uint32_t LevelSide(uint32_t side, size_t level) { return std::max(1u, side >> level); }

uint32_t TargetSide(uint32_t requested, uint32_t fileSide) {
  // Without a requested side, the file's side is raised to the next power of two: 300 becomes 512
  // and 256 stays.
  return requested != 0 ? requested : std::bit_ceil(fileSide);
}

uint32_t ChainLength(uint32_t requested, uint32_t width, uint32_t height) {
  const uint32_t full = MipChain::FullChainLength(width, height);
  // Zero asks for the full chain, and a request beyond it is cut to it, so the constructor's limit
  // on the level count holds.
  return requested == 0 || requested > full ? full : requested;
}

void CheckFormat(PixelFormat format) {
  if (!IsSupported(format)) throw Error("pixel format " + PixelFormatName(format) + " is not supported for textures");
}

std::vector<std::vector<uint8_t>> EncodeChain(std::vector<Image> chain, PixelFormat format, DXTQuality quality) {
  std::vector<std::vector<uint8_t>> levels;
  levels.reserve(chain.size());
  for (const Image& level : chain) levels.push_back(EncodeLevel(format, level, quality));
  return levels;
}

// A DDS file's own levels, in `format`, completed to `levelCount` by the box filter.
std::vector<std::vector<uint8_t>> LevelsFromSurface(const DDS::Surface& surface, PixelFormat format,
                                                    uint32_t levelCount, DXTQuality quality) {
  std::vector<std::vector<uint8_t>> levels;
  levels.reserve(levelCount);
  const size_t kept = std::min<size_t>(levelCount, surface.Levels.size());
  Image last;
  for (size_t i = 0; i < kept; ++i) {
    const uint32_t width = LevelSide(surface.Width, i), height = LevelSide(surface.Height, i);
    // True for the smallest level taken from the file when more must follow. It has to be decoded
    // even if its format already fits, because the missing levels are filtered from its pixels.
    const bool lastKept = i + 1 == kept && kept < levelCount;
    if (surface.Format == format && !lastKept) {
      // A level already in the target format is copied as bytes, which avoids the loss of decoding
      // and encoding it again.
      levels.push_back(surface.Levels[i]);
      continue;
    }
    Image pixels = DecodeLevel(surface.Format, surface.Levels[i], width, height);
    levels.push_back(surface.Format == format ? surface.Levels[i] : EncodeLevel(format, pixels, quality));
    if (lastKept) last = std::move(pixels);
  }
  if (kept < levelCount) {
    // The chain starts with the last kept level itself, hence the extra 1 and the loop from 1.
    // With 3 levels in the file and 8 wanted, Build is asked for 6 and the last 5 are appended.
    auto chain = MipChain::Build(std::move(last), static_cast<uint32_t>(levelCount - kept + 1));
    for (size_t i = 1; i < chain.size(); ++i) levels.push_back(EncodeLevel(format, chain[i], quality));
  }
  return levels;
}

}  // namespace

GfxTexture::GfxTexture(PixelFormat format, uint32_t width, uint32_t height, std::vector<std::vector<uint8_t>> levels)
    : m_Format(format), m_Width(width), m_Height(height), m_Levels(std::move(levels)) {
  // The format and size are checked before GetLevelDesc computes byte sizes from them. The checks
  // read m_Levels, since the levels parameter has already been moved from.
  CheckFormat(format);
  Image::CheckSize(width, height, "texture");
  if (m_Levels.empty() || m_Levels.size() > MipChain::FullChainLength(width, height)) {
    throw Error("a texture of " + std::to_string(width) + " x " + std::to_string(height) + " cannot have " +
                std::to_string(m_Levels.size()) + " levels");
  }
  for (uint32_t i = 0; i < LevelCount(); ++i) {
    const LevelDesc desc = GetLevelDesc(i);
    if (m_Levels[i].size() != desc.Size) {
      throw Error("texture level " + std::to_string(i) + " holds " + std::to_string(m_Levels[i].size()) +
                  " bytes, not " + std::to_string(desc.Size));
    }
  }
}

GfxTexture GfxTexture::FromImage(const Image& top, PixelFormat format, uint32_t mipLevels, DXTQuality quality) {
  CheckFormat(format);
  Image::CheckSize(top.Width(), top.Height(), "texture");
  GfxTexture texture(format, top.Width(), top.Height(), EncodeChain(MipChain::Build(top, mipLevels), format, quality));
  // The constructor takes no quality, so it is handed over separately.
  texture.SetQuality(quality);
  return texture;
}

GfxTexture GfxTexture::CreateFromFileInMemory(std::span<const uint8_t> file, const std::string& source) {
  return CreateFromFileInMemoryEx(file, CreateOptions{}, source);
}

GfxTexture GfxTexture::CreateFromFileInMemoryEx(std::span<const uint8_t> file, const CreateOptions& options,
                                                const std::string& source, ImageInfo* info) {
  GfxTexture texture = CreateLevels(file, options, source, info);
  texture.SetQuality(options.Quality);
  return texture;
}

GfxTexture GfxTexture::CreateLevels(std::span<const uint8_t> file, const CreateOptions& options,
                                    const std::string& source, ImageInfo* info) {
  const DXTQuality quality = options.Quality;
  // An unsupported requested format is refused before the file is parsed.
  if (options.Format != PixelFormat::Unknown) CheckFormat(options.Format);
  ImageInfo found;
  if (DDS::HasSignature(file)) {
    const DDS::Surface surface = DDS::Read(file, source);
    found = {surface.Width, surface.Height, static_cast<uint32_t>(surface.Levels.size()), surface.Format,
             ImageFileFormat::DDS};
    // Filled in before the size check and the encoding, so the caller has the file's properties
    // even if a later step throws. They describe the file, not the resulting texture.
    if (info) *info = found;
    const PixelFormat format = options.Format == PixelFormat::Unknown ? surface.Format : options.Format;
    const uint32_t width = TargetSide(options.Width, surface.Width);
    const uint32_t height = TargetSide(options.Height, surface.Height);
    Image::CheckSize(width, height, "texture");
    const uint32_t levelCount = ChainLength(options.MipLevels, width, height);
    // The file's levels are usable only at its own size. A 300 x 200 file with no requested size
    // becomes 512 x 256 and takes the path below, which resizes the top level and builds a new
    // chain from it.
    if (width == surface.Width && height == surface.Height) {
      return GfxTexture(format, width, height, LevelsFromSurface(surface, format, levelCount, quality));
    }
    const Image top = DecodeLevel(surface.Format, surface.Levels[0], surface.Width, surface.Height);
    return GfxTexture(format, width, height,
                      EncodeChain(MipChain::Build(top.Resized(width, height), levelCount), format, quality));
  }
  Image image = ImageFile::Read(file, source, &found);
  if (info) *info = found;
  // Unlike the DDS path, which keeps the file's format by default, other files become A8R8G8B8
  // unless a format is requested.
  const PixelFormat format = options.Format == PixelFormat::Unknown ? PixelFormat::A8R8G8B8 : options.Format;
  const uint32_t width = TargetSide(options.Width, image.Width());
  const uint32_t height = TargetSide(options.Height, image.Height());
  Image::CheckSize(width, height, "texture");
  const uint32_t levelCount = ChainLength(options.MipLevels, width, height);
  if (width != image.Width() || height != image.Height()) image = image.Resized(width, height);
  return GfxTexture(format, width, height, EncodeChain(MipChain::Build(std::move(image), levelCount), format, quality));
}

void GfxTexture::RequireLevel(uint32_t level) const {
  if (level >= m_Levels.size()) {
    throw std::out_of_range("texture level " + std::to_string(level) + " of " + std::to_string(m_Levels.size()));
  }
}

LevelDesc GfxTexture::GetLevelDesc(uint32_t level) const {
  // Throws out_of_range for a missing level, so callers that get a description first can index
  // m_Levels directly.
  RequireLevel(level);
  const uint32_t width = LevelSide(m_Width, level), height = LevelSide(m_Height, level);
  return {m_Format, width, height, LevelByteSize(m_Format, width, height)};
}

std::span<const uint8_t> GfxTexture::LevelData(uint32_t level) const {
  RequireLevel(level);
  return m_Levels[level];
}

Image GfxTexture::LevelImage(uint32_t level) const {
  const LevelDesc desc = GetLevelDesc(level);
  return DecodeLevel(m_Format, m_Levels[level], desc.Width, desc.Height);
}

void GfxTexture::SetLevelData(uint32_t level, std::vector<uint8_t> bytes) {
  // Both the level and the byte count are checked before anything changes, so a refused call
  // leaves the texture as it was.
  const LevelDesc desc = GetLevelDesc(level);
  if (bytes.size() != desc.Size) {
    throw Error("texture level " + std::to_string(level) + " takes " + std::to_string(desc.Size) + " bytes, not " +
                std::to_string(bytes.size()));
  }
  m_Levels[level] = std::move(bytes);
  // Only level 0 is the source of the others. Setting a smaller level leaves the flag alone, but a
  // later rebuild overwrites that level.
  if (level == 0) m_SubLevelsStale = true;
  m_DeviceTexture.reset();
}

void GfxTexture::GenerateMipSubLevels() {
  // With no stale mark this returns at once, which keeps smaller levels that were loaded or set by
  // hand.
  if (!m_SubLevelsStale) return;
  // Asking for the present level count keeps the chain's indices within m_Levels. Level 0 is
  // decoded as the source and is not encoded again.
  auto chain = MipChain::Build(LevelImage(0), LevelCount());
  for (size_t i = 1; i < chain.size(); ++i) m_Levels[i] = EncodeLevel(m_Format, chain[i], m_Quality);
  m_SubLevelsStale = false;
  m_DeviceTexture.reset();
}

std::vector<uint8_t> GfxTexture::SaveToFileInMemory(ImageFileFormat type) const {
  if (Empty()) throw Error("cannot save an empty texture");
  // DDS stores the encoded levels as they are; the other types get only level 0, decoded to an
  // image.
  if (type == ImageFileFormat::DDS) return DDS::Write({m_Format, m_Width, m_Height, m_Levels});
  return ImageFile::Write(LevelImage(0), type);
}

void GfxTexture::SaveToFile(const std::filesystem::path& path, ImageFileFormat type) const {
  // The whole file is encoded in memory before the write begins, so a failed encoding never
  // touches the path.
  WriteFileAtomically(path, SaveToFileInMemory(type));
}

}  // namespace Myrel::ContentManagement::gfx
