// The DDS reader over arbitrary bytes, then what the texture layer does with what it read: a
// surface that was read must write and read back unchanged, and must make a texture.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/GfxTexture.h"
#include "myrel/graphics/gfx/internal/DDS.h"

using namespace Myrel::ContentManagement::gfx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  DDS::Surface surface;
  try {
    surface = DDS::Read(file, "fuzz.dds");
  } catch (const Myrel::FormatError&) {
    return 0;
  }
  const auto written = DDS::Write(surface);
  const DDS::Surface again = DDS::Read(written, "rewritten.dds");
  if (again.Format != surface.Format || again.Width != surface.Width || again.Height != surface.Height ||
      again.Levels != surface.Levels) {
    std::abort();
  }
  const GfxTexture texture = GfxTexture::CreateFromFileInMemory(file, "fuzz.dds");
  if (texture.Format() != surface.Format || texture.LevelCount() == 0) std::abort();
  return 0;
}
