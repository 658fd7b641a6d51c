#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/AnimationController.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/models/D3DXEXTENDEDFRAME.h"
#include "myrel/models/Material.h"
#include "myrel/models/SubMesh.h"

namespace Myrel::Archives {
class AssetBank;
class BIGArchive;
}  // namespace Myrel::Archives

namespace Myrel::ContentManagement {

namespace gfx {
class Device;
class PresentationTarget;
struct Rect;
}  // namespace gfx

// Receives the report of a .X import that could not load its file: a caption and a text, as a
// desktop host shows them in an error message box.
using XFileErrorReporter = std::function<void(const std::string& caption, const std::string& text)>;

// One level of detail of a model: its compiled model, and the archive of textures its materials
// name by ID (none when not given). Material and SubMesh views handed out check the compiled
// model's list generations, so a view taken before a list changed raises instead of reaching
// freed storage; replacing the compiled model makes every earlier view refer to nothing.
class MYREL_CM_API ModelLOD {
 public:
  // Builds the compiled model from the `length` bytes at `data` (Myrel::FormatError when they
  // do not hold one).
  ModelLOD(const uint8_t* data, uint32_t length, Archives::BIGArchive* textures = nullptr);
  // The same over a span; `source` and `baseOffset` place errors (an entry and the LOD's offset).
  explicit ModelLOD(std::span<const uint8_t> data, Archives::BIGArchive* textures = nullptr,
                    std::string source = "compiled model", uint64_t baseOffset = 0);
  // A level of detail holding `model`, e.g. one built in code.
  explicit ModelLOD(CompiledModel model, Archives::BIGArchive* textures = nullptr);

  // A level owns its compiled model alone; copying would let two levels edit one model.
  ModelLOD(const ModelLOD&) = delete;
  ModelLOD& operator=(const ModelLOD&) = delete;
  ModelLOD(ModelLOD&&) = default;
  ModelLOD& operator=(ModelLOD&&) = default;

  // Writes the compiled model at `data`; `*length` gives the room and receives the bytes written.
  void Save(uint8_t* data, uint32_t* length);
  std::vector<uint8_t> Save();

  int32_t MaterialCount() const;
  // A new view of material `index`, or none past the last.
  std::optional<Material> Materials(uint32_t index);
  // A view of the new material, or none when a material with this ID exists.
  std::optional<Material> AddMaterial(uint32_t id);
  // Removes the last material with this ID; nothing when none has it.
  void RemoveMaterial(uint32_t id);

  int32_t SubMeshCount() const;
  std::optional<SubMesh> SubMeshes(uint32_t index);

  Archives::BIGArchive* TextureArchive() const { return m_Textures; }
  void SetTextureArchive(Archives::BIGArchive* textures) { m_Textures = textures; }

  // The compiled model, for the parts of the library that build on it (export, import, preview,
  // animation). Structural changes to materials and sub-meshes go through its operations, which
  // keep the views honest.
  CompiledModel& GetCompiledModel() { return *m_CompiledModel; }
  const CompiledModel& GetCompiledModel() const { return *m_CompiledModel; }
  // Replaces the compiled model (as an import does); every view taken before refers to nothing.
  void SetCompiledModel(CompiledModel model);

  // The frame tree for display, animation and export: a "Scene Root" frame whose child is the
  // model frame; the model frame's children are the sub-mesh frames (each with its mesh, material
  // and, for a skinned model, skin); beside the model frame follow the helpers of bone 0, the
  // bone frames from bone 1 (skinned models of more than one bone) and "Orphan_Helpers" with the
  // helpers of no bone. Frame names are .X-safe (CopyXFileSafeString). With a texture archive,
  // each sub-mesh frame holds the textures its material names, from bank GBANK_MAIN_PC or else
  // GBANK_MAIN_XBOX. Built on first need and kept until the compiled model is replaced or the
  // level disposed; edits made after it was built do not reach it.
  //
  // Raises Myrel::Error with "Sorry, just had an aneurysm: Unknown vertex format." when a skinned
  // model has a sub-mesh without bone data, and the errors of decoding a sub-mesh or texture.
  void CreateFrameFromCompiled();
  // The tree, built first when there is none.
  D3DXEXTENDEDFRAME& SceneRoot();
  // The tree as it is (none before it is built).
  D3DXEXTENDEDFRAME* BuiltSceneRoot() const { return m_SceneRoot.get(); }
  // Releases a frame, its subtree and its siblings.
  static void DestroyFrame(std::unique_ptr<gfx::Frame> frame) { frame.reset(); }

  // Writes the frame tree, and the animation sets of `anim` (the controller of a bound Animation,
  // or none), as a text .X file, atomically, then the base textures beside it (ExportTextures with
  // the folder part of `filename`). Raises when the tree cannot be built or the file not written;
  // the textures are written only after the .X file was. Returns the texture files written.
  std::vector<std::string> ExportToXFile(const std::string& filename, const gfx::AnimationController* anim = nullptr);
  // For each sub-mesh in order, frame 0 of its material's base texture as `path` + ID + ".dds"
  // (DDS), when the texture bank has it; nothing without a texture bank. Returns the files
  // written, one per sub-mesh that has its texture.
  std::vector<std::string> ExportTextures(const std::string& path);

  // Draws the level on the graphics device and presents it into `destination` of `target`: centred
  // from the bounding box (see PreviewCamera), turned by `rotation` radians about z, lit by one
  // white light shining along (0, 1, -0.3) over a grey ambient, on the colour 0xFF3232FF. The
  // frame tree is built on first need; skinned sub-meshes are skinned on the processor from the
  // bone frames' current matrices (as an Animation leaves them), so the picture shows the current
  // pose. Each skinned frame looks its bones up once and keeps them. The device is held from the
  // first device call to the presentation. A destination larger than the back buffer shows the
  // whole back buffer centred in it. Raises the errors of building the tree and Myrel::Error when
  // there is no device.
  void Render(gfx::PresentationTarget& target, const gfx::Rect& destination, float rotation);

  // What an import could not carry over, for the user to know.
  struct ImportReport {
    // Influences of skin bones whose names match no imported bone (files from other tools,
    // whose skeletons have none of the root bone names), which move no bone.
    uint32_t droppedInfluences = 0;
    // Vertices with more than four influences, of which the four largest were kept, renormalised.
    uint32_t trimmedVertices = 0;
  };

  // Replaces the materials, sub-meshes, helpers and bones with the content of the .X file
  // `filename` (text, binary or compressed) and builds the frame tree anew. The frame under the
  // first root bone name found ("Movement_dummy", "Movement", "Bow_bone_main", "root_bone",
  // "Main_Root_Bone") and its subtree become bones 1, 2, ... after a bone 0 named after the
  // file's first frame; frames named "HPNT_..." and "HDMY_..." become helper points and dummies
  // of the bone of their parent frame (none: -1); every mesh becomes one sub-mesh (Vertex_20_20,
  // or Vertex_28_20 with its skin) with one new material named after its frame, numbered in
  // import order. Names, header fields, bounds and the other blocks stay.
  //
  // When the file cannot be loaded, the level is left unchanged and the failure goes to the
  // installed reporter (caption "Exception during X-File parsing.", the error's message as the
  // text), and none is returned; without a reporter it raises Myrel::Error with the caption and
  // the text. A sub-mesh whose vertices use more than 86 bones (a palette's limit) is refused
  // with Myrel::Error, also leaving the level unchanged, and so is a mesh without skin weights
  // imported into a skinned model ("Sorry, just had an aneurysm: Unknown vertex format.", the
  // error its frame tree would raise).
  std::optional<ImportReport> ImportXFile(const std::string& filename);
  static void SetXFileErrorReporter(XFileErrorReporter reporter);

  // Releases the frame tree; the compiled model is kept. Calling it again does nothing.
  void Dispose() { m_SceneRoot.reset(); }

 private:
  Archives::AssetBank* TextureBank() const;
  // Sets `combinedTransform` of `frame` and its siblings to their matrix times `transform`, and
  // of their subtrees below them.
  static void UpdateCombinedTransforms(gfx::Frame* frame, const gfx::Matrix& transform);
  // Draws the meshes of `frame`, its subtree and its siblings (skinning skinned ones first).
  void DrawFrame(gfx::Device& device, gfx::Frame* frame, const gfx::Matrix& transform);
  void SkinFrame(D3DXEXTENDEDFRAME& frame);

  // The steps of an import, each into `model` (a model of its own until the import succeeds).
  static void ImportBones(CompiledModel& model, const gfx::Frame& frame);
  static void ImportHelpers(CompiledModel& model, const gfx::Frame& frame, const gfx::Matrix& parentTransform);
  static void ImportMeshesFromFrame(CompiledModel& model, const gfx::Frame* frame, const gfx::Matrix& parentTransform,
                                    ImportReport& report);

  // Shared only with the weak references of the views, never with another owner.
  std::shared_ptr<CompiledModel> m_CompiledModel;
  Archives::BIGArchive* m_Textures = nullptr;  // not owned
  std::unique_ptr<D3DXEXTENDEDFRAME> m_SceneRoot;
};

}  // namespace Myrel::ContentManagement
