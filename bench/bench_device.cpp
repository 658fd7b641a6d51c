// The graphics device, as the texture preview uses it (headless here: Mesa's llvmpipe).
//
// PreviewDraw: Texture::Draw of one 1024 x 1024 DXT1 frame into a 1024 x 1024 ImageTarget, the
// texture uploaded once before the loop (so each draw is clear, sprite, present: the frame drawn
// and the whole back buffer read back), beside
//   ClearAndReadBack  a bare Clear and Present of the same rectangle, the least a preview of that
//                     size costs. Goal: within 1.5 times. Both report frames per second ("fps").
// Upload/compressed and Upload/decoded: the same frame's levels put on the device, kept as DXT1
// blocks (the driver offers S3TC) and decoded on the processor first (what a driver without S3TC
// gets); shown for what a first draw costs.
// DeviceCreation: Device::Create, the EGL context, back buffer and programs made (and released);
// the time of the process's first device, which also loads the driver, is printed first.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "myrel/graphics/DXHandler.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/Device.h"
#include "myrel/graphics/gfx/GfxTexture.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "myrel/graphics/gfx/ImageTarget.h"
#include "testing/TestImages.h"

namespace {

using namespace Myrel::ContentManagement;
using gfx::Device;

constexpr int32_t kSide = 1024;

const Texture& Frame() {
  static const Texture texture = Texture::FromFileInMemory(
      gfx::ImageFile::Write(Myrel::Testing::AlphaShapes(kSide, kSide), gfx::ImageFileFormat::PNG), TextureFormat::DXT1,
      "shapes.png");
  return texture;
}

void CountFrames(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void PreviewDraw(benchmark::State& state) {
  const Texture& texture = Frame();
  gfx::ImageTarget target(kSide, kSide);
  texture.Draw(target, {0, 0, kSide, kSide}, 0);  // the upload
  for (auto _ : state) {
    texture.Draw(target, {0, 0, kSide, kSide}, 0);
    benchmark::DoNotOptimize(target.Picture().Pixels().data());
  }
  CountFrames(state);
}

void ClearAndReadBack(benchmark::State& state) {
  gfx::ImageTarget target(kSide, kSide);
  for (auto _ : state) {
    const DXHandler::Lock lock;
    lock.Device().Clear(static_cast<uint32_t>(gfx::ClearFlags::Target), 0xFFFF00FF, 1.0f, 0);
    lock.Device().Present({0, 0, kSide, kSide}, target, {0, 0, kSide, kSide});
    benchmark::DoNotOptimize(target.Picture().Pixels().data());
  }
  CountFrames(state);
}

void Upload(benchmark::State& state, bool compressed) {
  const std::unique_ptr<Device> device = Device::Create(compressed);
  gfx::GfxTexture texture = *Frame().D3DTexture();
  const auto top = texture.LevelData(0);
  const std::vector<uint8_t> level(top.begin(), top.end());
  for (auto _ : state) {
    texture.SetLevelData(0, level);  // the device's copy is out of date: the next use uploads
    device->SetTexture(0, &texture);
  }
  device->SetTexture(0, nullptr);
  state.counters["compressed"] = device->UsesCompressedTextures() ? 1 : 0;
}

void DeviceCreation(benchmark::State& state) {
  for (auto _ : state) {
    auto device = Device::Create();
    benchmark::DoNotOptimize(device.get());
  }
}

BENCHMARK(PreviewDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClearAndReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Upload, compressed, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Upload, decoded, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DeviceCreation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // The first device of a process also loads the driver (and, for llvmpipe, starts LLVM).
  const auto start = std::chrono::steady_clock::now();
  DXHandler::Init();
  const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - start;
  std::printf("renderer: %s; the process's first device took %.1f ms\n", DXHandler::Device()->Renderer().c_str(),
              first.count());
  Frame();
  return Myrel::Bench::RunAndCompare(argc, argv, {{"PreviewDraw/real_time", "ClearAndReadBack/real_time", 1.5}});
}
