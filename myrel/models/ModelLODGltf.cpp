// The glTF 2.0 export of ModelLOD: the frame tree through gfx::GltfWriter, with the base
// textures as PNG files.
#include "myrel/archives/AssetBank.h"
#include "myrel/archives/AssetEntry.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/GltfWriter.h"
#include "myrel/models/ModelLOD.h"

namespace Myrel::ContentManagement {

namespace {

const MTRL* MaterialWithID(const CompiledModel& model, uint32_t id) {
  for (const MTRL& m : model.Materials()) {
    if (m.ID == id) return &m;
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> ModelLOD::ExportToGltf(const std::string& filename, const gfx::AnimationController* anim) {
  const D3DXEXTENDEDFRAME& root = SceneRoot();
  // The base textures as PNG files, by the texture file name the sub-mesh frames' materials give.
  gfx::GltfWriter::Images images;
  if (Archives::AssetBank* bank = TextureBank()) {
    const CompiledModel& model = *m_CompiledModel;
    for (uint32_t i = 0; i < model.SubMeshCount(); ++i) {
      const MTRL* material = MaterialWithID(model, model.SubMesh(i).MaterialID);
      if (material == nullptr) continue;
      const std::string name = std::to_string(material->BASE_Texture_ID) + ".dds";
      if (images.count(name) != 0) continue;
      Archives::AssetEntry* entry = bank->FindEntryByID(material->BASE_Texture_ID);
      if (entry == nullptr) continue;
      const Texture texture(*entry);
      if (texture.D3DTexture() == nullptr) continue;
      images[name] = texture.SaveToFileInMemory(TextureFileType::PNG, 0);
    }
  }
  std::vector<std::string> written;
  for (const auto& file : gfx::GltfWriter::SaveMeshHierarchyToFile(filename, root, anim, images)) {
    written.push_back(file.string());
  }
  return written;
}

}  // namespace Myrel::ContentManagement
