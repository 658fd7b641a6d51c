/*
 * Turns texture entries and image files into one GfxTexture per frame, and writes the frames back
 * into an entry. An entry's data is cut into equal strides; each becomes a DDS image in FrameImage
 * and a texture in CreateFrame, while image files go through FrameFromFile. ApplyToEntry runs the
 * other way: it settles format and mip levels, lays the levels out by LayoutFor, and packs the top
 * level only when there is a single frame. The sub-header, the frame list and the source sizes
 * describe the same frames and have to change together.
 */
#include "myrel/graphics/Texture.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "myrel/archives/AssetEntry.h"
#include "myrel/codecs/LZO.h"
#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/graphics/DXHandler.h"
#include "myrel/graphics/gfx/Sprite.h"
#include "myrel/graphics/gfx/internal/DDS.h"
#include "myrel/graphics/gfx/internal/MipChain.h"

namespace Myrel::ContentManagement {

namespace {

using gfx::GfxTexture;
using gfx::PixelFormat;

// PackedFrame uses this both to size its buffer and as an argument to CompressChunk, so the two
// cannot drift apart.
constexpr int32_t kChunkTrailCount = 3;
// LZO1X cannot unpack to more than 255 bytes per input byte (each zero byte of a length
// extension adds 255), so this bounds what a chunk of a given length can yield.
constexpr uint64_t kMaxUnpackRatio = 256;
constexpr uint16_t kMaxFrames = 0xFFFF;

std::string Describe(const Archives::AssetEntry& entry) {
  return "texture entry '" + entry.DevSymbolName() + "' (ID " + std::to_string(entry.ID()) + ")";
}

// Halves once per level but stops at 1: a side of 2 gives 2, 1, 1. The level must stay below 32,
// the width of the shifted value.
uint32_t LevelSide(uint32_t side, uint32_t level) { return std::max(1u, side >> level); }

// Every code but DXT1's yields DXT3, unknown codes included, so callers that care must check the
// code first.
PixelFormat PixelFormatOf(uint16_t formatCode) {
  return formatCode == TextureSubHeader::kFormatCodeDXT1 ? PixelFormat::DXT1 : PixelFormat::DXT3;
}

size_t RealLevelSize(PixelFormat format, uint32_t width, uint32_t height, uint32_t level) {
  return gfx::LevelByteSize(format, LevelSide(width, level), LevelSide(height, level));
}

// Writes the low byte first whatever the host's byte order, as DDS header fields require.
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The top level of a packed frame: the chunk must unpack to exactly FirstLevelSize bytes.
std::vector<uint8_t> UnpackTopLevel(std::span<const uint8_t> chunk, uint32_t firstLevelSize, uint64_t offset,
                                    const std::string& source) {
  // Keeps a damaged FirstLevelSize from causing a huge allocation: a 10-byte chunk gets at most
  // 256 * 10 + 1024 = 3584 bytes, whatever size the sub-header claims.
  const uint64_t capacity = std::min<uint64_t>(firstLevelSize, kMaxUnpackRatio * chunk.size() + 1024);
  std::vector<uint8_t> top(capacity);
  // Goes in as the room available and comes back as the number of bytes unpacked.
  uint32_t produced = static_cast<uint32_t>(capacity);
  try {
    LZO::DecompressChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), top.data(), &produced);
  } catch (const Error& e) {
    throw FormatError(source, offset, std::string("the packed top level cannot be unpacked: ") + e.what());
  }
  if (produced != firstLevelSize) {
    throw FormatError(source, offset,
                      "the packed top level unpacks to " + std::to_string(produced) + " bytes, not the " +
                          std::to_string(firstLevelSize) + " of FirstLevelSize");
  }
  return top;
}

// The DDS image one frame is decoded through: the fixed header, then the frame's levels.
std::vector<uint8_t> FrameImage(const TextureSubHeader& h, std::span<const uint8_t> stored, uint64_t offset,
                                const std::string& source) {
  const auto header = h.DecodingDDSHeader();
  std::vector<uint8_t> image(header.begin(), header.end());
  // A packed size of 0 marks a frame stored unpacked, so its bytes already are the levels in
  // order.
  if (h.FirstLevelPackedSize == 0) {
    image.insert(image.end(), stored.begin(), stored.end());
    return image;
  }
  // The packed size covers the top level only; the smaller levels follow it unpacked. The stored
  // bytes must be at least that long, because span::first does not check.
  const auto top = UnpackTopLevel(stored.first(h.FirstLevelPackedSize), h.FirstLevelSize, offset, source);
  const auto rest = stored.subspan(h.FirstLevelPackedSize);
  image.reserve(image.size() + top.size() + rest.size());
  image.insert(image.end(), top.begin(), top.end());
  image.insert(image.end(), rest.begin(), rest.end());
  return image;
}

// A frame's texture from its DDS image. The levels are read by their real block counts, as many
// as the frame's bytes hold (the FirstLevelSize / 4^i rule gives fewer bytes than the real
// levels need where a side is not a multiple of 4); the rest of the chain is made from the last
// level read. nullptr when not even the top level is there.
std::unique_ptr<GfxTexture> CreateFrame(const TextureSubHeader& h, std::vector<uint8_t> image,
                                        const std::string& source) {
  const uint32_t width = h.Width, height = h.Height;
  // A size that cannot be decoded makes an empty slot instead of an error, so the texture's other
  // frames still load.
  if (width == 0 || height == 0 || width > gfx::Image::kMaxSide || height > gfx::Image::kMaxSide) return nullptr;
  const PixelFormat format = static_cast<PixelFormat>(h.FourCC());
  // A level count of 0 is read as 1, and a count beyond the full chain is cut to it.
  const uint32_t described =
      std::min<uint32_t>(std::max<uint32_t>(h.MipLevels, 1), gfx::MipChain::FullChainLength(width, height));
  // The image must begin with the DDS header, as FrameImage builds it, or this subtraction wraps.
  const size_t available = image.size() - gfx::DDS::kHeaderSize;
  uint32_t present = 0;
  // Counts the levels that fit completely. For DXT1 at 16 x 16 the real sizes are 128, 32, 8, 8
  // and 8; with 170 bytes available the running total reaches 168 after three levels and 176 after
  // the fourth, so three are present.
  for (size_t used = 0; present < described; ++present) {
    used += RealLevelSize(format, width, height, present);
    if (used > available) break;
  }
  if (present == 0) return nullptr;
  // Offset 28 is the mip count field of a DDS file. It must match the levels that are really
  // there, or the loader would be told of levels the bytes do not hold.
  PutU32(image, 28, present);
  try {
    GfxTexture::CreateOptions options;
    options.Width = width;
    options.Height = height;
    return std::make_unique<GfxTexture>(GfxTexture::CreateFromFileInMemoryEx(image, options, source));
  } catch (const Error&) {
    return nullptr;
  }
}

std::unique_ptr<GfxTexture> FrameFromFile(std::span<const uint8_t> file, PixelFormat format, gfx::DXTQuality quality,
                                          const std::string& source, Texture::ImageSize& imageSize) {
  GfxTexture::CreateOptions options;
  options.Format = format;
  options.Quality = quality;
  gfx::ImageInfo info;
  auto frame = std::make_unique<GfxTexture>(GfxTexture::CreateFromFileInMemoryEx(file, options, source, &info));
  // This is the size of the image in the file, which can differ from that of the texture made from
  // it. It is set only when loading succeeds.
  imageSize = {info.Width, info.Height};
  return frame;
}

}  // namespace

Texture::Texture(Archives::AssetEntry& entry) {
  const std::string source = Describe(entry);
  m_SubHeader = TextureSubHeader(entry.SubHeader(), source + " sub-header");
  if (!m_SubHeader.IsDecodable()) {
    throw Error(source + ": format code " + std::to_string(m_SubHeader.FormatCode) +
                " is neither DXT1 (31) nor DXT3 (32, 35)");
  }
  const uint64_t stride = m_SubHeader.StoredFrameLength(source + " sub-header");
  // Multiplied in 64 bits, so the comparison with the data length below is made on the full
  // product.
  const uint64_t needed = stride * m_SubHeader.FrameCount;
  const uint8_t* data = entry.GetData();
  const std::span<const uint8_t> bytes(data, entry.Length());
  // This check is what keeps each subspan in the loop inside the data: the last frame ends exactly
  // at the needed length. Three frames of 1000 bytes start at 0, 1000 and 2000 and need 3000.
  if (needed > bytes.size()) {
    throw FormatError(source, bytes.size(),
                      std::to_string(m_SubHeader.FrameCount) + " frames of " + std::to_string(stride) + " bytes need " +
                          std::to_string(needed) + " bytes of data, the entry holds " + std::to_string(bytes.size()));
  }
  m_Frames.reserve(m_SubHeader.FrameCount);
  for (uint64_t k = 0; k < m_SubHeader.FrameCount; ++k) {
    const uint64_t offset = k * stride;
    auto image = FrameImage(m_SubHeader, bytes.subspan(offset, stride), offset, source);
    // An empty slot is pushed too, so that frame indexes stay equal to positions in the entry.
    m_Frames.push_back(CreateFrame(m_SubHeader, std::move(image), source + " frame " + std::to_string(k)));
    m_SourceSizes.push_back({m_SubHeader.Width, m_SubHeader.Height});
  }
}

Texture::Texture(const std::string& filename, TextureFormat format, gfx::DXTQuality quality)
    : Texture(FromFileInMemory(ReadWholeFile(filename), format, filename, quality)) {}

Texture Texture::FromFileInMemory(std::span<const uint8_t> file, TextureFormat format, const std::string& source,
                                  gfx::DXTQuality quality) {
  Texture texture;
  texture.m_Quality = quality;
  TextureSubHeader& h = texture.m_SubHeader;
  h.FrameCount = 1;
  // Stays Unknown for any other format value, in which case FormatCode also keeps its default.
  PixelFormat pixelFormat = PixelFormat::Unknown;
  if (format == TextureFormat::DXT1) {
    h.FormatCode = TextureSubHeader::kFormatCodeDXT1;
    h.FormatInfo = TextureSubHeader::kFormatInfoDXT1;
    pixelFormat = PixelFormat::DXT1;
  } else if (format == TextureFormat::DXT3) {
    h.FormatCode = TextureSubHeader::kFormatCodeDXT3;
    h.FormatInfo = TextureSubHeader::kFormatInfoDXT3;
    pixelFormat = PixelFormat::DXT3;
  }
  ImageSize imageSize;
  texture.m_Frames.push_back(FrameFromFile(file, pixelFormat, quality, source, imageSize));
  texture.m_SourceSizes.push_back(imageSize);
  // The size comes from the finished texture, not the file, because loading rounds the sides up:
  // an image of 100 x 60 gives 128 x 64. The level count and first level size are left for
  // ApplyToEntry to fill in.
  const gfx::LevelDesc top = texture.m_Frames[0]->GetLevelDesc(0);
  h.Width = h.FrameWidth = static_cast<uint16_t>(top.Width);
  h.Height = h.FrameHeight = static_cast<uint16_t>(top.Height);
  h.Depth = 0;
  h.AlphaChannels = 1;
  return texture;
}

Texture::Texture(Texture&&) noexcept = default;
Texture& Texture::operator=(Texture&&) noexcept = default;
Texture::~Texture() { Dispose(); }

void Texture::AddFrame(const std::string& filename) { AddFrameFromFileInMemory(ReadWholeFile(filename), filename); }

void Texture::AddFrameFromFileInMemory(std::span<const uint8_t> file, const std::string& source) {
  // Checked before anything changes, so a full texture keeps its FormatCode as well as its frames.
  if (m_SubHeader.FrameCount == kMaxFrames) throw Error(source + ": a texture holds at most 65535 frames");
  if (m_SubHeader.FormatCode != TextureSubHeader::kFormatCodeDXT1) {
    m_SubHeader.FormatCode = TextureSubHeader::kFormatCodeDXT3;
  }
  ImageSize imageSize;
  auto frame = FrameFromFile(file, PixelFormatOf(m_SubHeader.FormatCode), m_Quality, source, imageSize);
  const gfx::LevelDesc top = frame->GetLevelDesc(0);
  // Compares sizes after rounding, so a 100 x 60 image fits a 128 x 64 texture. The new frame is
  // still a local here, and throwing leaves the frame list alone.
  if (top.Width != m_SubHeader.Width || top.Height != m_SubHeader.Height) {
    throw Error(source + ": a frame of " + std::to_string(top.Width) + " x " + std::to_string(top.Height) +
                " does not fit a texture of " + std::to_string(m_SubHeader.Width) + " x " +
                std::to_string(m_SubHeader.Height));
  }
  // The frame, its source size and the count grow together; SourceSize and FrameTexture use the
  // same index.
  m_Frames.push_back(std::move(frame));
  m_SourceSizes.push_back(imageSize);
  ++m_SubHeader.FrameCount;
}

void Texture::SetQuality(gfx::DXTQuality quality) {
  m_Quality = quality;
  for (auto& frame : m_Frames) {
    // Empty slots have no texture to set.
    if (frame) frame->SetQuality(quality);
  }
}

Texture::StoredLayout Texture::LayoutFor(uint32_t width, uint32_t height, uint16_t formatCode) {
  const PixelFormat format = PixelFormatOf(formatCode);
  uint32_t levels = 1;
  // Counts levels until the shorter side is 4 or less: 64 x 64 gives 64, 32, 16, 8 and 4, so five.
  for (uint32_t m = std::min(width, height); m > 4; m >>= 1) ++levels;
  const auto first = static_cast<uint32_t>(RealLevelSize(format, width, height, 0));
  // Stops at the first level whose real size differs from the top level's size divided by 4 per
  // step. DXT1 at 64 x 64 has 2048, 512, 128, 32 and 8 bytes and keeps all five; at 12 x 12 the
  // top level has 72 bytes, the rule gives 18 for the next but its blocks take 32, so only one is
  // kept.
  uint32_t kept = 1;
  while (kept < levels && (uint64_t{first} >> (2 * kept)) == RealLevelSize(format, width, height, kept)) ++kept;
  return {first, static_cast<uint8_t>(kept)};
}

// Joins the levels from the largest down, with nothing between them. The frame must already have
// as many levels as the sub-header names, which is why ApplyToEntry generates them first.
std::vector<uint8_t> Texture::StoredLevels(const GfxTexture& frame, const TextureSubHeader& h) {
  std::vector<uint8_t> bytes;
  bytes.reserve(h.FrameSize());
  for (uint32_t i = 0; i < h.MipLevels; ++i) {
    const auto level = frame.LevelData(i);
    bytes.insert(bytes.end(), level.begin(), level.end());
  }
  return bytes;
}

std::vector<uint8_t> Texture::PackedFrame(const GfxTexture& frame, const TextureSubHeader& h) {
  const std::vector<uint8_t> levels = StoredLevels(frame, h);
  const uint32_t first = h.FirstLevelSize;
  // Relies on FirstLevelSize being the real size of level 0, as LayoutFor computes it; a larger
  // value would wrap here.
  const size_t rest = levels.size() - first;
  // Room for the packer's worst case: prefix, stream, trailing bytes, then the other levels.
  std::vector<uint8_t> out(6 + kChunkTrailCount + LZO::WorstCaseCompressedSize(first) + rest);
  // Passes the buffer's size in and receives the length of the packed chunk.
  uint32_t length = static_cast<uint32_t>(out.size());
  LZO::CompressChunk(levels.data(), first, out.data(), &length, kChunkTrailCount,
                     h.FormatCode == TextureSubHeader::kFormatCodeDXT3);
  // The smaller levels start right behind the chunk, where FrameImage looks for them; the unused
  // room is then cut off.
  std::memcpy(out.data() + length, levels.data() + first, rest);
  out.resize(length + rest);
  return out;
}

void Texture::ApplyToEntry(Archives::AssetEntry& entry) {
  const uint16_t code = m_SubHeader.FormatCode;
  if (code != TextureSubHeader::kFormatCodeDXT1 && code != TextureSubHeader::kFormatCodeDXT3) {
    throw Error("cannot write a texture of format code " + std::to_string(code) + " into " + Describe(entry) +
                ": only DXT1 (31) and DXT3 (32) are written");
  }
  // All slots are checked before any frame is converted, so the loops below can use every pointer.
  for (size_t k = 0; k < m_Frames.size(); ++k) {
    if (!m_Frames[k]) {
      throw Error("cannot write the texture into " + Describe(entry) + ": frame " + std::to_string(k) +
                  " could not be decoded");
    }
  }
  const PixelFormat format = PixelFormatOf(code);
  for (auto& frame : m_Frames) {
    // A frame made before FormatCode changed (AddFrame turns any other code into DXT3) is
    // converted, so that every frame stores bytes of the format the sub-header names.
    if (frame->Format() != format)
      frame = std::make_shared<GfxTexture>(GfxTexture::FromImage(frame->LevelImage(0), format, 0, frame->Quality()));
    // Callers holding this frame (D3DTexture) keep the texture they were given.
    if (frame.use_count() > 1) frame = std::make_shared<GfxTexture>(*frame);
    // Runs after the copy above, so the regenerated levels never show in a texture that a caller
    // still holds.
    frame->GenerateMipSubLevels();
  }
  // Worked out on a copy, so that the texture changes only once everything is written.
  TextureSubHeader h = m_SubHeader;
  const StoredLayout layout = LayoutFor(h.Width, h.Height, code);
  h.FirstLevelSize = layout.FirstLevelSize;
  h.MipLevels = layout.MipLevels;
  std::vector<uint8_t> data;
  if (m_Frames.size() == 1) {
    data = PackedFrame(*m_Frames[0], h);
    // The packed size is what remains after taking away the smaller levels. For DXT1 at 16 x 16
    // the levels take 128 + 32 + 8 = 168 bytes; if the data is 100 bytes long, 40 belong to the
    // smaller levels and 60 to the chunk.
    h.FirstLevelPackedSize = static_cast<uint32_t>(data.size() - (h.FrameSize() - layout.FirstLevelSize));
  } else {
    // The 0 tells FrameImage that the frames are unpacked, which gives them all the same stride.
    h.FirstLevelPackedSize = 0;
    data.reserve(h.FrameSize() * m_Frames.size());
    for (const auto& frame : m_Frames) {
      const auto levels = StoredLevels(*frame, h);
      data.insert(data.end(), levels.begin(), levels.end());
    }
  }
  m_SubHeader = h;
  entry.SetData(data);
  entry.SetSubHeader(m_SubHeader.ToBytes());
}

// The condition covers both range tests, so any index outside the frames becomes 0. That is also
// the answer when there are no frames, so callers must test for that before indexing.
int32_t Texture::ChosenFrame(int32_t FrameIndex) const {
  return FrameIndex < 0 || FrameIndex >= static_cast<int32_t>(m_Frames.size()) ? 0 : FrameIndex;
}

std::vector<uint8_t> Texture::SaveToFileInMemory(TextureFileType type, int32_t FrameIndex) const {
  // The unsigned comparison relies on the types being numbered without gaps up to PFM, so 9 is
  // refused. It comes first, so a bad type raises even for a texture without frames.
  if (static_cast<uint32_t>(type) > static_cast<uint32_t>(TextureFileType::PFM)) {
    throw Error("unknown image file type " + std::to_string(static_cast<uint32_t>(type)));
  }
  if (m_Frames.empty() || !m_Frames[ChosenFrame(FrameIndex)]) return {};
  return m_Frames[ChosenFrame(FrameIndex)]->SaveToFileInMemory(type);
}

void Texture::Save(const std::string& filename, TextureFileType type, int32_t FrameIndex) const {
  const auto bytes = SaveToFileInMemory(type, FrameIndex);
  // With nothing to write, a file that already exists under this name is left untouched.
  if (!bytes.empty()) WriteFileAtomically(filename, bytes);
}

void Texture::Draw(gfx::PresentationTarget& target, const gfx::Rect& destination, int32_t FrameIndex) const {
  constexpr gfx::Color kMagenta = 0xFFFF00FF;
  // The back buffer's rectangle at its origin, of the destination's size cut to the back buffer.
  const int32_t width = std::clamp(destination.Width(), 0, gfx::Device::kBackBufferWidth);
  const int32_t height = std::clamp(destination.Height(), 0, gfx::Device::kBackBufferHeight);
  const gfx::Rect source{0, 0, width, height};
  // Has the same size as the source rectangle, so presenting does not scale. A destination
  // starting at 10 and 1500 wide is cut to 1024 and shown from 10 to 1034.
  const gfx::Rect shown{destination.Left, destination.Top, destination.Left + width, destination.Top + height};
  // Declared before the sprite, so it is released after the sprite is destroyed and no other
  // thread can come between the clear and the present.
  const DXHandler::Lock lock;
  gfx::Device& device = lock.Device();
  device.Clear(static_cast<uint32_t>(gfx::ClearFlags::Target), kMagenta, 1.0f, 0);
  device.BeginScene();
  gfx::Sprite sprite(device);
  sprite.Begin(gfx::Sprite::kAlphaBlend);
  // May be null for an empty slot; the cleared magenta is then all that is presented.
  const gfx::GfxTexture* frame = m_Frames.empty() ? nullptr : m_Frames[ChosenFrame(FrameIndex)].get();
  sprite.Draw(frame, &source, nullptr, nullptr, 0xFFFFFFFF);
  sprite.End();
  device.EndScene();
  device.Present(source, target, shown);
}

void Texture::SetFrameWidth(int32_t value) {
  // Only the low 16 bits are kept: 70000 is stored as 4464.
  if (value > 0) m_SubHeader.FrameWidth = static_cast<uint16_t>(value);
}

void Texture::SetFrameHeight(int32_t value) {
  if (value > 0) m_SubHeader.FrameHeight = static_cast<uint16_t>(value);
}

TextureFormat Texture::Format() const {
  if (m_SubHeader.FormatCode == TextureSubHeader::kFormatCodeDXT1) return TextureFormat::DXT1;
  if (m_SubHeader.FormatCode == TextureSubHeader::kFormatCodeDXT3) return TextureFormat::DXT3;
  return TextureFormat{0};
}

std::shared_ptr<const GfxTexture> Texture::D3DTexture() const {
  if (m_Frames.empty()) return nullptr;
  // The returned pointer raises the use count, which ApplyToEntry tests before it changes a frame.
  return m_Frames[0];
}

const GfxTexture* Texture::FrameTexture(int32_t index) const {
  // Index 0 is let through for a texture without frames, matching D3DTexture; any other index
  // outside the frames raises.
  if (index == 0 && m_Frames.empty()) return nullptr;
  if (index < 0 || index >= static_cast<int32_t>(m_Frames.size())) {
    throw std::out_of_range("texture frame " + std::to_string(index) + " of " + std::to_string(m_Frames.size()));
  }
  return m_Frames[index].get();
}

Texture::ImageSize Texture::SourceSize(int32_t index) const {
  // Unlike FrameTexture, this raises for index 0 too when there are no frames.
  if (index < 0 || index >= static_cast<int32_t>(m_SourceSizes.size())) {
    throw std::out_of_range("texture frame " + std::to_string(index) + " of " + std::to_string(m_SourceSizes.size()));
  }
  return m_SourceSizes[index];
}

void Texture::Dispose() {
  // Drops this texture's share only; a frame handed out by D3DTexture lives on with its holder.
  m_Frames.clear();
  m_SourceSizes.clear();
  // Resetting the sub-header keeps FrameCount from naming frames that are gone. The quality is not
  // reset.
  m_SubHeader = TextureSubHeader{};
}

}  // namespace Myrel::ContentManagement
