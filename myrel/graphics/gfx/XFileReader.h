#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/AnimationController.h"
#include "myrel/graphics/gfx/Frame.h"
#include "myrel/graphics/gfx/FrameAllocator.h"

namespace Myrel::ContentManagement::gfx {

// Reads DirectX .X files into a frame tree: text ("txt"), binary ("bin") and their compressed
// forms ("tzip", "bzip": chunks of raw deflate), with 32- or 64-bit floats. It reads Frame,
// FrameTransformMatrix, Mesh (polygons of any size, triangulated as fans), MeshNormals,
// MeshTextureCoords, MeshMaterialList, Material, TextureFilename, XSkinMeshHeader, SkinWeights,
// references "{ Name }", AnimTicksPerSecond, AnimationSet, Animation and AnimationKey; template
// declarations and every other data object are passed over by their braces.
//
// Where the normals of a mesh have their own face indices, a position used with two different
// normals becomes two vertices (the first use keeps the position's index, later ones are
// appended), and the skin weights of the position apply to both. A mesh at the top level of the
// file hangs in a frame with no name.
//
// Safe on untrusted input: every malformed, truncated or out-of-range construct raises
// Myrel::FormatError naming the source and offset; so do a mesh of more than 65,535 vertices
// (its indices are 16-bit), objects nested more than kMaxDepth deep, and a file without any
// frame or mesh.
class MYREL_CM_API XFileReader {
 public:
  static constexpr int kMaxDepth = 128;
  static constexpr uint32_t kMaxVertices = 65535;

  struct Format {
    std::string version;   // "0302", "0303"
    std::string encoding;  // "txt", "bin", "tzip", "bzip"
    uint32_t floatBits = 32;
    bool operator==(const Format&) const = default;
  };

  struct Hierarchy {
    Format format;
    // The first frame of the file; the other top-level frames are its siblings.
    std::unique_ptr<Frame> root;
    // The animation sets, with every frame they animate registered as an output; none when the
    // file has no animation. Its outputs point into `root`'s frames.
    std::unique_ptr<AnimationController> controller;
  };

  // The 16-byte header of a .X file.
  static Format ReadFormat(std::span<const uint8_t> file, const std::string& source);
  // Reads a whole file held in memory; `source` names it in errors.
  static Hierarchy LoadMeshHierarchy(std::span<const uint8_t> file, const std::string& source,
                                     FrameAllocator& allocator);
  // The same from a file (std::system_error when it cannot be read).
  static Hierarchy LoadMeshHierarchyFromFile(const std::filesystem::path& path, FrameAllocator& allocator);
};

}  // namespace Myrel::ContentManagement::gfx
