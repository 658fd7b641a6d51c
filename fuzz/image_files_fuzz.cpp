// Our own image readers (PPM/PGM, PFM, DIB) and type detection over arbitrary bytes. What a
// reader accepts must survive its writer and come back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "myrel/graphics/gfx/internal/DIB.h"
#include "myrel/graphics/gfx/internal/PFM.h"
#include "myrel/graphics/gfx/internal/PPM.h"

using namespace Myrel::ContentManagement::gfx;

namespace {

Image Opaque(Image image) {
  for (size_t i = 3; i < image.Pixels().size(); i += 4) image.Pixels()[i] = 255;
  return image;
}

void CheckPPM(std::span<const uint8_t> file) {
  Image image;
  try {
    image = PPM::Read(file, "fuzz.ppm");
  } catch (const Myrel::FormatError&) {
    return;
  }
  if (PPM::Read(PPM::Write(image), "again.ppm") != Opaque(image)) std::abort();
}

void CheckPFM(std::span<const uint8_t> file) {
  FloatImage image;
  try {
    image = PFM::Read(file, "fuzz.pfm");
  } catch (const Myrel::FormatError&) {
    return;
  }
  const FloatImage again = PFM::Read(PFM::Write(image), "again.pfm");
  // Compared bit for bit: NaN is a value like any other here. Alpha is always 1.
  if (again.Width() != image.Width() || again.Height() != image.Height() ||
      std::memcmp(again.Pixels().data(), image.Pixels().data(), image.Pixels().size_bytes()) != 0) {
    std::abort();
  }
}

void CheckDIB(std::span<const uint8_t> file) {
  Image image;
  try {
    image = DIB::Read(file, "fuzz.dib");
  } catch (const Myrel::FormatError&) {
    return;
  }
  if (DIB::Read(DIB::Write(image), "again.dib") != image) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  CheckPPM(file);
  CheckPFM(file);
  CheckDIB(file);
  const auto type = ImageFile::Detect(file);
  if (type == ImageFileFormat::PPM || type == ImageFileFormat::PFM || type == ImageFileFormat::DIB) {
    try {
      ImageFile::ReadFloat(file, "fuzz.img");
    } catch (const Myrel::FormatError&) {
    }
  }
  return 0;
}
