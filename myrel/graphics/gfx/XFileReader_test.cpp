/*
 * Checks the .X reader by loading small files built in memory and comparing the frame tree,
 * meshes, skins and animations with values worked out by hand. Text comes from literals, binary
 * and compressed files from the builders in testing/XFileBuilder.h, and one test reads what
 * XFileWriter wrote. In-memory input goes through `Load` under the name test.x, which the error
 * cases look for in the message. Damaged or cut-off input must end in FormatError, and sample
 * files on disk are compared by their counts.
 */
#include "myrel/graphics/gfx/XFileReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/graphics/gfx/XFileWriter.h"
#include "testing/XFileBuilder.h"

namespace Myrel::ContentManagement::gfx {
namespace {

using namespace std::string_literals;
using Testing::BinaryXFile;
using Testing::CompressedXFile;

// Copies by length, so zero bytes inside the view are kept; the binary error cases need that.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The allocator lives only for this call, so the tests read the returned hierarchy after its
// allocator is gone.
XFileReader::Hierarchy Load(const std::vector<uint8_t>& file) {
  FrameAllocator allocator;
  return XFileReader::LoadMeshHierarchy(file, "test.x", allocator);
}
XFileReader::Hierarchy Load(std::string_view text) { return Load(Bytes(text)); }

// A quad and a triangle: the quad's corner 0 has a second normal in the triangle, so it splits.
constexpr std::string_view kText = R"(xof 0303txt 0032
// a comment
template Dummy { <01234567-89ab-cdef-0123-456789abcdef> DWORD x; }
# another comment
Material Shared { 0.5;0.5;0.5;1.0;; 8.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "shared.dds"; } }
Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,30,1;; }
  Unknown { 1; 2; { NotAFrame } Nested { "x"; } }
  Frame Child {
    FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }
    Mesh Quad {
      5;
      0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;0;0;;
      2;
      4;0,1,2,3;,
      3;1,4,0;;
      MeshNormals { 2; 0;0;1;, 0;1;0;; 2; 4;0,0,0,0;, 3;0,0,1;; }
      MeshTextureCoords { 5; 0;0;, 1;0;, 1;1;, 0;1;, 0.5;0.25;; }
      MeshMaterialList { 2; 2; 1, 0;; { Shared } Material Own { 1;0;0;1;; 2; 0;0;0;; 0;0;0;; } }
      XSkinMeshHeader { 1; 3; 1; }
      SkinWeights { "Child"; 2; 0, 4; 1.0, 0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
    }
  }
}
AnimTicksPerSecond { 30; }
AnimationSet Walk {
  Animation { { Child } AnimationKey { 2; 2; 0;3;0,0,0;;, 30;3;1,2,3;;; } AnimationKey { 0; 1; 0;4;1,0,0,0;;; } }
}
)";

// One file covers the objects the reader turns into data and the input it must step over: a
// template, both comment styles and an unknown object with nested braces. ASSERT stands where a
// failed check would make the next lines dereference null or index past an end.
TEST(XFileReader, TextFramesMeshesMaterialsSkinsAndAnimations) {
  const auto result = Load(kText);
  EXPECT_EQ(result.format, (XFileReader::Format{"0303", "txt", 32}));
  const Frame& root = *result.root;
  EXPECT_EQ(root.Name, "Root");
  // The fourth row holds the translation: 10,20,30 are values 12 to 14 of the matrix, so m[3][1]
  // is value 13, or 20.
  EXPECT_EQ(root.TransformationMatrix.m[3][1], 20);
  EXPECT_EQ(root.pFrameSibling, nullptr);
  const Frame& child = *root.pFrameFirstChild;
  EXPECT_EQ(child.Name, "Child");
  EXPECT_EQ(child.TransformationMatrix.m[2][2], 2);
  EXPECT_EQ(child.pFrameSibling, nullptr);  // the unknown object made no frame
  ASSERT_NE(child.pMeshContainer, nullptr);
  const MeshContainer& c = *child.pMeshContainer;
  EXPECT_EQ(c.Name, "Quad");
  // The quad as a fan (0,1,2), (0,2,3); the triangle's corner at position 0 with the other
  // normal becomes vertex 5.
  EXPECT_EQ(c.mesh.Indices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 1, 4, 5}));
  ASSERT_EQ(c.mesh.GetNumVertices(), 6u);
  const auto& v = c.mesh.Vertices();
  EXPECT_EQ(v[5].position, v[0].position);
  EXPECT_EQ(v[0].normal, (Vector3{0, 0, 1}));
  EXPECT_EQ(v[5].normal, (Vector3{0, 1, 0}));
  EXPECT_EQ(v[4].u, 0.5f);
  EXPECT_EQ(v[4].v, 0.25f);
  // The file gives one material per face, 1 for the quad and 0 for the triangle. The quad became
  // two triangles, so its entry appears twice.
  EXPECT_EQ(c.materialIndices, (std::vector<uint32_t>{1, 1, 0}));
  ASSERT_EQ(c.materials.size(), 2u);
  // Position in the material list sets the index: 0 is the top-level material reached through {
  // Shared }, 1 the one written inside the list.
  EXPECT_EQ(c.materials[0].textureFilename, "shared.dds");
  EXPECT_EQ(c.materials[0].power, 8);
  EXPECT_EQ(c.materials[1].diffuse, (Vector4{1, 0, 0, 1}));
  ASSERT_NE(c.skinInfo, nullptr);
  EXPECT_EQ(c.skinInfo->GetBoneName(0), "Child");
  // Position 0 moves both of its vertices.
  EXPECT_EQ(c.skinInfo->BoneVertices(0), (std::vector<uint32_t>{0, 5, 4}));
  // The file gives positions 0 and 4 the weights 1.0 and 0.5. Vertex 5 is split off from position
  // 0 and repeats its 1.0, so both move together.
  EXPECT_EQ(c.skinInfo->BoneWeights(0), (std::vector<float>{1.0f, 1.0f, 0.5f}));
  ASSERT_NE(result.controller, nullptr);
  ASSERT_EQ(result.controller->GetNumAnimationSets(), 1u);
  const KeyframedAnimationSet& set = result.controller->GetAnimationSet(0);
  EXPECT_EQ(set.GetName(), "Walk");
  EXPECT_EQ(set.GetSourceTicksPerSecond(), 30);
  ASSERT_EQ(set.GetNumAnimations(), 1u);
  EXPECT_EQ(set.GetAnimation(0).name, "Child");
  EXPECT_EQ(set.GetAnimation(0).translationKeys.size(), 2u);
  EXPECT_EQ(set.GetAnimation(0).translationKeys[1].Value, (Vector3{1, 2, 3}));
  EXPECT_EQ(set.GetAnimation(0).rotationKeys.size(), 1u);
  EXPECT_EQ(result.controller->GetNumAnimationOutputs(), 1u);
}

TEST(XFileReader, NamesThatLookLikeNumbersOrKeywords) {
  // What the writer makes of " arm" and a frame named like the keyword; animations naming no
  // frame move nothing and are left out.
  const auto result = Load(
      "xof 0303txt 0032\nFrame -arm { Frame template { } }\n"
      "AnimationSet S { Animation { AnimationKey { 2; 1; 0;3;-.5,+1,-1.#QNAN0;;; } } }\n");
  EXPECT_EQ(result.root->Name, "-arm");
  EXPECT_EQ(result.root->pFrameFirstChild->Name, "template");
  ASSERT_NE(result.controller, nullptr);
  // The set stays although its one animation has no target. The key still has to parse: a number
  // may begin with a point or a plus sign, and -1.#QNAN0 is how older Microsoft runtimes print a
  // NaN.
  EXPECT_EQ(result.controller->GetAnimationSet(0).GetNumAnimations(), 0u);
}

// A frame with a matrix and a one-triangle mesh with a textured material, as a binary file.
std::vector<uint8_t> BinaryTriangle(bool doubles) {
  BinaryXFile f(doubles);
  // A template declaration: TEMPLATE name { <guid> DWORD x; }
  f.Token(31).Name("Dummy").Open().Token(5);
  for (int i = 0; i < 8; ++i) f.Token(0x1111);
  f.Token(41).Name("x").Token(20).Close();
  f.Name("Frame").Name("Tri").Open();
  f.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}).Close();
  // One integer list may cover several members: after the nine position floats come 1 face, its 3
  // corners, then the indices 0, 1 and 2.
  f.Name("Mesh").Open().Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Ints({1, 3, 0, 1, 2});
  f.Name("MeshTextureCoords").Open().Ints({3}).Floats({0, 0, 1, 0, 0, 1}).Close();
  f.Name("MeshMaterialList").Open().Ints({1, 1, 0});
  // Four floats of diffuse colour, the power, three specular and three emissive. The object stays
  // open because the texture name goes inside it.
  f.Name("Material").Open().Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
  f.Name("TextureFilename").Open().String("tri.dds").Close().Close();
  // Closes the material list, the mesh and the frame, innermost first; the line above closed the
  // texture name and the material.
  f.Close().Close().Close();
  return f.Bytes();
}

// A failed ASSERT leaves only this helper, so the calling test goes on with its next line.
void ExpectTriangle(const XFileReader::Hierarchy& result) {
  const Frame& frame = *result.root;
  EXPECT_EQ(frame.Name, "Tri");
  EXPECT_EQ(frame.TransformationMatrix.m[3][2], 6);
  ASSERT_NE(frame.pMeshContainer, nullptr);
  const MeshContainer& c = *frame.pMeshContainer;
  EXPECT_EQ(c.mesh.Indices(), (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_EQ(c.mesh.Vertices()[1].position, (Vector3{1, 0, 0}));
  EXPECT_EQ(c.mesh.Vertices()[2].v, 1);
  ASSERT_EQ(c.materials.size(), 1u);
  EXPECT_EQ(c.materials[0].textureFilename, "tri.dds");
}

TEST(XFileReader, BinaryWith32And64BitFloats) {
  for (bool doubles : {false, true}) {
    SCOPED_TRACE(doubles);
    const auto result = Load(BinaryTriangle(doubles));
    EXPECT_EQ(result.format.floatBits, doubles ? 64u : 32u);
    ExpectTriangle(result);
  }
}

// Pieces of 64 and 100 bytes are shorter than the files, so objects run across chunk borders. The
// reported encoding stays the compressed one, bzip or tzip, even after unpacking.
TEST(XFileReader, CompressedTextAndBinaryAcrossChunks) {
  const auto binary = Load(CompressedXFile(BinaryTriangle(false), 64));
  EXPECT_EQ(binary.format.encoding, "bzip");
  ExpectTriangle(binary);
  const auto text = Load(CompressedXFile(Bytes(kText), 100));
  EXPECT_EQ(text.format.encoding, "tzip");
  EXPECT_EQ(text.root->pFrameFirstChild->pMeshContainer->mesh.GetNumVertices(), 6u);
}

// Meshes and materials are compared with ==, which works because the writer prints each float so
// that it reads back to the same value.
TEST(XFileReader, ReadsBackWhatTheWriterWrites) {
  Frame root("Scene Root");
  auto child = std::make_unique<Frame>("Part", MatrixTranslation(1, 2, 3));
  child->pMeshContainer = std::make_unique<MeshContainer>();
  // Stays valid after `child` is moved into `root`: the move hands over the pointer and leaves the
  // container where it is.
  MeshContainer& c = *child->pMeshContainer;
  c.mesh = Mesh(1, 3);
  c.mesh.Indices() = {0, 1, 2};
  c.mesh.Vertices() = {{{0, 0, 0}, {0, 0, 1}, 0.25f, 0.5f}, {{1, 0, 0}, {0, 1, 0}, 1, 0}, {{0, 1, 0}, {1, 0, 0}, 0, 1}};
  MeshMaterial material;
  material.diffuse = {1, 1, 1, 1};
  material.textureFilename = "7.dds";
  // materialIndices stays empty, and the writer then gives the one face material 0.
  c.materials = {material};
  c.skinInfo = std::make_unique<SkinInfo>(3, Mesh::kFVF, 1);
  c.skinInfo->SetBoneName(0, "Part");
  c.skinInfo->SetBoneOffsetMatrix(0, MatrixTranslation(-1, 0, 0));
  c.skinInfo->SetBoneInfluence(0, {0, 2}, {1.0f, 0.5f});
  root.pFrameFirstChild = std::move(child);
  const auto result = Load(XFileWriter::SaveMeshHierarchyToText(root, nullptr));
  EXPECT_EQ(result.root->Name, "Scene-Root");
  const Frame& part = *result.root->pFrameFirstChild;
  EXPECT_EQ(part.TransformationMatrix, MatrixTranslation(1, 2, 3));
  const MeshContainer& back = *part.pMeshContainer;
  EXPECT_EQ(back.mesh, c.mesh);
  EXPECT_EQ(back.materials, c.materials);
  EXPECT_EQ(back.skinInfo->BoneVertices(0), c.skinInfo->BoneVertices(0));
  EXPECT_EQ(back.skinInfo->BoneWeights(0), c.skinInfo->BoneWeights(0));
  EXPECT_EQ(back.skinInfo->GetBoneOffsetMatrix(0), MatrixTranslation(-1, 0, 0));
}

// Each frame is closed again, so depth is the only thing a reader can object to.
std::string Nested(int depth) {
  std::string text = "xof 0303txt 0032\n";
  for (int i = 0; i < depth; ++i) text += "Frame F {\n";
  for (int i = 0; i < depth; ++i) text += "}\n";
  return text;
}

// Claims `count` vertices but holds one, which tests the limits without a large file.
std::string ManyVertices(uint32_t count) {
  return "xof 0303txt 0032\nMesh { " + std::to_string(count) + "; 0;0;0;; 0;; }";
}

TEST(XFileReader, RefusesDamagedFilesWithTheirOffset) {
  // Stops after two of the face's three corners. Appending 2;; completes the face, so a damaged
  // child object can follow; appending 3;;} names a vertex past the last one, 2.
  const std::string tri = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,";
  // Each file is paired with a piece of its expected message. The `s` suffix keeps zero bytes,
  // where conversion from a plain pointer would stop at the first. CK is a separate literal
  // because a hex escape takes in every hex digit after it and would swallow the C.
  const struct {
    std::string file, message;
  } cases[] = {
      {"xof 0303txt", "the .X header"},
      {"xof 0202txt 0032", "unsupported .X version 0202"},
      {"xof 0303abc 0032", "unknown .X encoding"},
      {"xof 0303txt 0016", "unknown .X float size"},
      {"abc 0303txt 0032", "not a DirectX .X file"},
      {"xof 0303txt 0032\n// nothing\nHeader { 1; 0; 1; }", "holds no frame and no mesh"},
      {"xof 0303txt 0032\nFrame A { Frame B {", "the file ends inside an object"},
      {"xof 0303txt 0032\nFrame A { Unknown { 1; ", "an object without its closing"},
      {tri, "count 3 of a face's indices cannot fit"},
      {tri + "3;;}", "face 0 uses vertex 3 of 3"},
      {tri + "2;; SkinWeights { \"b\"; 1; 7; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }",
       "the skin weights of bone b name vertex 7 of a mesh of 3"},
      {tri + "2;; MeshMaterialList { 1; 1; 0;; { Missing } } }", "reference to an unknown material Missing"},
      {tri + "2;; MeshMaterialList { 2000000000; 1; 0;; } }",
       "a material list of 2000000000 materials gives 0 for 1 faces"},
      {tri + "2;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }", "the normals have 2 faces, the mesh 1"},
      {"xof 0303txt 0032\nFrame A { FrameTransformMatrix { 1, x", "expected a matrix value (a number)"},
      {"xof 0303txt 0032\nMesh { 1; 0;0;0;; 0;; MeshTextureCoords { \"a", "a string without its closing quote"},
      {"xof 0303txt 0032\nFrame A { }\nAnimTicksPerSecond { 0; }", "an animation of 0 ticks per second"},
      {Nested(XFileReader::kMaxDepth + 1), "objects nested more than 128 deep"},
      {ManyVertices(65536), "a mesh has 65536 vertices, more than the 65535"},
      {ManyVertices(400000000), "has 400000000 vertices"},
      {"xof 0303txt 0032\nMesh { 60000; 0;0;0;; 0;; }", "count 60000 of the vertices"},
      {"xof 0303bin 0032\x01\x00\xff\xff\xff\x7f"s, "a name"},
      {"xof 0303bin 0032\x63\x00"s, "unknown binary token 99"},
      {"xof 0303bzip0032\x20\x00\x00\x00\x10\x00\x08\x00"s + "CK\x01\x02\x03\x04\x05\x06", "damaged compressed chunk"},
      {"xof 0303bzip0032\x20\x00\x00\x00\x10\x00\x08\x00"s + "XX", "without \"CK\""},
      {"xof 0303bzip0032\x40\x00\x00\x00"s, "the compressed data ends early"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      // Only FormatError is caught, so another exception type fails the test. A load that succeeds
      // is recorded as a failure, and the loop goes on to the next case.
      Load(c.file);
      ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("test.x"), std::string::npos) << e.what();
    }
  }
  // The other side of the depth limit: 128 nested frames load, while the 129 in the table do not.
  EXPECT_NO_THROW(Load(Nested(XFileReader::kMaxDepth)));
  // 65,535 vertices pass the limit and fail only for want of data.
  EXPECT_THROW(
      try { Load(ManyVertices(65535)); } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("count 65535 of the vertices"), std::string::npos) << e.what();
        // Passed on so that EXPECT_THROW sees it; swallowed here, the statement would count as not
        // throwing.
        throw;
      },
      FormatError);
}

// Cuts three files at each length from 0 to one byte short of the whole. A result and a
// FormatError are both accepted; a crash or another exception fails the test.
TEST(XFileReader, EveryPrefixOfAFileIsReadOrRefused) {
  for (const std::vector<uint8_t>& file :
       {Bytes(kText), BinaryTriangle(false), CompressedXFile(BinaryTriangle(true), 50)}) {
    for (size_t size = 0; size < file.size(); ++size) {
      // The prefix gets its own buffer, so a read past the cut leaves the vector instead of
      // quietly finding the rest of the file.
      const std::vector<uint8_t> prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
      try {
        Load(prefix);
      } catch (const FormatError&) {
      }
    }
  }
}

const std::filesystem::path kTestData = MYREL_XFILE_TESTDATA;

// skinBones adds up over meshes, so a bone used by two meshes counts twice.
struct CountedFile {
  size_t frames = 0, meshes = 0, vertices = 0, faces = 0, skinBones = 0;
};

// Walks siblings in the loop and children by recursion, so call depth follows the depth of the
// tree, not the number of frames. A null frame adds nothing. The totals are added to, so the
// caller starts them at zero.
void Count(const Frame* frame, CountedFile& counts) {
  for (; frame != nullptr; frame = frame->pFrameSibling.get()) {
    ++counts.frames;
    if (frame->pMeshContainer) {
      ++counts.meshes;
      counts.vertices += frame->pMeshContainer->mesh.GetNumVertices();
      counts.faces += frame->pMeshContainer->mesh.GetNumFaces();
      if (frame->pMeshContainer->skinInfo) counts.skinBones += frame->pMeshContainer->skinInfo->GetNumBones();
    }
    Count(frame->pFrameFirstChild.get(), counts);
  }
}

CountedFile LoadTestFile(const std::string& name) {
  FrameAllocator allocator;
  const auto result = XFileReader::LoadMeshHierarchyFromFile(kTestData / name, allocator);
  CountedFile counts;
  Count(result.root.get(), counts);
  return counts;
}

TEST(XFileReader, ThirdPartyFiles) {
  if (!std::filesystem::is_directory(kTestData)) GTEST_SKIP() << kTestData << " is not there";
  // The cube in its three encodings reads the same.
  const CountedFile text = LoadTestFile("test_cube_text.x");
  EXPECT_EQ(text.meshes, 1u);
  // Six sides with four corners of their own make 24 vertices, and two triangles a side make 12
  // faces.
  EXPECT_EQ(text.vertices, 24u);
  EXPECT_EQ(text.faces, 12u);
  for (const char* name : {"test_cube_binary.x", "test_cube_compressed.x"}) {
    SCOPED_TRACE(name);
    const CountedFile other = LoadTestFile(name);
    EXPECT_EQ(other.meshes, text.meshes);
    EXPECT_EQ(other.vertices, text.vertices);
    EXPECT_EQ(other.faces, text.faces);
    EXPECT_EQ(other.skinBones, text.skinBones);
  }
  const CountedFile character = LoadTestFile("Testwuson.X");
  // Lower bounds only: the test needs a real skeleton to come through, not an exact count.
  EXPECT_GT(character.frames, 10u);
  EXPECT_GT(character.skinBones, 0u);
  EXPECT_THROW(LoadTestFile("malformed_skinweights_oob.x"), FormatError);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
