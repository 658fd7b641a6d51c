/*
 * Feeds small text X files to ModelLOD::ImportXFile and compares the resulting CompiledModel with
 * values worked out by hand. The string builders at the top assemble frames, meshes and skin
 * weights into a file in a temporary directory. Each test then imports it into a level that
 * already holds old data. The successful imports check names, hierarchy, transforms and packed
 * vertex bytes. The failing ones compare Save() before and after, because a refused import must
 * leave the level byte for byte as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "myrel/common/Error.h"
#include "myrel/common/NameCRC.h"
#include "myrel/models/ModelLOD.h"
#include "myrel/models/PackedXYZ.h"
#include "myrel/models/VertexFormat.h"
#include "myrel/models/s11e4.h"
#include "testing/ModelBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::ContentManagement {
namespace {

using gfx::MatrixIdentity;
using gfx::MatrixTranslation;

// The 16-byte signature of an X file: format 3.3, text encoding, 32-bit floats. Every file built
// here starts with it, the damaged one included, so that one fails in its body and not at the
// header.
constexpr const char* kHeader = "xof 0303txt 0032\n";

// Binary mode keeps the line ends as written on every platform. The stream is a temporary, so it
// is flushed and closed before the path is returned to a caller that opens the file.
std::string WriteFile(const Testing::TempDir& dir, const std::string& name, const std::string& text) {
  const std::string path = (dir.Path() / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Row-vector layout: the translation fills the fourth row, so Matrix(10, 0, 0) moves a point by 10
// along x.
std::string Matrix(float x, float y, float z) {
  return "FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, " + std::to_string(x) + "," + std::to_string(y) + "," +
         std::to_string(z) + ",1;; }\n";
}

// A one-triangle mesh with `materials` materials; its vertices are at (0,0,0), (1,0,0), (0,1,0).
std::string Triangle(int materials, const std::string& skin = "") {
  // One face index follows the material count, and it is 0: with three materials, the single
  // triangle still uses only the first.
  std::string list = "MeshMaterialList { " + std::to_string(materials) + "; 1; 0;;";
  for (int i = 0; i < materials; ++i)
    list += " Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"t.dds\"; } }";
  // The skin goes inside the braces of the Mesh, since SkinWeights are children of the mesh they
  // deform.
  return "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
         " MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }\n"
         " MeshTextureCoords { 3; 0;0;, 1;0;, 0.5;1;; }\n" +
         list + " }\n" + skin + "}\n";
}

// `count` must equal the number of entries in both lists. The offset matrix moves by -7 along z, a
// value no frame here produces, so a test can tell that it came from the skin.
std::string Weights(const std::string& bone, const std::string& vertices, const std::string& weights, int count) {
  return "SkinWeights { \"" + bone + "\"; " + std::to_string(count) + "; " + vertices + "; " + weights +
         "; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,-7,1;; }\n";
}

uint32_t CRC(const char* name) { return NameCRC(name); }

// Starts with a bone and a material that a successful import must replace, and a model name that
// it must keep. `skinned` decides whether meshes without a skin are accepted.
ModelLOD EmptyLevel(uint8_t skinned = 1) {
  CompiledModel model;
  model.modelName = "keep me";
  model.isSkinned = skinned;
  model.AddBone("old");
  model.AddMaterial(9)->name = "old material";
  return ModelLOD(std::move(model));
}

TEST(ModelLODImport, AFileWithoutRootBoneGivesMeshesAndHelpersWithoutBones) {
  Testing::TempDir dir;
  const std::string file =
      WriteFile(dir, "plain.x",
                std::string(kHeader) + "Frame Top {\n" + Matrix(0, 0, 0) + "Frame Left {\n" + Matrix(10, 0, 0) +
                    Triangle(3) + "}\nFrame Right {\n" + Matrix(0, 20, 0) + Triangle(1) + "}\n" +
                    "Frame HPNT_Xhead { " + Matrix(1, 2, 3) + " Frame HPNT_ignored { } }\n" + "Frame Holder { " +
                    Matrix(5, 0, 0) + " Frame HDMY_left-hand { " + Matrix(0, 1, 0) + " } }\n" + "}\n");
  ModelLOD lod = EmptyLevel(0);
  ASSERT_TRUE(lod.ImportXFile(file));
  const CompiledModel& m = lod.GetCompiledModel();
  EXPECT_EQ(m.modelName, "keep me");
  EXPECT_EQ(m.BoneCount(), 0u);
  ASSERT_EQ(m.HelperPointCount(), 1u);
  // Both the HPNT_ prefix and the X after it are gone from the name, and the frame nested inside
  // the helper adds no point of its own.
  EXPECT_EQ(m.helperPointNames, std::vector<std::string>{"head"});
  EXPECT_EQ(m.helperPoints[0].nameCrc, CRC("head"));
  EXPECT_EQ(m.helperPoints[0].parentBone, -1);
  EXPECT_EQ(m.helperPoints[0].position[2], 3);
  ASSERT_EQ(m.HelperDummyCount(), 1u);
  EXPECT_EQ(m.helperDummyNames, std::vector<std::string>{"left hand"});
  EXPECT_EQ(m.helperDummies[0].parentBone, -1);
  EXPECT_EQ(m.helperDummies[0].GetMatrix(), MatrixTranslation(5, 1, 0));  // its frame's matrix x its parent's
  // Two sub-meshes, each moved by its own frame; three materials in the file make one.
  ASSERT_EQ(m.SubMeshCount(), 2u);
  ASSERT_EQ(m.MaterialCount(), 2u);
  EXPECT_EQ(m.Materials()[0].ID, 0u);
  EXPECT_EQ(m.Materials()[0].name, "Left");
  EXPECT_EQ(m.Materials()[0].BASE_Texture_ID, 0u);
  EXPECT_EQ(m.Materials()[1].name, "Right");
  // Vertex 1 is (1,0,0) in the file; Left adds 10 to x, giving (11,0,0), and Right adds 20 to y,
  // giving (1,20,0).
  const float expected[2][3] = {{11, 0, 0}, {1, 20, 0}};
  for (uint32_t i = 0; i < 2; ++i) {
    const SUBM& s = m.SubMesh(i);
    EXPECT_EQ(s.MaterialID, i);
    EXPECT_EQ(s.vertexStride, 20u);
    EXPECT_EQ(s.vertexFormat, 20u);
    EXPECT_EQ(s.vertexCount, 3u);
    EXPECT_EQ(s.faceCount, 1u);
    EXPECT_EQ(s.indexCount, 3u);
    // The file's face 0,1,2 is stored last corner first.
    EXPECT_EQ(s.indices, (std::vector<uint16_t>{2, 1, 0}));
    ASSERT_EQ(s.plainGroups.size(), 1u);
    EXPECT_EQ(s.plainGroups[0].primitiveCount, 1u);
    EXPECT_EQ(s.opaqueC, 1u);
    EXPECT_EQ(s.positionScale[3], 1);
    float first;
    std::memcpy(&first, s.opaqueFloats.data(), 4);
    EXPECT_EQ(first, 1.9544531106948853f);
    const std::vector<Vertex> v = s.GetVertices();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(v[1].position[c], expected[i][c]);
    EXPECT_NEAR(v[1].normal[2], 1, 1.0 / 511);
    EXPECT_NEAR(v[2].texCoord[0], 0.5, 1.0 / 2048);
  }
  // The display tree is built anew from what was imported.
  ASSERT_NE(lod.BuiltSceneRoot(), nullptr);
  // The frame is found under the cleaned name with its prefix put back, not under the file's
  // HPNT_Xhead.
  EXPECT_NE(gfx::FrameFind(lod.BuiltSceneRoot(), "HPNT_head"), nullptr);
}

// A skeleton under "root_bone" and a mesh skinned to it, to an unknown bone, and with one vertex
// of five influences.
std::string SkinnedFile() {
  // Vertex 1 has 0.5 from each of two known bones, so its weights already sum to one once the
  // ghost's 0.1 is left out.
  const std::string skin = Weights("root_bone", "0, 1, 2", "1.0, 0.5, 0.1", 3) +
                           Weights("Xleft-arm", "1, 2", "0.5, 0.25", 2) +
                           Weights("ghost", "0, 1, 2", "0.1, 0.1, 0.1", 3) + Weights("b1", "2", "0.2", 1) +
                           Weights("b2", "2", "0.15", 1) + Weights("b3", "2", "0.05", 1);
  // Body, BONE_OFFSET_MATRIX and HPNT_grip sit among the bones' frames but must not become bones
  // or count as children.
  return std::string(kHeader) + "Frame Top {\n" + Matrix(0, 0, 0) + "Frame Body { " + Matrix(0, 0, 0) +
         Triangle(1, skin) + "}\nFrame root_bone {\n" + Matrix(0, 1, 0) + "Frame BONE_OFFSET_MATRIX { " +
         Matrix(0, -1, 0) + "}\n" + "Frame Xleft-arm { " + Matrix(1, 0, 0) +
         " Frame b1 { Frame b2 { } } Frame HPNT_grip { " + Matrix(0, 0, 1) + " } }\nFrame b3 { }\n}\n}\n";
}

TEST(ModelLODImport, BonesUnderTheRootBoneAndSkinnedSubMeshes) {
  Testing::TempDir dir;
  ModelLOD lod = EmptyLevel();
  const auto report = lod.ImportXFile(WriteFile(dir, "skinned.x", SkinnedFile()));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->droppedInfluences, 3u);  // the ghost's
  EXPECT_EQ(report->trimmedVertices, 1u);    // vertex 2, of five influences
  const CompiledModel& m = lod.GetCompiledModel();
  // Bone 0 after the first frame, bone 1 the root bone, then depth first.
  EXPECT_EQ(m.boneNames, (std::vector<std::string>{"Top", "root_bone", "left arm", "b1", "b2", "b3"}));
  const int32_t parents[] = {-1, 0, 1, 2, 3, 1};
  const uint32_t children[] = {1, 2, 1, 1, 0, 0};
  for (size_t b = 0; b < 6; ++b) {
    EXPECT_EQ(m.boneSubChunk1[b].parentIndex, parents[b]) << b;
    EXPECT_EQ(m.boneSubChunk1[b].childCount, children[b]) << b;
    EXPECT_EQ(m.boneSubChunk1[b].nameCrc, NameCRC(m.boneNames[b])) << b;
  }
  EXPECT_EQ(m.boneSubChunk2[1].GetMatrix(), MatrixTranslation(0, 1, 0));
  EXPECT_EQ(m.boneSubChunk1[0].GetMatrix(), MatrixIdentity());
  // The skin's offset matrices replace what the offset frames gave.
  EXPECT_EQ(m.boneSubChunk3[1].GetMatrix(), MatrixTranslation(0, 0, -7));
  // b3 gets its offset matrix although its one influence is trimmed from the vertex.
  EXPECT_EQ(m.boneSubChunk3[5].GetMatrix(), MatrixTranslation(0, 0, -7));
  ASSERT_EQ(m.HelperPointCount(), 1u);
  // The parent is the left arm, yet the position is accumulated from the top: (0,1,0) + (1,0,0) +
  // (0,0,1) = (1,1,1).
  EXPECT_EQ(m.helperPoints[0].parentBone, 2);
  EXPECT_EQ(m.helperPoints[0].position[0], 1);
  EXPECT_EQ(m.helperPoints[0].position[1], 1);
  EXPECT_EQ(m.helperPoints[0].position[2], 1);

  ASSERT_EQ(m.SubMeshCount(), 1u);
  const SUBM& s = m.SubMesh(0);
  EXPECT_EQ(s.vertexStride, 28u);
  EXPECT_EQ(s.opaqueD, 1u);
  ASSERT_EQ(s.skinnedGroups.size(), 1u);
  const SUBM_SUB_CHUNK_2& g = s.skinnedGroups[0];
  EXPECT_EQ(g.maxInfluences, 4u);
  EXPECT_EQ(g.opaqueF, 1);
  // Palette in order of first use: vertex 0 root_bone; vertex 1 root_bone, left arm; vertex 2
  // root_bone, left arm, b1, b2 (b3, the smallest, dropped).
  EXPECT_EQ(g.palette, (std::vector<uint8_t>{1, 2, 3, 4}));
  // In the 28-byte vertex, bytes 12 to 15 are the bone references and 16 to 19 their weights. A
  // reference is the palette slot times three, so slot 3 is written as 9.
  const auto bytes = [&](uint32_t v) {
    return std::vector<uint8_t>(s.vertexData.begin() + 28 * v + 12, s.vertexData.begin() + 28 * v + 20);
  };
  EXPECT_EQ(bytes(0), (std::vector<uint8_t>{0, 0, 0, 0, 255, 0, 0, 0}));
  EXPECT_EQ(bytes(1), (std::vector<uint8_t>{0, 3, 0, 0, 128, 128, 0, 0}));  // 127.5 to the even 128
  // 0.1, 0.25, 0.2, 0.15 renormalised to the sum of all five (x 0.75 / 0.7), x 255.
  EXPECT_EQ(bytes(2), (std::vector<uint8_t>{0, 3, 6, 9, 27, 68, 55, 41}));
}

TEST(ModelLODImport, AFailedLoadLeavesTheLevelAndReports) {
  Testing::TempDir dir;
  // The mesh announces three vertices and the text ends after the first.
  const std::string damaged = WriteFile(dir, "damaged.x", std::string(kHeader) + "Frame A { Mesh { 3; 0;0;0;;");
  ModelLOD lod = EmptyLevel();
  const std::vector<uint8_t> before = lod.Save();
  std::vector<std::pair<std::string, std::string>> reports;
  // The reporter is static, shared by all levels, and this one captures locals by reference. It
  // has to be reset before `reports` goes out of scope.
  ModelLOD::SetXFileErrorReporter(
      [&](const std::string& caption, const std::string& text) { reports.emplace_back(caption, text); });
  // A parse error is reported and gives a false result, whereas the missing file below throws.
  EXPECT_FALSE(lod.ImportXFile(damaged));
  ModelLOD::SetXFileErrorReporter(nullptr);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, "Exception during X-File parsing.");
  EXPECT_NE(reports[0].second.find("damaged.x: offset"), std::string::npos) << reports[0].second;
  EXPECT_EQ(lod.Save(), before);
  try {
    lod.ImportXFile((dir.Path() / "missing.x").string());
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Exception during X-File parsing. ", 0), 0u) << e.what();
  }
  EXPECT_EQ(lod.Save(), before);
}

TEST(ModelLODImport, ASkinnedLevelRefusesAMeshWithoutSkinAndIsKept) {
  Testing::TempDir dir;
  const std::string file = WriteFile(dir, "plain.x", std::string(kHeader) + "Frame Top { " + Triangle(1) + "}\n");
  ModelLOD lod = EmptyLevel(1);
  const std::vector<uint8_t> before = lod.Save();
  try {
    lod.ImportXFile(file);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Sorry, just had an aneurysm: Unknown vertex format.");
  }
  EXPECT_EQ(lod.Save(), before);
  // The same file passes in an unskinned level, so the refusal above comes from the level's flag
  // and not from the mesh.
  ModelLOD plain = EmptyLevel(0);
  EXPECT_TRUE(plain.ImportXFile(file));
}

TEST(ModelLODImport, APaletteOfMoreThan86BonesIsRefusedAndTheLevelKept) {
  // 29 vertices of three influences each, every influence its own bone: 87 bones.
  std::string bones, skin, positions, faces;
  // Bone b weighs on vertex b / 3: b0 to b2 on vertex 0, b84 to b86 on vertex 28. No vertex
  // exceeds four influences, so trimming cannot bring the count down.
  for (int b = 0; b < 87; ++b) {
    bones += "Frame b" + std::to_string(b) + " { }\n";
    skin += Weights("b" + std::to_string(b), std::to_string(b / 3), "0.3", 1);
  }
  for (int v = 0; v < 29; ++v) positions += std::string(v ? ", " : "") + "0;0;0;";
  // The only triangle uses vertices 0 to 2, which need just nine bones; the refusal shows that
  // vertices outside any face count toward the palette too.
  const std::string file = std::string(kHeader) + "Frame Top { Frame root_bone { " + bones + "} Frame M { Mesh { 29; " +
                           positions + "; 1; 3;0,1,2;; " + skin + "} } }\n";
  Testing::TempDir dir;
  ModelLOD lod = EmptyLevel();
  const std::vector<uint8_t> before = lod.Save();
  try {
    lod.ImportXFile(WriteFile(dir, "many.x", file));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("more than 86 bones"), std::string::npos) << e.what();
  }
  EXPECT_EQ(lod.Save(), before);
}

}  // namespace
}  // namespace Myrel::ContentManagement
