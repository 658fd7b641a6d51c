#include "myrel/models/ModelLOD.h"

#include <filesystem>

#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/GltfWriter.h"
#include "myrel/graphics/gfx/XFileWriter.h"
#include "myrel/models/XFileSafeString.h"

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
  m_SceneRoot.reset();
}

namespace {

using gfx::Matrix;
using gfx::MatrixIdentity;

std::string FrameName(const std::string& stored) { return CodePage::ToUtf8(CopyXFileSafeString(stored)); }

const MTRL* FindMaterial(const CompiledModel& model, uint32_t id) {
  for (const MTRL& m : model.Materials()) {
    if (m.ID == id) return &m;
  }
  return nullptr;
}

std::shared_ptr<const gfx::GfxTexture> TextureOf(Archives::AssetBank* bank, uint32_t id) {
  if (bank == nullptr) return nullptr;
  Archives::AssetEntry* entry = bank->FindEntryByID(id);
  if (entry == nullptr) return nullptr;
  return Texture(*entry).D3DTexture();
}

// The skin of a sub-mesh: a slot for each bone its vertices name, in the order first met (bone
// references that name no bone of the model get none), each moving the vertices that give it a
// weight.
std::unique_ptr<gfx::SkinInfo> SkinOf(const CompiledModel& model, const std::vector<VertexBones>& bones) {
  std::vector<uint32_t> slots;
  std::vector<int32_t> slotOf(model.BoneCount(), -1);
  for (const VertexBones& v : bones) {
    for (uint8_t b : v.boneRefs) {
      if (b < model.BoneCount() && slotOf[b] < 0) {
        slotOf[b] = static_cast<int32_t>(slots.size());
        slots.push_back(b);
      }
    }
  }
  auto skin = std::make_unique<gfx::SkinInfo>(static_cast<uint32_t>(bones.size()), gfx::Mesh::kFVF,
                                              static_cast<uint32_t>(slots.size()));
  for (uint32_t j = 0; j < slots.size(); ++j) {
    const uint32_t b = slots[j];
    skin->SetBoneName(j, FrameName(b < model.boneNames.size() ? model.boneNames[b] : std::string()));
    skin->SetBoneOffsetMatrix(j, model.boneSubChunk3[b].GetMatrix());
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
    for (uint32_t v = 0; v < bones.size(); ++v) {
      for (int k = 0; k < 4; ++k) {
        if (bones[v].boneRefs[k] == b && bones[v].weights[k] != 0) {
          vertices.push_back(v);
          weights.push_back(static_cast<float>(bones[v].weights[k]) / 255.0f);
          break;
        }
      }
    }
    skin->SetBoneInfluence(j, std::move(vertices), std::move(weights));
  }
  return skin;
}

// A sub-mesh's frame: named after its material, holding its mesh, the material and its textures.
std::unique_ptr<D3DXEXTENDEDFRAME> SubMeshFrame(const CompiledModel& model, const SUBM& s, Archives::AssetBank* bank) {
  const MTRL* material = FindMaterial(model, s.MaterialID);
  // A sub-mesh whose material is missing still gets a frame and a plain material.
  auto frame = std::make_unique<D3DXEXTENDEDFRAME>(material ? FrameName(material->name) : "MATERIAL_NOT_FOUND");
  auto container = std::make_unique<gfx::MeshContainer>();
  container->mesh = gfx::Mesh(s.faceCount, s.vertexCount);
  const std::vector<Vertex> vertices = s.GetVertices();
  auto& out = container->mesh.Vertices();
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vertex& v = vertices[i];
    out[i] = {{v.position[0], v.position[1], v.position[2]},
              {v.normal[0], v.normal[1], v.normal[2]},
              v.texCoord[0],
              v.texCoord[1]};
  }
  std::vector<VertexBones> bones;
  if (model.isSkinned != 0) bones = s.GetVertexBones();
  s.GetFaces(container->mesh.Indices().data(), bones.empty() ? nullptr : bones.data());
  gfx::MeshMaterial m;
  m.diffuse = {1, 1, 1, 1};
  m.ambient = {0.3f, 0.3f, 0.3f, 0.3f};
  if (material != nullptr) m.textureFilename = std::to_string(material->BASE_Texture_ID) + ".dds";
  container->materials.push_back(m);
  if (material != nullptr) {
    frame->baseTexture = TextureOf(bank, material->BASE_Texture_ID);
    frame->bumpTexture = TextureOf(bank, material->BUMPMAP_Texture_ID);
    frame->reflectTexture = TextureOf(bank, material->REFLECT_Texture_ID);
  }
  if (model.isSkinned != 0) container->skinInfo = SkinOf(model, bones);
  frame->pMeshContainer = std::move(container);
  return frame;
}

}  // namespace

Archives::AssetBank* ModelLOD::TextureBank() const {
  if (m_Textures == nullptr) return nullptr;
  Archives::BIGBank* bank = m_Textures->FindBankByName("GBANK_MAIN_PC");
  return bank != nullptr ? bank : m_Textures->FindBankByName("GBANK_MAIN_XBOX");
}

void ModelLOD::CreateFrameFromCompiled() {
  const CompiledModel& model = *m_CompiledModel;
  Archives::AssetBank* bank = TextureBank();
  auto root = std::make_unique<D3DXEXTENDEDFRAME>("Scene Root");
  auto modelFrame = std::make_unique<D3DXEXTENDEDFRAME>(FrameName(model.modelName));
  for (uint32_t i = 0; i < model.SubMeshCount(); ++i) {
    modelFrame->AppendChild(SubMeshFrame(model, model.SubMesh(i), bank));
  }
  modelFrame->AppendSibling(model.GetHelpers(0, MatrixIdentity()));
  if (model.isSkinned != 0 && model.BoneCount() > 1) {
    modelFrame->AppendSibling(model.CreateBoneHeirarchy(1, MatrixIdentity()));
  }
  auto orphans = std::make_unique<D3DXEXTENDEDFRAME>("Orphan_Helpers");
  orphans->pFrameFirstChild = model.GetHelpers(-1, MatrixIdentity());
  modelFrame->AppendSibling(std::move(orphans));
  root->pFrameFirstChild = std::move(modelFrame);
  m_SceneRoot = std::move(root);
}

D3DXEXTENDEDFRAME& ModelLOD::SceneRoot() {
  if (!m_SceneRoot) CreateFrameFromCompiled();
  return *m_SceneRoot;
}

std::vector<std::string> ModelLOD::ExportToXFile(const std::string& filename, const gfx::AnimationController* anim) {
  gfx::XFileWriter::SaveMeshHierarchyToFile(filename, SceneRoot(), anim);
  const size_t slash = filename.find_last_of('/');
  return ExportTextures(slash == std::string::npos ? std::string() : filename.substr(0, slash + 1));
}

std::vector<std::string> ModelLOD::ExportTextures(const std::string& path) {
  std::vector<std::string> written;
  Archives::AssetBank* bank = TextureBank();
  if (bank == nullptr) return written;
  const CompiledModel& model = *m_CompiledModel;
  for (uint32_t i = 0; i < model.SubMeshCount(); ++i) {
    const MTRL* material = FindMaterial(model, model.SubMesh(i).MaterialID);
    if (material == nullptr) continue;
    Archives::AssetEntry* entry = bank->FindEntryByID(material->BASE_Texture_ID);
    if (entry == nullptr) continue;
    const Texture texture(*entry);
    if (texture.D3DTexture() == nullptr) continue;
    const std::string file = path + std::to_string(material->BASE_Texture_ID) + ".dds";
    texture.Save(file, TextureFileType::DDS, 0);
    written.push_back(file);
  }
  return written;
}

std::vector<std::string> ModelLOD::ExportToGltf(const std::string& filename, const gfx::AnimationController* anim) {
  const D3DXEXTENDEDFRAME& root = SceneRoot();
  // The base textures as PNG files, by the texture file name the sub-mesh frames' materials give.
  gfx::GltfWriter::Images images;
  if (Archives::AssetBank* bank = TextureBank()) {
    const CompiledModel& model = *m_CompiledModel;
    for (uint32_t i = 0; i < model.SubMeshCount(); ++i) {
      const MTRL* material = FindMaterial(model, model.SubMesh(i).MaterialID);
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
