/*
 * Converts single images between RGBA pixels and DXT1 or DXT3 blocks, leaving the coding itself to
 * libsquish. Both directions size their data with CompressedSize, and SquishFormat refuses other
 * pixel formats with an Error.
 */
#include "myrel/graphics/gfx/DXT.h"

#include <squish.h>

#include <string>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {

namespace {

int SquishFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat::DXT1:
      return squish::kDxt1;
    case PixelFormat::DXT3:
      return squish::kDxt3;
    default:
      throw Error("pixel format " + PixelFormatName(format) + " is not a DXT format");
  }
}

int SquishFit(DXT::Fit fit) {
  switch (fit) {
    case DXT::Fit::Range:
      return squish::kColourRangeFit;
    case DXT::Fit::Cluster:
      return squish::kColourClusterFit;
    case DXT::Fit::IterativeCluster:
      return squish::kColourIterativeClusterFit;
  }
  // Reached by a value outside the enumerators, which then gets the cluster fit.
  return squish::kColourClusterFit;
}

}  // namespace

size_t DXT::BlockSize(PixelFormat format) { return SquishFormat(format) == squish::kDxt1 ? 8 : 16; }

size_t DXT::CompressedSize(uint32_t width, uint32_t height, PixelFormat format) {
  // Partial blocks count as whole ones: 5 x 3 pixels give 2 x 1 blocks, so 16 bytes in DXT1 and 32
  // in DXT3.
  const size_t blocksAcross = width == 0 ? 0 : (size_t{width} + 3) / 4;
  const size_t blocksDown = height == 0 ? 0 : (size_t{height} + 3) / 4;
  return blocksAcross * blocksDown * BlockSize(format);
}

std::vector<uint8_t> DXT::Compress(const Image& image, PixelFormat format, Fit fit) {
  std::vector<uint8_t> blocks(CompressedSize(image.Width(), image.Height(), format));
  // A zero width or height ends here, yet a wrong format has already thrown, because
  // CompressedSize asks for the block size even then.
  if (blocks.empty()) return blocks;
  squish::CompressImage(image.Pixels().data(), static_cast<int>(image.Width()), static_cast<int>(image.Height()),
                        blocks.data(), SquishFormat(format) | SquishFit(fit));
  return blocks;
}

Image DXT::Decompress(std::span<const uint8_t> blocks, uint32_t width, uint32_t height, PixelFormat format) {
  const size_t expected = CompressedSize(width, height, format);
  // The size must match exactly, since squish gets a bare pointer and reads as many blocks as the
  // dimensions call for.
  if (blocks.size() != expected) {
    throw Error("a " + std::to_string(width) + " x " + std::to_string(height) + " " + PixelFormatName(format) +
                " level takes " + std::to_string(expected) + " bytes, not " + std::to_string(blocks.size()));
  }
  Image image(width, height);
  if (expected == 0) return image;
  squish::DecompressImage(image.Pixels().data(), static_cast<int>(width), static_cast<int>(height), blocks.data(),
                          SquishFormat(format));
  return image;
}

}  // namespace Myrel::ContentManagement::gfx
