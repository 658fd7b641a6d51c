// DXT1/DXT3 quality and speed of our encoder at each quality (a full mip chain by the box filter,
// each level compressed as a texture asset writes it) beside two reference encoders on the same
// chains of the same 1024 x 1024 pictures: stb_dxt in its high-quality mode, and libsquish's
// iterative cluster fit. Prints the PSNR of the top level against the source for each, with the
// goals of the qualities beside their figures, then the times and the time ratios. Ours shares
// the blocks out over the processors; libsquish's image call runs on its OpenMP threads; stb_dxt
// is called block by block on one thread. Every benchmark measures the CPU time of the whole
// process, so that the time of every thread counts.
//
// Goals: Fast takes at most 1.5 times the CPU time of stb_dxt; Normal stays within 0.1 dB of
// Best on every picture at no more than three quarters of its CPU time; Best is faster than the
// iterative fit and within 15 times stb_dxt (real time), and never falls below stb_dxt's quality.
//
// "TextureAsset" is the whole path of a texture entry at the default quality: the picture (an
// uncompressed DDS file in memory) made into a Texture in DXT1 or DXT3, written into an entry by
// ApplyToEntry (the top level packed as an LZO chunk), and the top level unpacked from the entry
// again for the quality measure. Its time includes the packing, which the encoders beside it do
// not do.
#include <squish.h>
#include <stb_dxt.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/codecs/LZO.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/GfxTexture.h"
#include "myrel/graphics/gfx/internal/DDS.h"
#include "myrel/graphics/gfx/internal/DXT.h"
#include "myrel/graphics/gfx/internal/MipChain.h"
#include "testing/TestImages.h"

namespace {

using namespace Myrel::ContentManagement::gfx;
using Levels = std::vector<std::vector<uint8_t>>;

constexpr uint32_t kSide = 1024;

struct Picture {
  std::string name;
  Image image;
  int psnrChannels;  // alpha counts where the picture has some
};

const std::vector<Picture>& Pictures() {
  static const std::vector<Picture> pictures = {
      {"Smooth", Myrel::Testing::SmoothGradient(kSide, kSide), 3},
      {"Noise", Myrel::Testing::Noise(kSide, kSide), 3},
      {"Edges", Myrel::Testing::HardEdges(kSide, kSide), 3},
      {"Alpha", Myrel::Testing::AlphaShapes(kSide, kSide), 4},
  };
  return pictures;
}

Levels Ours(const Image& image, PixelFormat format, DXTQuality quality) {
  const GfxTexture texture = GfxTexture::FromImage(image, format, 0, quality);
  Levels levels;
  for (uint32_t i = 0; i < texture.LevelCount(); ++i) {
    levels.emplace_back(texture.LevelData(i).begin(), texture.LevelData(i).end());
  }
  return levels;
}

Levels SquishIterative(const Image& image, PixelFormat format) {
  Levels levels;
  const int flags = (format == PixelFormat::DXT1 ? squish::kDxt1 : squish::kDxt3) | squish::kColourIterativeClusterFit;
  for (const Image& level : MipChain::Build(image, 0)) {
    std::vector<uint8_t> blocks(DXT::CompressedSize(level.Width(), level.Height(), format));
    squish::CompressImage(level.Pixels().data(), static_cast<int>(level.Width()), static_cast<int>(level.Height()),
                          blocks.data(), flags);
    levels.push_back(std::move(blocks));
  }
  return levels;
}

// stb_dxt has no DXT3: its colour block behind DXT3's explicit 4-bit alpha, quantised as
// libsquish does.
void StbBlock(const uint8_t* rgba, PixelFormat format, uint8_t* out) {
  if (format == PixelFormat::DXT3) {
    for (int i = 0; i < 8; ++i) {
      const int low = (rgba[(2 * i) * 4 + 3] * 15 + 127) / 255;
      const int high = (rgba[(2 * i + 1) * 4 + 3] * 15 + 127) / 255;
      out[i] = static_cast<uint8_t>(low | (high << 4));
    }
    out += 8;
  }
  stb_compress_dxt_block(out, rgba, 0, STB_DXT_HIGHQUAL);
}

Levels StbHighQuality(const Image& image, PixelFormat format) {
  Levels levels;
  const size_t blockSize = DXT::BlockSize(format);
  for (const Image& level : MipChain::Build(image, 0)) {
    std::vector<uint8_t> blocks(DXT::CompressedSize(level.Width(), level.Height(), format));
    size_t offset = 0;
    for (uint32_t by = 0; by < level.Height(); by += 4) {
      for (uint32_t bx = 0; bx < level.Width(); bx += 4) {
        uint8_t rgba[64];
        for (uint32_t i = 0; i < 16; ++i) {
          // Blocks past the edge of the smallest levels repeat the edge pixels.
          const auto p = level.At(std::min(bx + i % 4, level.Width() - 1), std::min(by + i / 4, level.Height() - 1));
          std::copy(p.begin(), p.end(), rgba + i * 4);
        }
        StbBlock(rgba, format, blocks.data() + offset);
        offset += blockSize;
      }
    }
    levels.push_back(std::move(blocks));
  }
  return levels;
}

// The picture as an uncompressed DDS file, made once per picture outside the timed loop.
const std::vector<uint8_t>& SourceFile(const Image& image) {
  static std::map<const Image*, std::vector<uint8_t>> files;
  auto& file = files[&image];
  if (file.empty()) {
    file =
        DDS::Write({PixelFormat::A8R8G8B8, image.Width(), image.Height(), {EncodeLevel(PixelFormat::A8R8G8B8, image)}});
  }
  return file;
}

Levels TextureAsset(const Image& image, PixelFormat format) {
  using namespace Myrel::ContentManagement;
  Myrel::Archives::BIGArchive archive(0);
  Myrel::Archives::BIGBank bank("GBANK_BENCH", 1, 1, archive);
  Myrel::Archives::AssetEntry entry("TEX_BENCH", 1, 1, bank);
  Texture texture = Texture::FromFileInMemory(
      SourceFile(image), format == PixelFormat::DXT1 ? TextureFormat::DXT1 : TextureFormat::DXT3, "bench.dds");
  texture.ApplyToEntry(entry);
  const auto data = entry.Data();
  const uint32_t packed = texture.SubHeader().FirstLevelPackedSize;
  std::vector<uint8_t> top(texture.SubHeader().FirstLevelSize);
  uint32_t length = static_cast<uint32_t>(top.size());
  LZO::DecompressChunk(data.data(), packed, top.data(), &length);
  return {std::move(top), {data.begin() + packed, data.end()}};
}

struct Encoder {
  std::string name;
  std::function<Levels(const Image&, PixelFormat)> encode;
};

const std::vector<Encoder>& Encoders() {
  static const std::vector<Encoder> encoders = {
      {"Fast", [](const Image& image, PixelFormat format) { return Ours(image, format, DXTQuality::Fast); }},
      {"Normal", [](const Image& image, PixelFormat format) { return Ours(image, format, DXTQuality::Normal); }},
      {"Best", [](const Image& image, PixelFormat format) { return Ours(image, format, DXTQuality::Best); }},
      {"SquishIterative", SquishIterative},
      {"StbHighQuality", StbHighQuality},
      {"TextureAsset", TextureAsset}};
  return encoders;
}

// What DXT1 can hold of a picture at best: texels with alpha below 128 are transparent black,
// the others opaque. The DXT1 quality of the alpha picture is measured against this, so that it
// shows how well the colours are kept rather than the format's one bit of alpha. (stb_dxt has
// no DXT1 transparency, and pays for it here.)
Image AsDxt1Holds(Image image) {
  auto pixels = image.Pixels();
  for (size_t i = 0; i < pixels.size(); i += 4) {
    if (pixels[i + 3] < 128) {
      std::fill_n(pixels.begin() + static_cast<long>(i), 4, 0);
    } else {
      pixels[i + 3] = 255;
    }
  }
  return image;
}

std::string Name(PixelFormat format, const Picture& picture, const Encoder& encoder) {
  return PixelFormatName(format) + "/" + picture.name + "/" + encoder.name;
}

enum EncoderIndex { kFast, kNormal, kBest, kSquishIterative, kStbHighQuality, kTextureAsset };

constexpr double kNormalBelowBest = 0.1;  // dB

void PrintQualityTable() {
  std::printf("PSNR of the top level in dB (goals: normal within %.1f dB of best; best not below stb)\n",
              kNormalBelowBest);
  std::printf("%-6s %-8s %8s %8s %8s %8s %8s %14s %14s %12s %8s\n", "format", "picture", "fast", "normal", "best",
              "squish", "stb HQ", "normal - best", "best - stb", "fast - stb", "asset");
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    for (const Picture& picture : Pictures()) {
      std::vector<double> psnr;
      const Image reference =
          format == PixelFormat::DXT1 && picture.psnrChannels == 4 ? AsDxt1Holds(picture.image) : picture.image;
      for (const Encoder& encoder : Encoders()) {
        const Levels levels = encoder.encode(picture.image, format);
        const Image decoded = DXT::Decompress(levels[0], kSide, kSide, format);
        psnr.push_back(Myrel::Testing::PSNR(decoded, reference, picture.psnrChannels));
      }
      const double normalBelow = psnr[kNormal] - psnr[kBest];
      const double bestOverStb = psnr[kBest] - psnr[kStbHighQuality];
      std::printf("%-6s %-8s %8.3f %8.3f %8.3f %8.3f %8.3f %+8.3f %-5s %+8.3f %-5s %+12.3f %8.3f\n",
                  PixelFormatName(format).c_str(), picture.name.c_str(), psnr[kFast], psnr[kNormal], psnr[kBest],
                  psnr[kSquishIterative], psnr[kStbHighQuality], normalBelow,
                  normalBelow >= -kNormalBelowBest ? "ok" : "MISS", bestOverStb, bestOverStb >= 0 ? "ok" : "MISS",
                  psnr[kFast] - psnr[kStbHighQuality], psnr[kTextureAsset]);
    }
  }
  std::printf("\n");
  std::fflush(stdout);
}

std::vector<Myrel::Bench::Comparison> RegisterAll() {
  using Myrel::Bench::Measure;
  std::vector<Myrel::Bench::Comparison> comparisons;
  for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3}) {
    for (const Picture& picture : Pictures()) {
      for (const Encoder& encoder : Encoders()) {
        benchmark::RegisterBenchmark(Name(format, picture, encoder).c_str(),
                                     [&picture, &encoder, format](benchmark::State& state) {
                                       for (auto _ : state) {
                                         auto levels = encoder.encode(picture.image, format);
                                         benchmark::DoNotOptimize(levels.data());
                                       }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
      }
      const auto& e = Encoders();
      const auto name = [&](EncoderIndex i) { return Name(format, picture, e[i]); };
      comparisons.push_back({name(kFast), name(kStbHighQuality), 1.5, Measure::CpuTime});
      comparisons.push_back({name(kNormal), name(kBest), 0.75, Measure::CpuTime});
      comparisons.push_back({name(kBest), name(kSquishIterative), 1.0});
      comparisons.push_back({name(kBest), name(kStbHighQuality), 15.0});
      comparisons.push_back({name(kTextureAsset), name(kSquishIterative), 1.0});
    }
  }
  return comparisons;
}

}  // namespace

int main(int argc, char** argv) {
  PrintQualityTable();
  const auto comparisons = RegisterAll();
  return Myrel::Bench::RunAndCompare(argc, argv, comparisons);
}
