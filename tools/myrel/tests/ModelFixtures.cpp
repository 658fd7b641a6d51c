// Writes the BIG archives that the model cases of the myrel host read: model.big with a small
// model whose every value is known, a model using every vertex format and a texture entry, and
// damaged.big with models broken in different ways; and two glTF files an import refuses.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "myrel/models/CompiledModel.h"
#include "myrel/models/ModelCompiler.h"
#include "myrel/models/ModelSubHeader.h"
#include "myrel/models/VertexFormat.h"
#include "testing/ArchiveBuilder.h"
#include "testing/ModelBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace Myrel::ContentManagement;
using Myrel::Testing::ModelBuilder;
using Bytes = std::vector<uint8_t>;

// A sub-mesh of `vertices` in `format` drawn as one list of `indices`.
SUBM& AddListSubMesh(CompiledModel& model, uint32_t material, const char* format,
                     const std::vector<ModelBuilder::VertexSpec>& vertices, const std::vector<uint16_t>& indices) {
  // The name has to be one that VertexFormat::All() lists, because f is dereferenced right after
  // the search.
  const VertexFormat* f = nullptr;
  for (const VertexFormat& candidate : VertexFormat::All()) {
    if (candidate.name == format) f = &candidate;
  }
  SUBM& s = model.AddSubMesh();
  s.MaterialID = material;
  s.vertexCount = static_cast<uint32_t>(vertices.size());
  s.vertexStride = f->stride;
  s.vertexFormat = f->code;
  // Sized before the loop, since EncodeVertex writes straight into this buffer, each vertex at v
  // times the stride.
  s.vertexData.resize(uint64_t{f->stride} * vertices.size());
  for (size_t v = 0; v < vertices.size(); ++v)
    ModelBuilder::EncodeVertex(*f, vertices[v], &s.vertexData[v * f->stride]);
  s.indices = indices;
  s.indexCount = static_cast<uint32_t>(indices.size());
  // Three indices make a face, so the six of the quad in Hero() give 2.
  s.faceCount = s.indexCount / 3;
  // A neutral scale; a caller that wants another sets it on the returned sub-mesh.
  for (int i = 0; i < 4; ++i) s.positionScale[i] = 1;
  return s;
}

// LOD 0 of MESH_HERO: two bones, a helper point and dummy, two materials, a plain sub-mesh whose
// positions are scaled and offset, and a skinned one.
CompiledModel Hero() {
  CompiledModel m;
  m.modelName = "hero";
  m.isSkinned = 1;
  for (int i = 0; i < 3; ++i) {
    // The bounds differ on each axis, running from (-1, -2, -3) to (1, 2, 3), so swapped axes
    // would show.
    m.boundsMin[i] = -1.0f - static_cast<float>(i);
    m.boundsMax[i] = 1.0f + static_cast<float>(i);
  }
  m.AddBone("root");
  m.AddBone("arm");
  // Parent links and child counts are set by hand and have to agree: the root has parent -1 and
  // one child, the arm, which points back to bone 0.
  m.boneSubChunk1[0].parentIndex = -1;
  m.boneSubChunk1[0].childCount = 1;
  m.boneSubChunk1[1].parentIndex = 0;
  HPNT& hand = m.AddHPNT("hp_hand");
  hand.position[0] = 0.5f;
  hand.position[1] = 1;
  hand.position[2] = 1.5f;
  hand.parentBone = 1;
  HDMY& top = m.AddHDMY("hd_top");
  // Entries 0, 4 and 8 are the diagonal of the first three rows of three; entry 10 is the middle
  // value of the fourth row.
  top.matrix[0] = top.matrix[4] = top.matrix[8] = 1;
  top.matrix[10] = 2;
  top.parentBone = -1;

  // Sub-meshes refer to materials by the IDs 100 and 200, not by position. Both materials use
  // texture 5, which model.big holds as TEX_STONE; it has no entries 6 and 9.
  MTRL* skin = m.AddMaterial(100);
  skin->name = "skin";
  skin->BASE_Texture_ID = 5;
  skin->BUMPMAP_Texture_ID = 6;
  skin->Max_Texture_Layers = 2;
  MTRL* cloth = m.AddMaterial(200);
  cloth->name = "cloth";
  cloth->BASE_Texture_ID = 5;
  cloth->REFLECT_Texture_ID = 9;
  cloth->Alpha_Enabled = 1;

  std::vector<ModelBuilder::VertexSpec> quad(4);
  for (int v = 0; v < 4; ++v) {
    // Vertices 0 to 3 land on (0, 0), (1, 0), (0, 1) and (1, 1); v / 2 must stay an integer
    // division to give the row.
    quad[v].position[0] = quad[v].texCoord[0] = static_cast<float>(v % 2);
    quad[v].position[1] = quad[v].texCoord[1] = static_cast<float>(v / 2);
    quad[v].normal[2] = 1;
  }
  SUBM& plain = AddListSubMesh(m, 100, "Vertex_20_20", quad, {0, 1, 2, 2, 1, 3});
  // Set after the vertices were encoded, so the stored bytes keep their 0 and 1 values. The fourth
  // scale stays 1.
  for (int i = 0; i < 3; ++i) plain.positionScale[i] = 2;
  plain.positionOffset[2] = 10;
  // The 2 is the number of triangles and has to match the face count.
  plain.plainGroups.push_back({2, 0, 0, {}});

  std::vector<ModelBuilder::VertexSpec> skinned(3);
  for (int v = 0; v < 3; ++v) {
    skinned[v].position[v] = 1;
    skinned[v].normal[1] = 1;
    // A reference is three times a palette slot: vertices 0 and 2 get 0, vertex 1 gets 3, which is
    // slot 1.
    skinned[v].boneRefs[0] = static_cast<uint8_t>(3 * (v % 2));
    skinned[v].weights[0] = 255;
  }
  SUBM& arm = AddListSubMesh(m, 200, "Vertex_28_20", skinned, {0, 1, 2});
  SUBM_SUB_CHUNK_2 group;
  group.primitiveCount = 1;
  group.maxInfluences = 1;
  // Slot 0 is bone 1 and slot 1 is bone 0, so vertices 0 and 2 follow the arm and vertex 1 the
  // root. The order is reversed so that mistaking a slot for a bone number changes the result.
  group.palette = {1, 0};
  arm.skinnedGroups.push_back(group);
  return m;
}

struct Entry {
  Bytes subHeader, data;
};

// Turns the LODs, most detailed first, into the sub-header and data of one entry. The list must
// not be empty: the sub-header holds one size fewer than there are LODs, and 0 - 1 would wrap to a
// huge count.
Entry Compile(std::vector<CompiledModel>& lods) {
  ModelSubHeader subHeader;
  // Each byte holds its own position, so a shifted or lost byte can be told from its value.
  for (size_t i = 0; i < subHeader.opaqueHead.size(); ++i) subHeader.opaqueHead[i] = static_cast<uint8_t>(i);
  subHeader.lodSizes.resize(lods.size() - 1);
  subHeader.lodValue0 = {0xCD, 0xCC, 0x4C, 0x3C};
  std::vector<CompiledModel*> pointers;
  for (auto& lod : lods) pointers.push_back(&lod);
  // Has to run before WriteToBuffer, because the LOD sizes are still unfilled at this point.
  Bytes data = ModelCompiler::Compile(pointers, subHeader);
  return {subHeader.WriteToBuffer(), std::move(data)};
}

// Takes the entry by value, so the moves empty a copy and heroEntry can be used again for several
// entries.
Myrel::Testing::EntryDesc ModelEntry(uint32_t id, const std::string& symbol, Entry entry) {
  return {0, id, 5, symbol, 0, 0, {}, std::move(entry.subHeader), std::move(entry.data), {}};
}

void Write(const fs::path& path, const Myrel::Testing::ArchiveDesc& desc) {
  Myrel::Testing::WriteBytes(path, Myrel::Testing::BuildBIG(desc));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: model_fixtures DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  // Deletes all that DIR holds before the new files are written.
  fs::remove_all(dir);
  fs::create_directories(dir / "out");
  ModelBuilder builder(5);

  std::vector<CompiledModel> hero;
  // The order sets the LOD numbers: Hero() becomes LOD 0 and the builder's model LOD 1.
  hero.push_back(Hero());
  hero.push_back(builder.Full(2, 3));
  const Entry heroEntry = Compile(hero);
  std::vector<CompiledModel> all;
  all.push_back(builder.Full(3, 6));

  Myrel::Testing::ArchiveDesc models;
  models.contentType = 5;
  Myrel::Testing::BankDesc bank{"GBANK_MODELS", 3, 4, 0, {}, std::nullopt};
  // Its payload is the plain text "texture", not an image; the entry is there as a neighbour of
  // another kind and as the target of texture ID 5.
  bank.entries.push_back({0, 5, 1, "TEX_STONE", 0, 0, {}, {}, Myrel::Testing::Bytes("texture"), {}});
  bank.entries.push_back(ModelEntry(7, "MESH_HERO", heroEntry));
  bank.entries.push_back(ModelEntry(8, "MESH_ALL", Compile(all)));
  models.banks.push_back(bank);
  models.banks.push_back({"GBANK_EMPTY", 4, 4, 0, {}, std::nullopt});
  Write(dir / "model.big", models);

  Myrel::Testing::ArchiveDesc damaged;
  damaged.contentType = 5;
  Myrel::Testing::BankDesc broken{"GBANK_MODELS", 3, 4, 0, {}, std::nullopt};
  Entry cut = heroEntry;
  // The sub-header is left alone and still describes the full data, 10 bytes more than there are.
  cut.data.resize(cut.data.size() - 10);
  broken.entries.push_back(ModelEntry(21, "MESH_CUT", cut));
  Entry pastData = heroEntry;
  const uint32_t tooLong = static_cast<uint32_t>(pastData.data.size()) + 100;
  // Writes a size 100 bytes past the end of the data over offset 48 of the sub-header, low byte
  // first; 300, for example, becomes 2C 01 00 00. The data itself stays whole.
  for (int i = 0; i < 4; ++i) pastData.subHeader[48 + i] = static_cast<uint8_t>(tooLong >> (8 * i));
  broken.entries.push_back(ModelEntry(22, "MESH_SIZES", pastData));
  Entry shortHeader = heroEntry;
  // 20 bytes end well before the size field at offset 48.
  shortHeader.subHeader.resize(20);
  broken.entries.push_back(ModelEntry(23, "MESH_SHORT", shortHeader));
  std::vector<CompiledModel> unknownFormat;
  unknownFormat.push_back(Hero());
  unknownFormat[0].SubMesh(0).vertexStride = 24;
  // The data grows to match four vertices of 24 bytes, so the stride, which no longer fits the
  // format code, is the only thing wrong.
  unknownFormat[0].SubMesh(0).vertexData.resize(24 * 4);
  broken.entries.push_back(ModelEntry(24, "MESH_FORMAT", Compile(unknownFormat)));
  std::vector<CompiledModel> badIndex;
  badIndex.push_back(Hero());
  // The quad has vertices 0 to 3, so 4 is the first index out of range.
  badIndex[0].SubMesh(0).indices[5] = 4;
  broken.entries.push_back(ModelEntry(25, "MESH_INDEX", Compile(badIndex)));
  damaged.banks.push_back(broken);
  Write(dir / "damaged.big", damaged);
  // glTF files that an import refuses: a mesh of lines, and a .glb that is no glTF at all.
  const std::string lines = R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "mode": 1}]}],
    "accessors": [{"componentType": 5126, "count": 2, "type": "VEC3"}]})";
  Myrel::Testing::WriteBytes(dir / "lines.gltf", std::vector<uint8_t>(lines.begin(), lines.end()));
  // A binary glTF starts with the letters glTF; these four bytes are how a .X file starts.
  Myrel::Testing::WriteBytes(dir / "not-gltf.glb", std::vector<uint8_t>{'x', 'o', 'f', ' '});
  return 0;
}
