#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/AnimationController.h"
#include "myrel/graphics/gfx/Frame.h"

namespace Myrel::ContentManagement::gfx {

// Writes a frame tree, and the animation sets of a controller, as a glTF 2.0 asset: a node per
// frame (pre-order: each frame, then its children, then its next sibling), named as the frame;
// the root frame and its siblings form the scene. A frame's transform is converted to glTF's axes
// and vectors (GltfConvention.h) and written as "matrix", or as translation, rotation and scale
// when an animation moves the node (glTF allows only those then); names are UTF-8, as the
// model's frame tree holds them. A mesh container with faces becomes a
// mesh with one triangle primitive per material its faces use (POSITION, NORMAL, TEXCOORD_0,
// 16-bit indices; normals written at unit length), each material a metallic-roughness material
// (base colour from the diffuse colour, no metal) whose base colour texture is the PNG `images`
// holds for its texture file name, if any. A skin becomes a glTF skin: its bones, found as the
// first frame of each bone's name, are the joints, their offset matrices the inverse bind
// matrices, and the mesh gets JOINTS_0 and WEIGHTS_0 (the four largest weights of each vertex,
// scaled to sum to 1); a bone that names no frame is dropped with its weights. Each animation
// set becomes an animation, each animation of it rotation, translation and scale channels (as
// it has keys) on the first node of its name, keys at tick / ticks-per-second seconds, linear.
class MYREL_CM_API GltfWriter {
 public:
  // PNG files of the textures, by the texture file name the materials give.
  using Images = std::map<std::string, std::vector<uint8_t>>;

  // A glTF asset in memory: the JSON, the binary buffer it describes, and the files it names
  // beside it (the buffer and the images, when the asset is not binary).
  struct Asset {
    std::string json;
    std::vector<uint8_t> buffer;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  };

  // `bufferName` is the file name of the buffer beside a .gltf file; with none, the asset is
  // meant for a .glb: the buffer (holding the images too) follows the JSON in the same file.
  // `controller` may be none.
  static Asset Build(const Frame& root, const AnimationController* controller, const Images& images,
                     const std::string& bufferName);
  // The binary container of an asset built without a buffer name.
  static std::vector<uint8_t> Glb(const Asset& asset);

  // Writes `path`: a .glb (by its extension, any case) holds everything; otherwise a .gltf file
  // names its buffer (the path's stem + ".bin") and its images (the texture file name's stem,
  // made a plain file name, + ".png") beside it. Each file is written atomically, the JSON last.
  // Returns the files written beside `path`.
  static std::vector<std::filesystem::path> SaveMeshHierarchyToFile(const std::filesystem::path& path,
                                                                    const Frame& root,
                                                                    const AnimationController* controller,
                                                                    const Images& images);
  static bool IsGlb(const std::filesystem::path& path);
};

}  // namespace Myrel::ContentManagement::gfx
