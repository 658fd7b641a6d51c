// Writes the image files that the texture cases of the myrel host import and that are better
// made in code than kept as files: wide.png, 200 x 50, whose sides are not powers of two.
#include <cstdio>
#include <filesystem>

#include "myrel/common/Files.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "testing/TestImages.h"

namespace {

namespace fs = std::filesystem;
using Myrel::ContentManagement::gfx::ImageFile;
using Myrel::ContentManagement::gfx::ImageFileFormat;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: image_fixtures DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  fs::remove_all(dir);
  fs::create_directories(dir / "out");
  Myrel::WriteFileAtomically(dir / "wide.png",
                             ImageFile::Write(Myrel::Testing::SmoothGradient(200, 50), ImageFileFormat::PNG));
  return 0;
}
