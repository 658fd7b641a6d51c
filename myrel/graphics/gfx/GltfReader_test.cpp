/*
 * Checks GltfReader from both sides: trees saved by GltfWriter must come back the same, and glTF
 * documents written by hand must either load with known values or be refused with a FormatError.
 * Small helpers turn text into bytes, load it under a fixed file name and compare matrices, frame
 * trees and the animation. The sample arm, its animation and a document laid out as tools write it
 * come from the shared test tree. Expected indices, quaternions and bone data are in the engine's
 * convention, so a change in how the reader mirrors or turns the winding shows up here as a wrong
 * number.
 */
#include "myrel/graphics/gfx/GltfReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/graphics/gfx/GltfWriter.h"
#include "testing/GltfTestTree.h"
#include "testing/TempDir.h"

namespace Myrel::ContentManagement::gfx {
namespace {

using Json = nlohmann::json;

// Copies the characters without a terminating zero, so the reader sees exactly the text's length.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The allocator is gone when this returns while the tests go on using the hierarchy, so the result
// must not depend on it. Buffer URIs are looked up in `folder`; the sparse accessor test points it
// at its temporary directory.
GltfReader::Hierarchy Load(const std::string& json, const std::filesystem::path& folder = ".") {
  FrameAllocator allocator;
  return GltfReader::LoadMeshHierarchy(Bytes(json), "test.gltf", folder, allocator);
}

// The tolerance is absolute, which suits these matrices with their entries of about 1. A failure
// names the matrix and the cell.
void ExpectNear(const Matrix& a, const Matrix& b, const std::string& what) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-6f) << what << " [" << r << "][" << c << "]";
  }
}

// Compares two trees frame by frame: names, transforms, meshes, materials and skins. Weights are
// compared after scaling each vertex's to sum to 1 and without bones that name no frame.
void ExpectSameTree(const Frame* ours, const Frame* read) {
  // Steps both sibling lists together for as long as either has a frame left, so a longer list on
  // one side reaches the assertion below instead of being cut off unnoticed.
  for (; ours != nullptr || read != nullptr; ours = ours->pFrameSibling.get(), read = read->pFrameSibling.get()) {
    // This has to be an ASSERT: it returns before the loop step follows a null pointer. It leaves
    // only this call, so a caller further up the tree still compares its remaining siblings.
    ASSERT_TRUE(ours != nullptr && read != nullptr);
    EXPECT_EQ(read->Name, ours->Name);
    ExpectNear(read->TransformationMatrix, ours->TransformationMatrix, ours->Name);
    // Past this line a container on our side implies one on the other, which the dereference of
    // `read` below relies on.
    ASSERT_EQ(read->pMeshContainer != nullptr, ours->pMeshContainer != nullptr) << ours->Name;
    if (ours->pMeshContainer) {
      const MeshContainer& a = *ours->pMeshContainer;
      const MeshContainer& b = *read->pMeshContainer;
      EXPECT_EQ(b.mesh, a.mesh);
      EXPECT_EQ(b.materialIndices, a.materialIndices);
      ASSERT_EQ(b.materials.size(), a.materials.size());
      for (size_t m = 0; m < a.materials.size(); ++m) EXPECT_EQ(b.materials[m].diffuse, a.materials[m].diffuse);
      ASSERT_EQ(b.skinInfo != nullptr, a.skinInfo != nullptr);
      if (a.skinInfo) {
        ASSERT_EQ(b.skinInfo->GetNumBones(), 2u);  // "ghost" names no frame
        EXPECT_EQ(b.skinInfo->GetBoneName(0), "upper");
        EXPECT_EQ(b.skinInfo->GetBoneName(1), "lower");
        ExpectNear(b.skinInfo->GetBoneOffsetMatrix(1), a.skinInfo->GetBoneOffsetMatrix(1), "offset");
        EXPECT_EQ(b.skinInfo->BoneVertices(0), (std::vector<uint32_t>{0, 1, 2}));
        EXPECT_EQ(b.skinInfo->BoneVertices(1), (std::vector<uint32_t>{1, 3}));
        // Entry 1 belongs to vertex 1, which both bones list, so "upper" holds a share of 2/3 and
        // 1/3 is left to "lower". Entry 2 belongs to vertex 2, which "upper" alone holds, so its
        // weight scales to 1.
        EXPECT_NEAR(b.skinInfo->BoneWeights(0)[1], 2 / 3.0f, 1e-6f);
        EXPECT_NEAR(b.skinInfo->BoneWeights(0)[2], 1.0f, 1e-6f);
      }
    }
    ExpectSameTree(ours->pFrameFirstChild.get(), read->pFrameFirstChild.get());
  }
}

// The ASSERTs leave only this helper; the calling test goes on after a failure here.
void ExpectTheWave(const AnimationController* controller) {
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->GetNumAnimationSets(), 1u);
  const KeyframedAnimationSet& set = controller->GetAnimationSet(0);
  EXPECT_EQ(set.GetName(), "wave");
  ASSERT_EQ(set.GetNumAnimations(), 1u);
  const auto& lower = set.GetAnimation(0);
  EXPECT_EQ(lower.name, "lower");
  ASSERT_EQ(lower.rotationKeys.size(), 3u);
  // The writer stores key times in seconds, so this checks that tick 15 survives the way there and
  // back.
  EXPECT_FLOAT_EQ(lower.rotationKeys[1].Time, 15);
  // 0.38268343 is sin(22.5 degrees), the z part of a 45 degree turn about z.
  EXPECT_NEAR(lower.rotationKeys[1].Value.z, 0.38268343f, 1e-6f);
  ASSERT_EQ(lower.translationKeys.size(), 2u);
  EXPECT_EQ(lower.translationKeys[1].Value, (Vector3{0, 1, 3}));
  EXPECT_EQ(controller->GetNumAnimationOutputs(), 1u);
}

// What the writer writes, the reader gives back: in a .glb and in a .gltf with files beside it.
TEST(GltfReader, ReadsBackWhatTheWriterWrote) {
  const auto tree = testing::ArmTree();
  const auto controller = testing::WaveController();
  // The writer poses the animated frame as its parts; the tree compared holds what it wrote.
  const GltfWriter::Images images{{"7.dds", {1, 2, 3}}};
  const Myrel::Testing::TempDir dir;
  GltfWriter::SaveMeshHierarchyToFile(dir / "arm.glb", *tree, controller.get(), images);
  // This save also puts the buffer and the image into the folder as files of their own, while
  // arm.glb holds both inside itself.
  GltfWriter::SaveMeshHierarchyToFile(dir / "arm.gltf", *tree, controller.get(), images);
  for (const char* name : {"arm.glb", "arm.gltf"}) {
    // Both files run through the same helpers, so without the trace a failure would not tell which
    // one it came from.
    SCOPED_TRACE(name);
    FrameAllocator allocator;
    const GltfReader::Hierarchy h = GltfReader::LoadMeshHierarchyFromFile(dir / name, allocator);
    ExpectSameTree(tree.get(), h.root.get());
    ExpectTheWave(h.controller.get());
    const Frame* arm = FrameFind(h.root.get(), "arm");
    ASSERT_NE(arm, nullptr);
    // In a .glb the image lies in the buffer and carries just its name, the stem of "7.dds". In a
    // .gltf it is a file of its own, and the name comes back with that file's extension.
    EXPECT_EQ(arm->pMeshContainer->materials[0].textureFilename, std::string(name) == "arm.glb" ? "7" : "7.png");
  }
}

TEST(GltfReader, ReadsAnArmAsModellingToolsWriteIt) {
  const GltfReader::Hierarchy h = Load(testing::ArmAsToolsWriteIt());
  const Frame* armature = h.root.get();
  ASSERT_NE(armature, nullptr);
  EXPECT_EQ(armature->Name, "Armature");
  EXPECT_EQ(armature->pFrameSibling, nullptr);
  // A quarter turn about glTF's x axis is a quarter turn the other way about ours.
  const Quaternion back{-0.70710677f, 0, 0, 0.70710677f};
  ExpectNear(armature->TransformationMatrix, MatrixTransformation(nullptr, nullptr, nullptr, nullptr, &back, nullptr),
             "Armature");
  const Frame* forearm = FrameFind(h.root.get(), "forearm");
  ASSERT_NE(forearm, nullptr);
  ExpectNear(forearm->TransformationMatrix, MatrixTranslation(0, 1, 0), "forearm");
  const Frame* arm = FrameFind(h.root.get(), "Arm");
  ASSERT_TRUE(arm != nullptr && arm->pMeshContainer);
  const MeshContainer& c = *arm->pMeshContainer;
  EXPECT_EQ(c.Name, "ArmMesh");
  // The winding is turned on the way in: swapping the last two corners of each triangle back gives
  // 0, 1, 2 and 2, 1, 3.
  EXPECT_EQ(c.mesh.Indices(), (std::vector<uint16_t>{0, 2, 1, 2, 3, 1}));
  EXPECT_EQ(c.mesh.Vertices()[3].position, (Vector3{1, 2, 0}));
  EXPECT_EQ(c.mesh.Vertices()[3].normal, (Vector3{0, 0, 0}));
  EXPECT_EQ(c.materials[0].diffuse, (Vector4{0.8f, 0.6f, 0.5f, 1}));
  ASSERT_TRUE(c.skinInfo);
  EXPECT_EQ(c.skinInfo->GetBoneName(0), "root_bone");
  EXPECT_EQ(c.skinInfo->GetBoneName(1), "forearm");
  // The offset matrix undoes the joint's place in the bind pose: the forearm sits 1 up its parent,
  // so its offset moves 1 down.
  ExpectNear(c.skinInfo->GetBoneOffsetMatrix(1), MatrixTranslation(0, -1, 0), "offset");
  // Vertex 3 is in both lists. Vertices and weights run in parallel, so the 0.5 at entry 1 of the
  // second bone's weights below is that vertex's half.
  EXPECT_EQ(c.skinInfo->BoneVertices(0), (std::vector<uint32_t>{0, 1, 3}));
  EXPECT_EQ(c.skinInfo->BoneVertices(1), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(c.skinInfo->BoneWeights(1), (std::vector<float>{1, 0.5f}));
  ASSERT_TRUE(h.controller);
  const auto& wave = h.controller->GetAnimationSet(0);
  EXPECT_EQ(wave.GetName(), "Wave");
  EXPECT_EQ(wave.GetAnimation(0).name, "forearm");
  EXPECT_FLOAT_EQ(wave.GetAnimation(0).rotationKeys[2].Time, 30);
  // This is sin(45 degrees), the z part of a quarter turn about z.
  EXPECT_FLOAT_EQ(wave.GetAnimation(0).rotationKeys[2].Value.z, 0.70710677f);
}

// Sparse accessors, normalised integers and primitives without indices, as the glTF format
// allows them; a scene given by the nodes that are nobody's child.
TEST(GltfReader, ReadsSparseAndNormalisedAccessors) {
  // Three positions (0,0,0) with vertex 2 replaced sparsely by (0,1,0); texture coordinates as
  // normalised bytes, 4 bytes apart.
  std::vector<uint8_t> buffer(36, 0);
  // These 28 bytes follow the 36 zeros: 4 for the index, 12 for the replacing position and 12 for
  // the texture coordinates, 64 in all. 0x80, 0x3F are the upper bytes of 1.0f, lowest byte first.
  // The 9s are filler between the coordinates, which a reader that ignores the stride would pick
  // up.
  const std::vector<uint8_t> rest{2,   0, 0, 0,                                    // the sparse index
                                  0,   0, 0, 0, 0, 0,   0x80, 0x3F, 0,   0, 0, 0,  // (0, 1, 0)
                                  255, 0, 9, 9, 0, 255, 9,    9,    128, 0, 9, 9};
  buffer.insert(buffer.end(), rest.begin(), rest.end());
  const Myrel::Testing::TempDir dir;
  WriteFileAtomically(dir / "data.bin", buffer);
  // The views cut the buffer at 0, 36, 40 and 52, matching the layout above. There is no "scenes"
  // member, so the reader has to find the root itself.
  Json doc = Json::parse(R"({
    "asset": {"version": "2.0"},
    "nodes": [{"name": "solo", "mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}}]}],
    "buffers": [{"uri": "data.bin", "byteLength": 64}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                    {"buffer": 0, "byteOffset": 36, "byteLength": 4},
                    {"buffer": 0, "byteOffset": 40, "byteLength": 12},
                    {"buffer": 0, "byteOffset": 52, "byteLength": 12, "byteStride": 4}],
    "accessors": [
      {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
       "sparse": {"count": 1, "indices": {"bufferView": 1, "componentType": 5125},
                  "values": {"bufferView": 2}}},
      {"bufferView": 3, "componentType": 5121, "normalized": true, "count": 2, "type": "VEC2"}
    ]})");
  // Two texture coordinates for three vertices are refused.
  try {
    Load(doc.dump(), dir.Path());
    // Reached only when the load did not throw. An exception of another type is not caught here
    // and fails the test as well.
    ADD_FAILURE() << "no error";
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("2 elements, not one per vertex (3)"), std::string::npos) << e.what();
  }
  // The third coordinate starts 8 bytes into its view and ends at byte 10 of 12, so three elements
  // fit and match the three vertices.
  doc["accessors"][1]["count"] = 3;
  const GltfReader::Hierarchy h = Load(doc.dump(), dir.Path());
  const Mesh& mesh = h.root->pMeshContainer->mesh;
  ASSERT_EQ(mesh.GetNumVertices(), 3u);
  EXPECT_EQ(mesh.Vertices()[2].position, (Vector3{0, 1, 0}));
  EXPECT_EQ(mesh.Vertices()[0].position, (Vector3{0, 0, 0}));
  EXPECT_FLOAT_EQ(mesh.Vertices()[0].u, 1);
  EXPECT_FLOAT_EQ(mesh.Vertices()[1].v, 1);
  // A normalised byte is divided by 255, so 128 becomes about 0.502 and not exactly one half.
  EXPECT_NEAR(mesh.Vertices()[2].u, 128 / 255.0f, 1e-6f);
  // Without an index list the corners are 0, 1, 2 in order; turning the winding makes them 0, 2,
  // 1.
  EXPECT_EQ(mesh.Indices(), (std::vector<uint16_t>{0, 2, 1}));
  EXPECT_EQ(h.controller, nullptr);
}

TEST(GltfReader, RefusesWhatItCannotRead) {
  const Json arm = Json::parse(testing::ArmAsToolsWriteIt());
  // Changes one value in a copy of the arm, which loads in the test above, so the refusal can come
  // from that change alone. The JSON pointer creates an object member that is not there yet.
  const auto with = [&](const std::string& pointer, const Json& value) {
    Json doc = arm;
    doc[Json::json_pointer(pointer)] = value;
    return doc.dump();
  };
  // `message` is a part of the expected text, not the whole of it, so the reader may put the file
  // name or a place around it.
  const struct {
    const char* what;
    std::string json;
    const char* message;
  } cases[] = {
      {"lines", with("/meshes/0/primitives/0/mode", 1), "mode 1 is not triangles (4); only triangles are read"},
      {"a file outside", with("/buffers/0/uri", "../secret.bin"), "leaves the asset's folder"},
      {"another scheme", with("/buffers/0/uri", "https://example.com/a.bin"), "is neither a data: URI"},
      {"damaged base64", with("/buffers/0/uri", "data:application/octet-stream;base64,@@@@"), "base64 is damaged"},
      {"too many elements", with("/accessors/0/count", 5), "5 elements run past the end of their buffer view"},
      {"an accessor shifted past its view", with("/accessors/3/byteOffset", 2), "6 elements run past the end"},
      {"a missing accessor", with("/meshes/0/primitives/0/indices", 9), "refers to accessors 9, past the 7"},
      {"a node cycle", with("/nodes/2/children", Json::array({0})), "/nodes/0: is reached twice in the scene"},
      {"a joint past the skin's", with("/skins/0/joints", Json::array({1})), "refers to joint 1, past the 1"},
      {"glTF 1", with("/asset/version", "1.0"), "version 1.0 is not glTF 2"},
      {"no JSON", "{\"asset\": ", "not glTF JSON"},
      {"a number too large", "{\"asset\": 1e999999}", "not glTF JSON"},
      {"a joint that is no whole number",
       [&] {
         // Two members have to change together, which with() cannot do, hence the lambda called on
         // the spot. Vertex 3 is the one shared half and half between the bones, so it is the one
         // to be refused.
         Json doc = arm;  // the weights read as joints: 0.5 is no joint
         doc["accessors"][1]["componentType"] = 5126;
         doc["accessors"][1]["bufferView"] = 2;
         return doc.dump();
       }(),
       "vertex 3 names no joint"},
  };
  for (const auto& c : cases) {
    try {
      Load(c.json);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

// glTF names are UTF-8; the frame tree's are 8-bit, as .X files hold them.
TEST(GltfReader, NamesComeInTheEightBitCodePage) {
  const GltfReader::Hierarchy h =
      Load(R"({"asset": {"version": "2.0"}, "nodes": [{"name": "W\u00f6lf", "children": [1]}, {"name": "\u5929"}]})");
  // U+00F6 fits in one byte and becomes 0xF6; the hex escape ends at "l", which is no hex digit.
  // U+5929 has no place in the code page and becomes "?".
  EXPECT_EQ(h.root->Name, "W\xF6lf");
  EXPECT_EQ(h.root->pFrameFirstChild->Name, "?");
}

TEST(GltfReader, GlbContainerIsChecked) {
  const auto tree = testing::ArmTree();
  // The empty buffer name asks for the form whose buffer goes into the .glb itself.
  std::vector<uint8_t> glb = GltfWriter::Glb(GltfWriter::Build(*tree, nullptr, {}, ""));
  FrameAllocator allocator;
  EXPECT_TRUE(GltfReader::IsGltf(glb));
  EXPECT_TRUE(GltfReader::IsGltf(Bytes("  {\"asset\": {}}")));
  EXPECT_FALSE(GltfReader::IsGltf(Bytes("xof 0303txt 0032")));
  // Bytes 8 to 11 of the header hold the total length, after the magic number and the version. The
  // copy takes the host's byte order, which has to be little-endian as in the file.
  const auto setLength = [&](uint32_t length) { std::memcpy(glb.data() + 8, &length, 4); };
  const auto length = static_cast<uint32_t>(glb.size());
  setLength(length + 4);  // the stated length runs past the file
  try {
    GltfReader::LoadMeshHierarchy(glb, "arm.glb", ".", allocator);
    ADD_FAILURE() << "no error";
  } catch (const FormatError& e) {
    // The error points at the length field itself, not at the end of the data.
    EXPECT_EQ(e.Offset(), 8u);
  }
  // `length` still holds the original size, so the header is set to agree with the shortened file.
  // That gets past the check of the total length and leaves the binary chunk's own length, now 4
  // too large, to be caught.
  glb.resize(glb.size() - 4);  // the binary chunk cut short
  setLength(length - 4);
  EXPECT_THROW(GltfReader::LoadMeshHierarchy(glb, "arm.glb", ".", allocator), FormatError);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
