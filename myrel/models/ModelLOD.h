#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/models/Material.h"
#include "myrel/models/SubMesh.h"

namespace Myrel::Archives {
class BIGArchive;
}

namespace Myrel::ContentManagement {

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

  // Releases what the level of detail builds for display and export; nothing is held for those
  // yet, so this keeps the compiled model. Calling it again does nothing.
  void Dispose() {}

 private:
  // Shared only with the weak references of the views, never with another owner.
  std::shared_ptr<CompiledModel> m_CompiledModel;
  Archives::BIGArchive* m_Textures = nullptr;  // not owned
};

}  // namespace Myrel::ContentManagement
