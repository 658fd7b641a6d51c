/*
 * Checks the frame tree that a ModelLOD builds from a CompiledModel, and the .X export of that
 * tree. SkinnedModel supplies a small model whose bone records each move along a different axis,
 * so an expected matrix tells which record it came from. SceneRoot builds the tree on demand,
 * while BuiltSceneRoot only reports a tree that already exists. Outline flattens a tree to text,
 * so names, order and depth are compared as one string. The export tests add TextureArchive, which
 * supplies the texture that the model's material names.
 */
#include "myrel/models/ModelLOD.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/common/Error.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "myrel/graphics/gfx/XFileWriter.h"
#include "testing/ModelBuilder.h"
#include "testing/TempDir.h"
#include "testing/TestImages.h"

namespace Myrel::ContentManagement {
namespace {

using gfx::Frame;
using gfx::Matrix;
using gfx::MatrixIdentity;
using gfx::MatrixTranslation;

// Compares within 1e-5, because matrices made relative to a bone go through products that need not
// be exact. Matrices expected to pass through unchanged are compared with == in the tests instead.
void ExpectNear(const Matrix& a, const Matrix& b) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << "m[" << r << "][" << c << "]";
  }
}

// "name" per frame, indented by depth, in the order of a walk (children before siblings).
void Outline(const Frame* frame, int depth, std::string& out) {
  // The loop covers one level and the recursion the levels below; a null first child ends the
  // recursion at once, so leaves need no special case.
  for (; frame != nullptr; frame = frame->pFrameSibling.get()) {
    out += std::string(2 * static_cast<size_t>(depth), ' ') + frame->Name + "\n";
    Outline(frame->pFrameFirstChild.get(), depth + 1, out);
  }
}

std::string Outline(const Frame& root) {
  std::string out;
  Outline(&root, 0, out);
  return out;
}

// Goes through SetMatrix so that the scale becomes 1 and the rotation the identity. Writing the
// translation field alone would leave the default scale of 0, and GetMatrix would collapse the
// bone.
void SetTranslation(BONE_SUB_CHUNK_2& bone, float x, float y, float z) { bone.SetMatrix(MatrixTranslation(x, y, z)); }

// Bones: 0 root; 1 "root bone" under 0 at (0, 1, 0); 2 "2 Handed#Sword" under 1 at (1, 0, 0)
// (so at (1, 1, 0) in model space); 3 "stray" under 0, which has no frame. Helpers: a point of
// bone 0, a point of bone 2 and one whose CRC names no name, a dummy of no bone. One material
// (base texture 1234) and one skinned Vertex_28_20 sub-mesh of three vertices: the palette maps
// reference 0 to bone 2 and 3 to bone 1.
CompiledModel SkinnedModel() {
  CompiledModel model;
  model.modelName = "the model";
  model.isSkinned = 1;
  for (const char* bone : {"root", "root bone", "2 Handed#Sword", "stray"}) model.AddBone(bone);
  // No palette entry and no helper refers to bone 3; that is what makes it a stray that the
  // expected outline leaves out.
  const int32_t parents[] = {-1, 0, 1, 0};
  for (size_t b = 0; b < 4; ++b) {
    model.boneSubChunk1[b].parentIndex = parents[b];
    // Bone b moves by -b along z in this record and by -b along x in the next one. For bone 2 that
    // gives (0, 0, -2) here and (-2, 0, 0) there, so mixing up the two records shows at once.
    model.boneSubChunk1[b].SetMatrix(MatrixTranslation(0, 0, -static_cast<float>(b)));
    model.boneSubChunk3[b].SetMatrix(MatrixTranslation(-static_cast<float>(b), 0, 0));
  }
  // The root's own translation must not enter any result: with it, bone 2 would lie at (6, 6, 5)
  // instead of (1, 1, 0) and "hp_tip" would get another relative matrix.
  SetTranslation(model.boneSubChunk2[0], 5, 5, 5);
  SetTranslation(model.boneSubChunk2[1], 0, 1, 0);
  SetTranslation(model.boneSubChunk2[2], 1, 0, 0);
  SetTranslation(model.boneSubChunk2[3], 0, 0, 9);
  auto& a = model.AddHPNT("hp_a");
  a.position[0] = 1, a.position[1] = 2, a.position[2] = 3;
  a.parentBone = 0;
  auto& tip = model.AddHPNT("hp_tip");
  tip.position[0] = 1, tip.position[1] = 1, tip.position[2] = 1;
  tip.parentBone = 2;
  // Pushed directly instead of through AddHPNT, so no name is recorded for its CRC and its frame
  // has to fall back to HPNT_NAME_NOT_FOUND.
  HPNT lost;
  lost.nameCrc = 0x12345678;
  lost.parentBone = 2;
  model.helperPoints.push_back(lost);
  auto& dummy = model.AddHDMY("hd");
  dummy.SetMatrix(MatrixTranslation(4, 5, 6));
  dummy.parentBone = -1;
  auto* material = model.AddMaterial(7);
  material->name = "fur coat";
  material->BASE_Texture_ID = 1234;

  // Stride, format code and the encoding below all come from this one format; the sub-mesh could
  // not be decoded if they disagreed.
  const VertexFormat& format = *VertexFormat::Find(28, 20);
  SUBM& s = model.AddSubMesh();
  s.MaterialID = 7;
  s.vertexCount = 3;
  s.vertexStride = format.stride;
  s.vertexFormat = format.code;
  // EncodeVertex is given no scale, so a scale of 1 is what makes the decoded positions equal to
  // the ones listed below.
  for (float& f : s.positionScale) f = 1;
  using Corner = Testing::ModelBuilder::VertexSpec;
  // Each vertex gives position, normal, texture coordinates, bone references and weights out of
  // 255. The first has a reference of weight 0, the second splits 128 to 127 between two bones,
  // and the third names the same bone twice with weight only in the second slot.
  const Corner vertices[] = {{{0, 0, 0}, {0, 0, 1}, {0, 0}, {0, 3, 0, 0}, {255, 0, 0, 0}},
                             {{1, 0, 0}, {0, 0, 1}, {1, 0}, {3, 0, 0, 0}, {128, 127, 0, 0}},
                             {{0, 1, 0}, {0, 0, 1}, {0, 1}, {3, 3, 0, 0}, {0, 200, 0, 0}}};
  s.vertexData.resize(3 * format.stride);
  for (size_t v = 0; v < 3; ++v)
    Testing::ModelBuilder::EncodeVertex(format, vertices[v], &s.vertexData[v * format.stride]);
  s.indices = {0, 1, 2};
  s.indexCount = 3;
  s.faceCount = 1;
  SUBM_SUB_CHUNK_2 group;
  group.primitiveCount = 1;
  group.maxInfluences = 2;
  // Bone 2 comes before bone 1 on purpose: the order of the skin's bones then differs from the
  // order of the bone indexes.
  group.palette = {2, 1};
  s.skinnedGroups.push_back(group);
  return model;
}

TEST(ModelLODFrames, TreeOfASkinnedModel) {
  ModelLOD lod(SkinnedModel());
  const D3DXEXTENDEDFRAME& root = lod.SceneRoot();
  // CRCs order the helper points: "hp_tip" and the lost one fall as their CRCs sort.
  const bool tipFirst = lod.GetCompiledModel().helperPoints[1].nameCrc != 0x12345678;
  const std::string boneTwoHelpers =
      tipFirst ? "      HPNT_hp_tip\n      HPNT_NAME_NOT_FOUND\n" : "      HPNT_NAME_NOT_FOUND\n      HPNT_hp_tip\n";
  // Frame names are altered: a space becomes '-', '#' becomes '_' and a leading digit gets an X in
  // front, so "2 Handed#Sword" turns into "X2-Handed_Sword". Bone 0 has no frame of its own; its
  // child bone and its helper hang directly under the scene root.
  EXPECT_EQ(Outline(root),
            "Scene Root\n"
            "  the-model\n"
            "    fur-coat\n"
            "  HPNT_hp_a\n"
            "  root-bone\n"
            "    BONE_OFFSET_MATRIX\n"
            "    X2-Handed_Sword\n"
            "      BONE_OFFSET_MATRIX\n" +
                boneTwoHelpers +
                "  Orphan_Helpers\n"
                "    HDMY_hd\n");
  // Bone matrices are relative to the parent; helpers land at their model-space places.
  ExpectNear(gfx::FrameFind(&root, "root-bone")->TransformationMatrix, MatrixTranslation(0, 1, 0));
  // The first child of a bone frame is its BONE_OFFSET_MATRIX, which holds the matrix of
  // boneSubChunk1.
  ExpectNear(gfx::FrameFind(&root, "X2-Handed_Sword")->pFrameFirstChild->TransformationMatrix,
             MatrixTranslation(0, 0, -2));
  // The helper is stored at (1, 1, 1) in model space and its bone lies at (0, 1, 0) + (1, 0, 0) =
  // (1, 1, 0), which leaves (0, 0, 1) relative to the bone.
  ExpectNear(gfx::FrameFind(&root, "HPNT_hp_tip")->TransformationMatrix, MatrixTranslation(0, 0, 1));
  // Bone 0's helpers and the orphans keep their model-space matrices.
  EXPECT_EQ(gfx::FrameFind(&root, "HPNT_hp_a")->TransformationMatrix, MatrixTranslation(1, 2, 3));
  EXPECT_EQ(gfx::FrameFind(&root, "HDMY_hd")->TransformationMatrix, MatrixTranslation(4, 5, 6));
}

TEST(ModelLODFrames, SubMeshFrameHoldsMeshMaterialAndSkin) {
  ModelLOD lod(SkinnedModel());
  const Frame& frame = *gfx::FrameFind(&lod.SceneRoot(), "fur-coat");
  // A fatal check, since the next line dereferences the container.
  ASSERT_TRUE(frame.pMeshContainer);
  const gfx::MeshContainer& c = *frame.pMeshContainer;
  EXPECT_EQ(c.mesh.GetNumVertices(), 3u);
  EXPECT_EQ(c.mesh.GetNumFaces(), 1u);
  EXPECT_EQ(c.mesh.Vertices()[1].position, (gfx::Vector3{1, 0, 0}));
  ASSERT_EQ(c.materials.size(), 1u);
  // The name is made from the texture ID alone; no texture archive is needed for it.
  EXPECT_EQ(c.materials[0].textureFilename, "1234.dds");
  EXPECT_EQ(c.materials[0].diffuse, (gfx::Vector4{1, 1, 1, 1}));
  EXPECT_EQ(c.materials[0].ambient, (gfx::Vector4{0.3f, 0.3f, 0.3f, 0.3f}));
  // Slots in the order the vertices first name their bones (whatever the weight): bone 2, then 1;
  // each influence is the first weighted slot naming the bone.
  ASSERT_TRUE(c.skinInfo);
  const gfx::SkinInfo& skin = *c.skinInfo;
  ASSERT_EQ(skin.GetNumBones(), 2u);
  EXPECT_EQ(skin.GetBoneName(0), "X2-Handed_Sword");
  EXPECT_EQ(skin.GetBoneName(1), "root-bone");
  // The skin's offset comes from boneSubChunk3, unlike the matrix in the BONE_OFFSET_MATRIX frame.
  EXPECT_EQ(skin.GetBoneOffsetMatrix(0), MatrixTranslation(-2, 0, 0));
  // Bone 2 is named by vertex 0 with 255 / 255 and by vertex 1 with 127 / 255. Vertex 0 also names
  // bone 1, but with weight 0, so it is missing from that bone's list below.
  EXPECT_EQ(skin.BoneVertices(0), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(skin.BoneWeights(0), (std::vector<float>{1.0f, 127 / 255.0f}));
  EXPECT_EQ(skin.BoneVertices(1), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(skin.BoneWeights(1), (std::vector<float>{128 / 255.0f, 200 / 255.0f}));
}

TEST(ModelLODFrames, AnUnskinnedModelHasNoBoneFramesNorSkin) {
  CompiledModel model = SkinnedModel();
  // The bone records stay in the model, so the flag alone has to suppress the bones. The two
  // helpers of bone 2 disappear with them, while those of bone 0 and of no bone remain.
  model.isSkinned = 0;
  ModelLOD lod(std::move(model));
  EXPECT_EQ(Outline(lod.SceneRoot()),
            "Scene Root\n  the-model\n    fur-coat\n  HPNT_hp_a\n  Orphan_Helpers\n    HDMY_hd\n");
  EXPECT_FALSE(gfx::FrameFind(&lod.SceneRoot(), "fur-coat")->pMeshContainer->skinInfo);
}

TEST(ModelLODFrames, AModelWithoutHelpersStillHasTheOrphanFrame) {
  CompiledModel model;
  model.modelName = "empty";
  ModelLOD lod(std::move(model));
  EXPECT_EQ(Outline(lod.SceneRoot()), "Scene Root\n  empty\n  Orphan_Helpers\n");
}

TEST(ModelLODFrames, ASkinnedModelWithASubMeshWithoutBoneDataDoesNotBuild) {
  ModelLOD lod(Testing::ModelBuilder(3).Full(3));
  try {
    // Called directly so that the error of the build itself is seen. The check after the handler
    // makes sure that a failed build leaves no partial tree behind.
    lod.CreateFrameFromCompiled();
    FAIL() << "built";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Sorry, just had an aneurysm: Unknown vertex format.");
  }
  EXPECT_EQ(lod.BuiltSceneRoot(), nullptr);
}

TEST(ModelLODFrames, HelperNamesOfAnyLength) {
  CompiledModel model;
  const std::string name(5000, 'h');
  model.AddHDMY(name).parentBone = -1;
  ModelLOD lod(std::move(model));
  // The path leads from the model's frame to its sibling Orphan_Helpers and on to the dummy, whose
  // name must arrive uncut.
  EXPECT_EQ(lod.SceneRoot().pFrameFirstChild->pFrameSibling->pFrameFirstChild->Name, "HDMY_" + name);
}

TEST(ModelLODFrames, ReplacingTheCompiledModelDropsTheTree) {
  ModelLOD lod(SkinnedModel());
  // Builds the tree, as there would otherwise be nothing for SetCompiledModel to drop.
  lod.SceneRoot();
  CompiledModel other;
  other.modelName = "other";
  lod.SetCompiledModel(std::move(other));
  EXPECT_EQ(lod.BuiltSceneRoot(), nullptr);
  EXPECT_EQ(lod.SceneRoot().pFrameFirstChild->Name, "other");
  lod.Dispose();
  // A second Dispose must do no harm.
  lod.Dispose();
  EXPECT_EQ(lod.BuiltSceneRoot(), nullptr);
}

// A texture archive whose bank GBANK_MAIN_PC holds texture 1234.
struct TextureArchive {
  Archives::BIGArchive archive{0};
  TextureArchive() {
    // The bank is built with a reference to the archive and the entry with one to the bank. Both
    // live on the heap, so handing over their pointers below does not move them and the references
    // hold.
    auto bank = std::make_unique<Archives::BIGBank>("GBANK_MAIN_PC", 1, 1, archive);
    auto entry = std::make_unique<Archives::AssetEntry>("TEX_FUR", 1234, 0, *bank);
    Texture::FromFileInMemory(gfx::ImageFile::Write(Testing::SmoothGradient(8, 8), gfx::ImageFileFormat::PNG),
                              TextureFormat::DXT1, "fur.png")
        .ApplyToEntry(*entry);
    bank->AddEntry(std::move(entry));
    archive.AddBank(std::move(bank));
  }
};

TEST(ModelLODFrames, ExportWritesTheXFileAndTheBaseTexturesBesideIt) {
  Testing::TempDir dir;
  // Declared outside the block so that it outlives both the LOD and the archive; reading its width
  // afterwards shows that the texture is kept alive by shared ownership.
  std::shared_ptr<const gfx::GfxTexture> kept;
  {
    TextureArchive textures;
    // Declared after the archive and therefore destroyed before it, since the LOD is given a
    // pointer to the archive.
    ModelLOD lod(SkinnedModel(), &textures.archive);
    // The frame holds the texture of its material, decoded by a Texture that is gone already.
    kept = static_cast<const D3DXEXTENDEDFRAME*>(gfx::FrameFind(&lod.SceneRoot(), "fur-coat"))->baseTexture;
    ASSERT_NE(kept, nullptr);
    const std::string file = (dir / "model.x").string();
    // The returned list names the texture files only, not the .X file.
    EXPECT_EQ(lod.ExportToXFile(file), std::vector<std::string>{(dir / "1234.dds").string()});
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, gfx::XFileWriter::SaveMeshHierarchyToText(lod.SceneRoot(), nullptr));
  }
  EXPECT_EQ(kept->Width(), 8u);
  std::ifstream dds(dir / "1234.dds", std::ios::binary);
  char magic[4] = {};
  dds.read(magic, 4);
  EXPECT_EQ(std::string(magic, 4), "DDS ");
}

TEST(ModelLODFrames, AFailedExportRaisesAndWritesNoTexture) {
  Testing::TempDir dir;
  TextureArchive textures;
  ModelLOD lod(SkinnedModel(), &textures.archive);
  // The directory "missing" does not exist, so the file cannot be created, and the export must not
  // create the directory either.
  EXPECT_THROW(lod.ExportToXFile((dir / "missing" / "model.x").string()), std::exception);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  // Without a texture archive nothing but the .X file is written.
  ModelLOD bare(SkinnedModel());
  EXPECT_TRUE(bare.ExportToXFile((dir / "bare.x").string()).empty());
  // The one entry is bare.x, which also shows that the failed export above left nothing in the
  // directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace Myrel::ContentManagement
