#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/AssetEntry.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/models/Model.h"
#include "myrel/models/ModelCompiler.h"
#include "myrel/models/ModelSubHeader.h"
#include "myrel/models/PackedXYZ.h"
#include "myrel/models/VertexFormat.h"
#include "myrel/models/s11e4.h"
#include "tools/sample/SampleWriters.h"

namespace Myrel::Samples {

namespace {

using Archives::AssetEntry;
using Archives::BIGArchive;
using Archives::BIGBank;
using ContentManagement::CompiledModel;
using ContentManagement::Model;
using ContentManagement::ModelCompiler;
using ContentManagement::ModelSubHeader;
using ContentManagement::PackedXYZ;
using ContentManagement::s11e4;
using ContentManagement::SUBM;
using ContentManagement::VertexFormat;

// One vertex of a model: position, normal and texture coordinates, and for skinned formats
// four bone references (into the sub-mesh's palette, three registers per bone) and weights.
struct ModelVertex {
  std::array<float, 3> position, normal;
  std::array<float, 2> uv;
  std::array<uint8_t, 4> bones = {}, weights = {};
};

void Store(uint8_t* at, const void* value, size_t size) { std::memcpy(at, value, size); }

void StorePacked(uint8_t* at, const std::array<float, 3>& v) {
  PackedXYZ packed;
  packed.SetX(v[0]);
  packed.SetY(v[1]);
  packed.SetZ(v[2]);
  const uint32_t bits = packed.Bits();
  Store(at, &bits, 4);
}

void EncodeVertex(const VertexFormat& format, const ModelVertex& v, uint8_t* at) {
  if (format.floatPosition) {
    Store(at + format.positionOffset, v.position.data(), 12);
  } else {
    StorePacked(at + format.positionOffset, v.position);
  }
  if (format.hasBones) {
    Store(at + format.bonesOffset, v.bones.data(), 4);
    Store(at + format.bonesOffset + 4, v.weights.data(), 4);
  }
  if (format.floatNormal) {
    Store(at + format.normalOffset, v.normal.data(), 12);
  } else {
    StorePacked(at + format.normalOffset, v.normal);
  }
  if (format.floatTexCoord) {
    Store(at + format.texCoordOffset, v.uv.data(), 8);
  } else {
    for (int i = 0; i < 2; ++i) {
      const uint16_t bits = s11e4(v.uv[i]).Bits();
      Store(at + format.texCoordOffset + 2 * i, &bits, 2);
    }
  }
}

// The four corners of a face of the box from -1 to 1 whose outward normal is `normal`, as two
// triangles that, as a model decodes them (last corner first), run clockwise seen from outside in
// the game's left-handed space: the side a preview draws, culling the other.
void AddBoxFace(std::vector<ModelVertex>& vertices, std::vector<uint16_t>& indices, std::array<float, 3> normal) {
  const int axis = normal[0] != 0 ? 0 : normal[1] != 0 ? 1 : 2;
  const int u = (axis + 1) % 3;
  const int v = (axis + 2) % 3;
  const auto first = static_cast<uint16_t>(vertices.size());
  for (int corner = 0; corner < 4; ++corner) {
    ModelVertex vertex{{}, normal, {static_cast<float>(corner % 2), static_cast<float>(corner / 2)}};
    vertex.position[axis] = normal[axis];
    vertex.position[u] = corner % 2 == 0 ? -1.0f : 1.0f;
    vertex.position[v] = corner / 2 == 0 ? -1.0f : 1.0f;
    vertices.push_back(vertex);
  }
  const bool flip = normal[axis] > 0;
  for (const uint16_t i :
       flip ? std::array<uint16_t, 6>{0, 2, 1, 1, 2, 3} : std::array<uint16_t, 6>{0, 1, 2, 2, 1, 3}) {
    indices.push_back(static_cast<uint16_t>(first + i));
  }
}

// A sub-mesh of `vertices` in the format (stride, code), drawn as one list.
SUBM& AddSubMesh(CompiledModel& model, uint32_t material, const std::vector<ModelVertex>& vertices,
                 const std::vector<uint16_t>& indices, uint32_t stride = 36, uint32_t code = 4) {
  const VertexFormat& format = *VertexFormat::Find(stride, code);
  SUBM& mesh = model.AddSubMesh();
  mesh.MaterialID = material;
  mesh.vertexCount = static_cast<uint32_t>(vertices.size());
  mesh.vertexStride = format.stride;
  mesh.vertexFormat = format.code;
  mesh.vertexData.assign(size_t{format.stride} * vertices.size(), 0);
  for (size_t i = 0; i < vertices.size(); ++i) EncodeVertex(format, vertices[i], &mesh.vertexData[i * format.stride]);
  mesh.indices = indices;
  mesh.indexCount = static_cast<uint32_t>(indices.size());
  mesh.faceCount = mesh.indexCount / 3;
  for (float& scale : mesh.positionScale) scale = 1;
  return mesh;
}

void AddPlainSubMesh(CompiledModel& model, uint32_t material, const std::vector<ModelVertex>& vertices,
                     const std::vector<uint16_t>& indices, uint32_t stride = 36, uint32_t code = 4) {
  SUBM& mesh = AddSubMesh(model, material, vertices, indices, stride, code);
  mesh.plainGroups.push_back({mesh.faceCount, 0, 0, {}});
}

void AddMaterial(CompiledModel& model, uint32_t id, const std::string& name, uint32_t texture) {
  auto* material = model.AddMaterial(id);
  material->name = name;
  material->BASE_Texture_ID = texture;
  material->Max_Texture_Layers = 1;
}

// A house standing on the xy plane, z up: walls and a roof (no floor) textured with the sample's
// TEX_CHECKER (ID 2) and TEX_BANNER (3), a helper point at the door and a dummy on the chimney.
// The far level keeps the walls alone.
CompiledModel House(bool farLevel) {
  CompiledModel model;
  model.modelName = "house";
  for (int i = 0; i < 3; ++i) {
    model.boundsMin[i] = -1;
    model.boundsMax[i] = 1;
  }
  auto& door = model.AddHPNT("hp_door");
  door.position[2] = 1;
  door.parentBone = -1;
  auto& chimney = model.AddHDMY("hd_chimney");
  chimney.matrix[0] = chimney.matrix[4] = chimney.matrix[8] = 1;
  chimney.matrix[10] = 1;
  chimney.parentBone = -1;
  AddMaterial(model, 1, "walls", 2);
  std::vector<ModelVertex> walls;
  std::vector<uint16_t> wallIndices;
  for (const auto& normal : {std::array<float, 3>{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}}) {
    AddBoxFace(walls, wallIndices, normal);
  }
  AddPlainSubMesh(model, 1, walls, wallIndices);
  if (farLevel) return model;
  AddMaterial(model, 2, "roof", 3);
  std::vector<ModelVertex> roof;
  std::vector<uint16_t> roofIndices;
  AddBoxFace(roof, roofIndices, {0, 0, 1});
  AddPlainSubMesh(model, 2, roof, roofIndices);
  return model;
}

// A wolf of three bones (root, root_bone for the body, head) and one skinned Vertex_28_20
// sub-mesh, a box whose upper half follows the head and lower half the body; its material shows
// TEX_ORB (ID 4). Each bone stores its transform relative to its parent and, twice, its bind-pose
// offset: the inverse of its transform in model space.
CompiledModel Wolf() {
  CompiledModel model;
  model.modelName = "wolf";
  model.isSkinned = 1;
  for (int i = 0; i < 3; ++i) {
    model.boundsMin[i] = -1;
    model.boundsMax[i] = 1;
  }
  for (const char* bone : {"root", "root_bone", "head"}) model.AddBone(bone);
  using ContentManagement::gfx::Matrix;
  namespace gfx = ContentManagement::gfx;
  // The body stands at the origin; the head sits up and forward, turned a little about z.
  const Matrix local[3] = {gfx::MatrixIdentity(), gfx::MatrixIdentity(),
                           gfx::MatrixMultiply(gfx::MatrixRotationZ(0.25f), gfx::MatrixTranslation(0, 0.5f, 0.5f))};
  Matrix modelSpace = gfx::MatrixIdentity();
  for (int32_t i = 0; i < 3; ++i) {
    auto& bone = model.boneSubChunk1[static_cast<size_t>(i)];
    bone.parentIndex = i - 1;
    bone.childCount = i < 2 ? 1 : 0;
    model.boneSubChunk2[static_cast<size_t>(i)].SetMatrix(local[i]);
    for (float& s : model.boneSubChunk2[static_cast<size_t>(i)].scale) s = 1;
    modelSpace = gfx::MatrixMultiply(local[i], modelSpace);
    const Matrix offset = *gfx::MatrixInverse(modelSpace);
    bone.SetMatrix(offset);
    model.boneSubChunk3[static_cast<size_t>(i)].SetMatrix(offset);
  }
  auto& mouth = model.AddHPNT("hp_mouth");
  mouth.position[2] = 1;
  mouth.parentBone = 2;
  AddMaterial(model, 1, "fur", 4);
  std::vector<ModelVertex> box;
  std::vector<uint16_t> indices;
  for (const auto& normal : {std::array<float, 3>{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}) {
    AddBoxFace(box, indices, normal);
  }
  // Palette entry 0 is the body (root_bone), entry 1 the head; references count three registers
  // a bone.
  for (ModelVertex& v : box) {
    v.bones = {0, 3, 0, 0};
    v.weights = v.position[1] > 0 ? std::array<uint8_t, 4>{64, 191, 0, 0} : std::array<uint8_t, 4>{255, 0, 0, 0};
  }
  SUBM& mesh = AddSubMesh(model, 1, box, indices, 28, 20);
  ContentManagement::SUBM_SUB_CHUNK_2 group;
  group.primitiveCount = mesh.faceCount;
  group.maxInfluences = 2;
  group.palette = {1, 2};
  mesh.skinnedGroups.push_back(group);
  return model;
}

// The ground: a height field (z up) over the square from -1 to 1 of the xy plane, cut into tiles of at most 32 x 32
// quads, one Vertex_12_4 sub-mesh each (packed positions, normals and texture coordinates). It is
// the one model that grows with the scale: 8 quads a side at scale 1, 128 at 16 and above (the
// levels of one model share a buffer of 1 MiB, which 256 would overflow), each level of detail at
// half the resolution of the one before. Heights are small whole numbers over a power of two, so
// every platform computes the same bytes.
constexpr uint32_t kGroundTile = 32;

// Gentle hills eight quads of the finest level apart, at most 0.25 high.
float GroundHeight(uint32_t x, uint32_t z) {
  const auto hill = [](uint32_t t) { return (t % 8) * (8 - t % 8); };
  return static_cast<float>(hill(x) + hill(z)) / 128.0f;
}

// The vertex at grid point (x, y) of a grid of `quads` a side, its normal from the neighbouring
// heights.
ModelVertex GroundVertex(uint32_t x, uint32_t y, uint32_t quads, uint32_t step) {
  const float cell = 2.0f / static_cast<float>(quads);
  const auto at = [&](uint32_t gx, uint32_t gy) { return GroundHeight(gx * step, gy * step); };
  const float dx = at(std::min(x + 1, quads), y) - at(x == 0 ? 0 : x - 1, y);
  const float dy = at(x, std::min(y + 1, quads)) - at(x, y == 0 ? 0 : y - 1);
  const float length = std::sqrt(dx * dx + dy * dy + 4 * cell * cell);
  ModelVertex v{};
  v.position = {-1 + cell * static_cast<float>(x), -1 + cell * static_cast<float>(y), at(x, y)};
  v.normal = {-dx / length, -dy / length, 2 * cell / length};
  v.uv = {static_cast<float>(x) / static_cast<float>(quads), static_cast<float>(y) / static_cast<float>(quads)};
  return v;
}

void AddGroundTile(CompiledModel& model, uint32_t quads, uint32_t step, uint32_t x0, uint32_t y0) {
  const uint32_t side = std::min(kGroundTile, quads - x0);
  const uint32_t depth = std::min(kGroundTile, quads - y0);
  std::vector<ModelVertex> vertices;
  for (uint32_t y = y0; y <= y0 + depth; ++y) {
    for (uint32_t x = x0; x <= x0 + side; ++x) vertices.push_back(GroundVertex(x, y, quads, step));
  }
  std::vector<uint16_t> indices;
  const auto corner = [&](uint32_t x, uint32_t y) { return static_cast<uint16_t>(y * (side + 1) + x); };
  for (uint32_t y = 0; y < depth; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      for (const uint16_t i : {corner(x, y), corner(x, y + 1), corner(x + 1, y), corner(x + 1, y), corner(x, y + 1),
                               corner(x + 1, y + 1)}) {
        indices.push_back(i);
      }
    }
  }
  AddPlainSubMesh(model, 1, vertices, indices, 12, 4);
}

// One level of the ground, `quads` a side; `step` is how many quads of the finest level one of
// its quads spans.
CompiledModel Ground(uint32_t quads, uint32_t step) {
  CompiledModel model;
  model.modelName = "ground";
  for (int i = 0; i < 3; ++i) {
    model.boundsMin[i] = i == 2 ? 0 : -1;
    model.boundsMax[i] = i == 2 ? 0.25f : 1;
  }
  AddMaterial(model, 1, "grass", 6);
  for (uint32_t y = 0; y < quads; y += kGroundTile) {
    for (uint32_t x = 0; x < quads; x += kGroundTile) AddGroundTile(model, quads, step, x, y);
  }
  return model;
}

// Compiles the levels into a new entry, then has the model API write it back, as an editor
// saving a model does.
void AddModel(BIGBank& bank, uint32_t id, const std::string& symbol, std::vector<CompiledModel> lods) {
  std::vector<CompiledModel*> levels;
  for (auto& lod : lods) levels.push_back(&lod);
  ModelSubHeader subHeader;
  subHeader.lodSizes.resize(lods.size() - 1);
  const float lodValue = 0.0125f;
  std::memcpy(subHeader.lodValue0.data(), &lodValue, 4);
  const std::vector<uint8_t> data = ModelCompiler::Compile(levels, subHeader);
  auto entry = std::make_unique<AssetEntry>(symbol, id, kStaticModelType, bank);
  entry->SetSubHeader(subHeader.WriteToBuffer());
  entry->SetData(data);
  Model(*entry).CompileToEntry(*entry);
  bank.AddEntry(std::move(entry));
}
}  // namespace

void WriteModels(const std::filesystem::path& path, uint32_t scale) {
  BIGArchive archive(0);
  BIGBank& bank = AddBank(archive, "MBANK_ALLMESHES", 1);
  std::vector<CompiledModel> house;
  house.push_back(House(false));
  house.push_back(House(true));
  AddModel(bank, kHouseModel, "MESH_HOUSE", std::move(house));
  std::vector<CompiledModel> wolf;
  wolf.push_back(Wolf());
  AddModel(bank, kWolfModel, "MESH_WOLF", std::move(wolf));
  std::vector<CompiledModel> ground;
  const uint32_t quads = 8 * std::min(SideFactor(scale), 16u);
  ground.push_back(Ground(quads, 1));
  ground.push_back(Ground(quads / 2, 2));
  AddModel(bank, kGroundModel, "MESH_GROUND", std::move(ground));
  AddWolfAnimations(bank);
  SaveWithTypeTables(archive, path);
}

}  // namespace Myrel::Samples
