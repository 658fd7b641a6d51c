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

// Reads glTF 2.0 assets (.gltf JSON or .glb) into the frame tree a .X file gives: a frame per node
// of the scene (the scene "scene" names, else the first, else every node that is no node's
// child), with its name (converted from UTF-8 to the 8-bit code page of the names a .X file
// holds; a character without an 8-bit form becomes "?") and its transform ("matrix", or translation, rotation and
// scale) converted to this layer's axes and row vectors (GltfConvention.h); the scene's first node is the root frame,
// the others its siblings. A node's mesh becomes its frame's mesh container: the primitives' vertices one after the
// other (POSITION; NORMAL and TEXCOORD_0 or zeros), their triangles with the winding reversed, one material per
// primitive (diffuse from the base colour, emissive, the base colour texture's image URI or name as the texture file
// name) and, when the node has a skin and the mesh JOINTS_0 and WEIGHTS_0, a skin whose bones are the joints (named as
// their nodes, the inverse bind matrices as offsets). Buffers are read from data: URIs, from files beside the asset
// (relative URIs; none may leave its folder) or, in a .glb, from its binary chunk. Accessors of every component type
// are read, normalised or not, strided and sparse. Animations become animation sets at 30 ticks a second, one animation
// per node with its rotation, translation and scale keys (of cubic spline samplers, the values; step samplers are read
// as linear); every animated frame is registered as an output of the controller, which plays the first set on track 0.
//
// Safe on untrusted input: what is not glTF 2.0, out of range or truncated raises
// Myrel::FormatError naming the source, the byte offset (of a .glb's chunks; 0 inside the JSON)
// and the JSON path; so do primitives of other modes than triangles, a mesh of more than 65,535
// vertices (its indices are 16-bit), a vertex with weights on more than four joints, nodes nested
// more than kMaxDepth deep and a node reached twice.
class MYREL_CM_API GltfReader {
 public:
  static constexpr int kMaxDepth = 128;
  static constexpr uint32_t kMaxVertices = 65535;

  struct Hierarchy {
    std::unique_ptr<Frame> root;
    // The animation sets; none when the asset has no animation. Its outputs point into `root`.
    std::unique_ptr<AnimationController> controller;
  };

  // Whether `file` looks like glTF: a .glb header, or JSON text (an object).
  static bool IsGltf(std::span<const uint8_t> file);
  // Reads an asset held in memory; buffers named by relative URIs are read from `folder`.
  // `source` names it in errors.
  static Hierarchy LoadMeshHierarchy(std::span<const uint8_t> file, const std::string& source,
                                     const std::filesystem::path& folder, FrameAllocator& allocator);
  // The same from a file (std::system_error when it or a buffer cannot be read).
  static Hierarchy LoadMeshHierarchyFromFile(const std::filesystem::path& path, FrameAllocator& allocator);
};

}  // namespace Myrel::ContentManagement::gfx
