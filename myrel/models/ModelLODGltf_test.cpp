#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "myrel/common/Error.h"
#include "myrel/common/NameCRC.h"
#include "myrel/models/ModelLOD.h"
#include "myrel/models/VertexFormat.h"
#include "testing/GltfTestTree.h"
#include "testing/TempDir.h"

namespace Myrel::ContentManagement {
namespace {

ModelLOD SkinnedLevel() {
  CompiledModel model;
  model.modelName = "keep me";
  model.isSkinned = 1;
  model.AddBone("old");
  model.AddMaterial(9)->name = "old material";
  return ModelLOD(std::move(model));
}

// A glTF file as modelling tools write one (an armature node holding the bones and the skinned
// mesh, turned a quarter about x) imports by the rules of a .X file: the first node is bone 0,
// the root bone and its descendants follow, the mesh becomes a skinned sub-mesh with a material
// named after its node, and its vertices are moved by their node's and its parents' matrices.
TEST(ModelLODGltf, ImportsASkinnedArmAsModellingToolsWriteIt) {
  const Testing::TempDir dir;
  const std::string file = (dir.Path() / "arm.gltf").string();
  std::ofstream(file) << gfx::testing::ArmAsToolsWriteIt();
  ModelLOD lod = SkinnedLevel();
  const auto report = lod.ImportGltf(file);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->droppedInfluences, 0u);
  const CompiledModel& m = lod.GetCompiledModel();
  EXPECT_EQ(m.modelName, "keep me");
  ASSERT_EQ(m.BoneCount(), 3u);
  EXPECT_EQ(m.boneNames, (std::vector<std::string>{"Armature", "root_bone", "forearm"}));
  EXPECT_EQ(m.boneSubChunk1[1].parentIndex, 0);
  EXPECT_EQ(m.boneSubChunk1[2].parentIndex, 1);
  EXPECT_EQ(m.boneSubChunk1[1].childCount, 1u);
  EXPECT_EQ(m.boneSubChunk2[2].GetMatrix(), gfx::MatrixTranslation(0, 1, 0));
  // The inverse bind matrix of the forearm is its offset.
  EXPECT_EQ(m.boneSubChunk3[2].GetMatrix(), gfx::MatrixTranslation(0, -1, 0));

  ASSERT_EQ(m.SubMeshCount(), 1u);
  const SUBM& s = m.SubMesh(0);
  EXPECT_EQ(s.vertexStride, 28u);
  EXPECT_EQ(s.vertexCount, 4u);
  EXPECT_EQ(s.faceCount, 2u);
  ASSERT_EQ(m.MaterialCount(), 1u);
  EXPECT_EQ(m.Materials()[0].name, "Arm");
  // The armature's quarter turn about glTF's x axis takes glTF's (1, 2, 0) to (1, 0, 2) there,
  // which is (1, 0, -2) on this side of the mirror.
  const std::vector<Vertex> vertices = s.GetVertices();
  EXPECT_NEAR(vertices[3].position[0], 1, 1e-5f);
  EXPECT_NEAR(vertices[3].position[1], 0, 1e-5f);
  EXPECT_NEAR(vertices[3].position[2], -2, 1e-5f);
  // Vertex 3 hangs half on each bone: 0.5 stores 128.
  const std::vector<VertexBones> bones = s.GetVertexBones();
  ASSERT_EQ(s.skinnedGroups.size(), 1u);
  EXPECT_EQ(s.skinnedGroups[0].maxInfluences, 2u);
  EXPECT_EQ(bones[3].weights[0], 128);
  EXPECT_EQ(bones[3].weights[1], 128);
  // Bone references are palette positions times 3; the palette names the bones.
  EXPECT_EQ((std::vector<uint8_t>{bones[3].boneRefs[0], bones[3].boneRefs[1]}), (std::vector<uint8_t>{0, 3}));
  EXPECT_EQ(s.skinnedGroups[0].palette, (std::vector<uint8_t>{1, 2}));
}

// What cannot be loaded leaves the level as it was and says why, as for .X files.
TEST(ModelLODGltf, AFileThatDoesNotLoadLeavesTheLevel) {
  const Testing::TempDir dir;
  const std::string file = (dir.Path() / "lines.gltf").string();
  std::ofstream(file) << R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "mode": 1}]}],
    "accessors": [{"componentType": 5126, "count": 2, "type": "VEC3"}]})";
  ModelLOD lod = SkinnedLevel();
  try {
    lod.ImportGltf(file);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("Exception during glTF parsing."), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("mode 1 is not triangles"), std::string::npos) << e.what();
  }
  EXPECT_EQ(lod.GetCompiledModel().boneNames, std::vector<std::string>{"old"});
  EXPECT_EQ(lod.GetCompiledModel().Materials()[0].name, "old material");
}

}  // namespace
}  // namespace Myrel::ContentManagement
