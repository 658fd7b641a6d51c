/*
 * Holds one level of detail as a shared compiled model and turns it into a frame tree for export
 * and preview. SceneRoot builds the tree on first use, from copies of the model's vertices, faces
 * and names, and keeps it until it is rebuilt or the compiled model is replaced. Export writes the
 * tree and then the base textures its materials name. Render refreshes the combined transforms
 * first, then walks the tree, skinning each skinned mesh from those transforms just before drawing
 * it.
 */
#include "myrel/models/ModelLOD.h"

#include <filesystem>
#include <span>

#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/graphics/DXHandler.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/Device.h"
#include "myrel/graphics/gfx/XFileWriter.h"
#include "myrel/models/PreviewCamera.h"
#include "myrel/models/XFileSafeString.h"

namespace Myrel::ContentManagement {

// Null data counts as empty input whatever `length` says, so no span is ever formed over a null
// pointer with a size.
ModelLOD::ModelLOD(const uint8_t* data, uint32_t length, Archives::BIGArchive* textures)
    : ModelLOD(std::span<const uint8_t>(data, data == nullptr ? 0 : length), textures) {}

ModelLOD::ModelLOD(std::span<const uint8_t> data, Archives::BIGArchive* textures, std::string source,
                   uint64_t baseOffset)
    : m_CompiledModel(std::make_shared<CompiledModel>(data, std::move(source), baseOffset)), m_Textures(textures) {}

ModelLOD::ModelLOD(CompiledModel model, Archives::BIGArchive* textures)
    : m_CompiledModel(std::make_shared<CompiledModel>(std::move(model))), m_Textures(textures) {}

void ModelLOD::Save(uint8_t* data, uint32_t* length) {
  // SaveToBuffer takes a signed length, and 3,000,000,000 would reach it as -1,294,967,296;
  // anything above 2,147,483,647 is therefore offered as that much room. Afterwards the same
  // variable carries the size written.
  if (*length > static_cast<uint32_t>(INT32_MAX)) *length = INT32_MAX;
  int32_t room = static_cast<int32_t>(*length);
  m_CompiledModel->SaveToBuffer(data, &room);
  *length = static_cast<uint32_t>(room);
}

std::vector<uint8_t> ModelLOD::Save() { return m_CompiledModel->SaveToBuffer(); }

int32_t ModelLOD::MaterialCount() const { return static_cast<int32_t>(m_CompiledModel->MaterialCount()); }

std::optional<Material> ModelLOD::Materials(uint32_t index) {
  // Tested here because the constructor of Material raises on a bad index, while callers of this
  // method get an empty optional.
  if (index >= m_CompiledModel->MaterialCount()) return std::nullopt;
  return Material(m_CompiledModel, index);
}

std::optional<Material> ModelLOD::AddMaterial(uint32_t id) {
  if (m_CompiledModel->AddMaterial(id) == nullptr) return std::nullopt;
  // The view is made after the addition, so it records the list's new generation; views taken
  // earlier are no longer valid. The new material is the last in the list, hence count minus one.
  return Material(m_CompiledModel, m_CompiledModel->MaterialCount() - 1);
}

void ModelLOD::RemoveMaterial(uint32_t id) { m_CompiledModel->RemoveMaterial(id); }

int32_t ModelLOD::SubMeshCount() const { return static_cast<int32_t>(m_CompiledModel->SubMeshCount()); }

std::optional<SubMesh> ModelLOD::SubMeshes(uint32_t index) {
  if (index >= m_CompiledModel->SubMeshCount()) return std::nullopt;
  return SubMesh(m_CompiledModel, index);
}

void ModelLOD::SetCompiledModel(CompiledModel model) {
  // A new shared object rather than an assignment into the old one: material views hold weak
  // references, so theirs expire instead of silently reading the new model. The tree was built
  // from the old model and has to go as well; SceneRoot builds the next one on demand.
  m_CompiledModel = std::make_shared<CompiledModel>(std::move(model));
  m_SceneRoot.reset();
}

namespace {

using gfx::Matrix;
using gfx::MatrixIdentity;

// Frames and skin slots both take their names through here, since SkinFrame finds a bone's frame
// by comparing names; a name converted differently on one side would not match.
std::string FrameName(const std::string& stored) { return CodePage::ToUtf8(CopyXFileSafeString(stored)); }

// The first match wins if an ID occurs twice. The pointer leads into the model's own list and
// holds only until that list changes.
const MTRL* FindMaterial(const CompiledModel& model, uint32_t id) {
  for (const MTRL& m : model.Materials()) {
    if (m.ID == id) return &m;
  }
  return nullptr;
}

// Null when there is no bank or no entry with the ID; the frame then simply carries no such
// texture.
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
  // -1 marks a bone without a slot. References 5, 2, 5, 0 in a model of six bones give bone 5 slot
  // 0, bone 2 slot 1 and bone 0 slot 2. The weight is not looked at here, so a slot can end up
  // moving no vertices.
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
    // There may be fewer names than bones; a bone past the end of the list gets an empty name
    // instead of a read out of bounds.
    skin->SetBoneName(j, FrameName(b < model.boneNames.size() ? model.boneNames[b] : std::string()));
    skin->SetBoneOffsetMatrix(j, model.boneSubChunk3[b].GetMatrix());
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
    // The skin takes a bone's influences as one complete list, so the vertices are scanned once
    // for each slot.
    for (uint32_t v = 0; v < bones.size(); ++v) {
      for (int k = 0; k < 4; ++k) {
        // Stops at the first reference to this bone with a nonzero weight, so a vertex appears at
        // most once in a bone's list. Stored weights run from 0 to 255: 51 becomes 0.2.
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
  // Created at its final size, because the vertices below are written by index: GetVertices must
  // not yield more than vertexCount of them.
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
  // An empty bone list is passed as null, which covers an unskinned model as well as a skinned one
  // whose sub-mesh yields no bones. A filled one is handed over before SkinOf reads it.
  s.GetFaces(container->mesh.Indices().data(), bones.empty() ? nullptr : bones.data());
  gfx::MeshMaterial m;
  m.diffuse = {1, 1, 1, 1};
  m.ambient = {0.3f, 0.3f, 0.3f, 0.3f};
  // Must stay the same name that ExportTextures gives the file, such as "42.dds" for ID 42, so
  // that an exported model finds its texture beside it.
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
  // The PC bank wins when the archive has both. Null, from no archive or neither bank, leaves
  // frames without textures and makes ExportTextures write nothing.
  Archives::BIGBank* bank = m_Textures->FindBankByName("GBANK_MAIN_PC");
  return bank != nullptr ? bank : m_Textures->FindBankByName("GBANK_MAIN_XBOX");
}

// Builds the tree anew from the compiled model. Under the root come, as siblings, the model's
// frame with one child for each sub-mesh, the helpers of index 0, the bones of a skinned model,
// and a frame that gathers the helpers of index -1.
void ModelLOD::CreateFrameFromCompiled() {
  const CompiledModel& model = *m_CompiledModel;
  Archives::AssetBank* bank = TextureBank();
  auto root = std::make_unique<D3DXEXTENDEDFRAME>("Scene Root");
  auto modelFrame = std::make_unique<D3DXEXTENDEDFRAME>(FrameName(model.modelName));
  for (uint32_t i = 0; i < model.SubMeshCount(); ++i) {
    modelFrame->AppendChild(SubMeshFrame(model, model.SubMesh(i), bank));
  }
  modelFrame->AppendSibling(model.GetHelpers(0, MatrixIdentity()));
  // The hierarchy is started from bone 1, so the model needs at least two bones.
  if (model.isSkinned != 0 && model.BoneCount() > 1) {
    modelFrame->AppendSibling(model.CreateBoneHeirarchy(1, MatrixIdentity()));
  }
  auto orphans = std::make_unique<D3DXEXTENDEDFRAME>("Orphan_Helpers");
  orphans->pFrameFirstChild = model.GetHelpers(-1, MatrixIdentity());
  modelFrame->AppendSibling(std::move(orphans));
  root->pFrameFirstChild = std::move(modelFrame);
  // Stored only when complete, so an exception on the way leaves the former tree in place.
  // Replacing it destroys the former frames, and with them whatever a reference from SceneRoot
  // pointed to.
  m_SceneRoot = std::move(root);
}

D3DXEXTENDEDFRAME& ModelLOD::SceneRoot() {
  if (!m_SceneRoot) CreateFrameFromCompiled();
  return *m_SceneRoot;
}

std::vector<std::string> ModelLOD::ExportToXFile(const std::string& filename, const gfx::AnimationController* anim) {
  gfx::XFileWriter::SaveMeshHierarchyToFile(filename, SceneRoot(), anim);
  // The textures go beside the model: "out/hero.x" gives the prefix "out/", and a bare "hero.x"
  // gives an empty one, which means the current directory. The result lists the texture files, not
  // the model file.
  const size_t slash = filename.find_last_of('/');
  return ExportTextures(slash == std::string::npos ? std::string() : filename.substr(0, slash + 1));
}

// Writes the base texture of each sub-mesh's material; `path` is put before the file name as it
// stands, so it must be empty or end in a separator. Sub-meshes with no material, no entry or no
// decoded texture are passed over, and a texture shared by two sub-meshes is listed for each.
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

// ---- preview ----

namespace {

constexpr gfx::Color kPreviewBackground = 0xFF3232FF;

// Sets the states the preview relies on at each call, because the device is not the level's own
// and may hold other settings. Depth writing is switched on separately in Render.
void SetPreviewStates(gfx::Device& device) {
  using gfx::RenderState;
  device.SetRenderState(RenderState::Lighting, 1);
  device.SetRenderState(RenderState::DitherEnable, 1);
  device.SetRenderState(RenderState::SpecularEnable, 1);
  // A w-buffer where the device has one; ours draws it as an ordinary depth buffer, which is
  // enough for one model filling its depth range.
  device.SetRenderState(RenderState::ZEnable, 2);
  device.SetRenderState(RenderState::ZFunc, static_cast<uint32_t>(gfx::Compare::LessEqual));
  device.SetRenderState(RenderState::CullMode, static_cast<uint32_t>(gfx::Cull::CounterClockwise));
  // 0x99 is 153 of 255, or 0.6; with the 0.3 ambient that SubMeshFrame gives its materials,
  // surfaces turned away from the light still get about 0.18.
  device.SetRenderState(RenderState::Ambient, 0x99999999);
  device.SetRenderState(RenderState::NormalizeNormals, 1);
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  // The new colour counts by its alpha and the old by the rest: alpha 0.25 mixes a quarter of the
  // mesh with three quarters of what is there. The result thus depends on the drawing order, which
  // is the order of the tree.
  device.SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(gfx::Blend::SrcAlpha));
  device.SetRenderState(RenderState::DestBlend, static_cast<uint32_t>(gfx::Blend::InvSrcAlpha));
  device.SetRenderState(RenderState::BlendOp, static_cast<uint32_t>(gfx::BlendOp::Add));
  using gfx::TextureStageState;
  device.SetTextureStageState(0, TextureStageState::ColorOp, static_cast<uint32_t>(gfx::TextureOp::Modulate));
  device.SetTextureStageState(0, TextureStageState::ColorArg1, static_cast<uint32_t>(gfx::TextureArg::Texture));
  // At stage 0 Direct3D takes the current colour to be the lit diffuse colour, so the texture is
  // multiplied by the lighting.
  device.SetTextureStageState(0, TextureStageState::ColorArg2, static_cast<uint32_t>(gfx::TextureArg::Current));
  device.SetTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(gfx::TextureOp::Modulate));
  device.SetTextureStageState(0, TextureStageState::AlphaArg1, static_cast<uint32_t>(gfx::TextureArg::Texture));
  device.SetTextureStageState(0, TextureStageState::AlphaArg2, static_cast<uint32_t>(gfx::TextureArg::Current));
  device.SetSamplerState(0, gfx::SamplerState::MagFilter, static_cast<uint32_t>(gfx::TextureFilter::Linear));
  device.SetSamplerState(0, gfx::SamplerState::MinFilter, static_cast<uint32_t>(gfx::TextureFilter::Linear));
}

void SetPreviewLight(gfx::Device& device) {
  gfx::DeviceLight light;
  light.Type = gfx::LightType::Directional;
  light.Diffuse = {1, 1, 1, 1};
  light.Range = 1000;
  // Normalised to about (0, 0.958, -0.287). A directional light has no position, so this vector
  // alone decides how faces are lit.
  light.Direction = gfx::Vec3Normalize({0, 1, -0.3f});
  device.SetLight(0, light);
  device.LightEnable(0, true);
  device.SetRenderState(gfx::RenderState::Lighting, 1);
}

gfx::ColorValue ColorOf(const gfx::Vector4& v) { return {v.x, v.y, v.z, v.w}; }

// The mesh comes apart from its container because a skinned frame draws its deformed copy with the
// container's material.
void DrawMesh(gfx::Device& device, const gfx::MeshContainer& container, const gfx::Mesh& mesh,
              const gfx::GfxTexture* texture) {
  if (!container.materials.empty()) {
    const gfx::MeshMaterial& m = container.materials.front();
    device.SetMaterial({ColorOf(m.diffuse), ColorOf(m.ambient), ColorOf(m.specular), ColorOf(m.emissive), m.power});
  }
  // Called for a null texture too rather than skipped: the stage would otherwise still hold the
  // texture of the mesh drawn before.
  device.SetTexture(0, texture);
  device.SetIndices(std::span<const uint16_t>(mesh.Indices()));
  const auto& vertices = mesh.Vertices();
  // The vertices are handed over as raw bytes, so the stride here and the format set below must
  // both describe gfx::MeshVertex.
  device.SetStreamSource(0,
                         std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(vertices.data()),
                                                  vertices.size() * sizeof(gfx::MeshVertex)),
                         0, sizeof(gfx::MeshVertex));
  device.SetFVF(mesh.GetFVF());
  device.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, 0, mesh.GetNumVertices(), 0, mesh.GetNumFaces());
}

}  // namespace

void ModelLOD::UpdateCombinedTransforms(gfx::Frame* frame, const Matrix& transform) {
  for (; frame != nullptr; frame = frame->pFrameSibling.get()) {
    // The frame's own matrix comes first and its parent's second, so a child moved by 1 along x
    // under a parent moved by 10 ends at 11. Siblings each start from the same `transform`, and a
    // plain frame, which has nowhere to store the product, still passes it to its children.
    const Matrix combined = gfx::MatrixMultiply(frame->TransformationMatrix, transform);
    if (auto* extended = dynamic_cast<D3DXEXTENDEDFRAME*>(frame)) extended->combinedTransform = combined;
    UpdateCombinedTransforms(frame->pFrameFirstChild.get(), combined);
  }
}

// Skins the frame's mesh into its skinned mesh with the bones' current combined matrices. The
// first time, the frame keeps the skin's offsets and names and where each bone's matrix lives; a
// bone with no frame of its name (or a frame without a combined matrix) keeps the identity.
void ModelLOD::SkinFrame(D3DXEXTENDEDFRAME& frame) {
  // The caller must have checked that the frame has a container with a skin, as DrawFrame does.
  const gfx::MeshContainer& container = *frame.pMeshContainer;
  const gfx::SkinInfo& skin = *container.skinInfo;
  // A full copy, so the indices and vertex count agree. The container's mesh stays undeformed as
  // the source of each update; skinning the result again would pile one pose on another.
  if (!frame.skinnedMesh) frame.skinnedMesh = std::make_unique<gfx::Mesh>(container.mesh);
  const uint32_t bones = skin.GetNumBones();
  // A size that differs from the bone count means the arrays are not filled yet; a skin without
  // bones needs none.
  if (frame.boneMatrices.size() != bones) {
    frame.boneMatrices.assign(bones, MatrixIdentity());
    frame.boneOffsets.clear();
    frame.boneNamePtrs.clear();
    frame.boneCombined.clear();
    for (uint32_t j = 0; j < bones; ++j) {
      frame.boneOffsets.push_back(skin.GetBoneOffsetMatrix(j));
      frame.boneNamePtrs.push_back(skin.GetBoneName(j));
      const auto* bone = dynamic_cast<const D3DXEXTENDEDFRAME*>(gfx::FrameFind(m_SceneRoot.get(), skin.GetBoneName(j)));
      // Keeps the address, not the matrix, so each later call sees the transform that
      // UpdateCombinedTransforms has just written. The bone's frame belongs to the same tree as
      // this one, which must not lose frames while the address is in use.
      frame.boneCombined.push_back(bone != nullptr ? &bone->combinedTransform : nullptr);
    }
  }
  static const Matrix kIdentity = MatrixIdentity();
  for (uint32_t j = 0; j < bones; ++j) {
    const Matrix* combined = frame.boneCombined[j];
    // The offset acts first, taking a vertex from the mesh's space into the bone's, and the
    // combined matrix then places it by the bone's current pose. Where the two are inverses of
    // each other the product is the identity and the vertex stays put.
    frame.boneMatrices[j] = gfx::MatrixMultiply(frame.boneOffsets[j], combined != nullptr ? *combined : kIdentity);
  }
  skin.UpdateSkinnedMesh(frame.boneMatrices, container.mesh, *frame.skinnedMesh);
}

// Every mesh is drawn with the preview's world transform: frame matrices act only through the
// skinning matrices, so `transform` is handed down but never drawn with.
void ModelLOD::DrawFrame(gfx::Device& device, gfx::Frame* frame, const Matrix& transform) {
  for (; frame != nullptr; frame = frame->pFrameSibling.get()) {
    auto* extended = dynamic_cast<D3DXEXTENDEDFRAME*>(frame);
    if (frame->pMeshContainer) {
      const gfx::GfxTexture* texture = extended != nullptr ? extended->baseTexture.get() : nullptr;
      // A plain frame has no place for a skinned copy, so even with a skin its mesh is drawn
      // undeformed.
      if (frame->pMeshContainer->skinInfo && extended != nullptr) {
        SkinFrame(*extended);
        DrawMesh(device, *frame->pMeshContainer, *extended->skinnedMesh, texture);
      } else {
        DrawMesh(device, *frame->pMeshContainer, frame->pMeshContainer->mesh, texture);
      }
    }
    DrawFrame(device, frame->pFrameFirstChild.get(), gfx::MatrixMultiply(transform, frame->TransformationMatrix));
  }
}

void ModelLOD::Render(gfx::PresentationTarget& target, const gfx::Rect& destination, float rotation) {
  D3DXEXTENDEDFRAME& root = SceneRoot();
  // Has to precede DrawFrame, since SkinFrame reads these matrices through stored addresses. Done
  // on each call, so frame matrices changed since the last one take effect.
  UpdateCombinedTransforms(&root, MatrixIdentity());
  // The device is reached through this object, which lives until the function returns and so
  // covers Present as well.
  const DXHandler::Lock lock;
  gfx::Device& device = lock.Device();
  const CompiledModel& model = *m_CompiledModel;
  const PreviewCamera camera = PreviewCamera::Of(model.boundsMin, model.boundsMax, rotation);
  const gfx::Rect source = PreviewCamera::SourceRectangle(destination);
  // Depth is cleared to 1, the far end of the range, so that with the less-or-equal test the first
  // surface at each pixel passes.
  device.Clear(static_cast<uint32_t>(gfx::ClearFlags::Target) | static_cast<uint32_t>(gfx::ClearFlags::ZBuffer),
               kPreviewBackground, 1.0f, 0);
  device.SetTransform(gfx::TransformState::View, camera.view);
  device.SetTransform(gfx::TransformState::Projection, camera.projection);
  device.SetTransform(gfx::TransformState::World, camera.world);
  SetPreviewStates(device);
  SetPreviewLight(device);
  device.BeginScene();
  // Without depth writes a far triangle drawn later would cover a nearer one, since the tree is
  // not sorted by distance.
  device.SetRenderState(gfx::RenderState::ZWriteEnable, 1);
  DrawFrame(device, &root, MatrixIdentity());
  device.EndScene();
  device.Present(source, target, destination);
}

}  // namespace Myrel::ContentManagement
