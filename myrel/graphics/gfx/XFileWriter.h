#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/AnimationController.h"
#include "myrel/graphics/gfx/Frame.h"
#include "myrel/graphics/gfx/Math.h"

namespace Myrel::ContentManagement::gfx {

// Writes a frame tree, and the animation sets of a controller, as a DirectX .X file in the text
// format ("xof 0303txt 0032"): the templates used, then the frames with their transforms and
// meshes (normals, texture coordinates, materials with texture file names, skin weights), then
// the ticks per second and one AnimationSet per set. Numbers are written in their shortest form
// that reads back to the same 32-bit float (a value that is not finite is written as 0). Names
// are written as .X identifiers: a name that begins with a digit gets an "X" in front, a space
// becomes "-" and any other byte that is not a letter, a digit, "_" or "-" becomes "_" (so a name
// already made .X-safe by the model code is written as it is).
class MYREL_CM_API XFileWriter {
 public:
  // The whole file as text; `controller` may be none.
  static std::string SaveMeshHierarchyToText(const Frame& root, const AnimationController* controller);
  // The same, written atomically to `path`. File-system errors raise std::system_error.
  static void SaveMeshHierarchyToFile(const std::filesystem::path& path, const Frame& root,
                                      const AnimationController* controller);

  // The identifier a name is written as.
  static std::string Identifier(std::string_view name);
  // Appends the shortest decimal form of `value` that reads back to the same float.
  static void AppendFloat(std::string& out, float value);

 private:
  explicit XFileWriter(std::string& out) : m_Out(out) {}
  void Templates();
  void WriteFrame(const Frame& frame, int depth);
  void WriteMatrix(const Matrix& m, int depth);
  void WriteMesh(const MeshContainer& container, int depth);
  void WriteNormals(const Mesh& mesh, int depth);
  void WriteFaces(const std::vector<uint16_t>& indices, int depth);
  void AppendUInt(uint64_t value);
  void WriteTextureCoords(const Mesh& mesh, int depth);
  void WriteMaterials(const MeshContainer& container, int depth);
  void WriteSkin(const MeshContainer& container, int depth);
  void WriteAnimationSet(const KeyframedAnimationSet& set);
  void Line(int depth, std::string_view text);
  void Indent(int depth);

  std::string& m_Out;
};

}  // namespace Myrel::ContentManagement::gfx
