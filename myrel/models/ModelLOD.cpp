#include "myrel/models/ModelLOD.h"

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

ModelLOD::ModelLOD(const uint8_t* data, uint32_t length, Archives::BIGArchive* textures)
    : ModelLOD(std::span<const uint8_t>(data, data == nullptr ? 0 : length), textures) {}

ModelLOD::ModelLOD(std::span<const uint8_t> data, Archives::BIGArchive* textures, std::string source,
                   uint64_t baseOffset)
    : m_CompiledModel(std::make_shared<CompiledModel>(data, std::move(source), baseOffset)), m_Textures(textures) {}

ModelLOD::ModelLOD(CompiledModel model, Archives::BIGArchive* textures)
    : m_CompiledModel(std::make_shared<CompiledModel>(std::move(model))), m_Textures(textures) {}

void ModelLOD::Save(uint8_t* data, uint32_t* length) {
  if (*length > static_cast<uint32_t>(INT32_MAX)) *length = INT32_MAX;
  int32_t room = static_cast<int32_t>(*length);
  m_CompiledModel->SaveToBuffer(data, &room);
  *length = static_cast<uint32_t>(room);
}

std::vector<uint8_t> ModelLOD::Save() { return m_CompiledModel->SaveToBuffer(); }

int32_t ModelLOD::MaterialCount() const { return static_cast<int32_t>(m_CompiledModel->MaterialCount()); }

std::optional<Material> ModelLOD::Materials(uint32_t index) {
  if (index >= m_CompiledModel->MaterialCount()) return std::nullopt;
  return Material(m_CompiledModel, index);
}

std::optional<Material> ModelLOD::AddMaterial(uint32_t id) {
  if (m_CompiledModel->AddMaterial(id) == nullptr) return std::nullopt;
  return Material(m_CompiledModel, m_CompiledModel->MaterialCount() - 1);
}

void ModelLOD::RemoveMaterial(uint32_t id) { m_CompiledModel->RemoveMaterial(id); }

int32_t ModelLOD::SubMeshCount() const { return static_cast<int32_t>(m_CompiledModel->SubMeshCount()); }

std::optional<SubMesh> ModelLOD::SubMeshes(uint32_t index) {
  if (index >= m_CompiledModel->SubMeshCount()) return std::nullopt;
  return SubMesh(m_CompiledModel, index);
}

void ModelLOD::SetCompiledModel(CompiledModel model) {
  m_CompiledModel = std::make_shared<CompiledModel>(std::move(model));
}

}  // namespace Myrel::ContentManagement
