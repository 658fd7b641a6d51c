/*
 * These tests build a glTF asset from a small arm model with a wave animation, parse its JSON and
 * compare the parts with values worked out by hand. Numeric data is not in the JSON, so a check
 * follows an accessor index to its buffer view and from there into the binary buffer. Most cases
 * share that route through one helper, which builds a fresh asset for each test. The last cases
 * cover the container bytes, a mesh with no faces and the files put on disk.
 */
#include "myrel/graphics/gfx/GltfWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>

#include "testing/GltfTestTree.h"
#include "testing/TempDir.h"

namespace Myrel::ContentManagement::gfx {
namespace {

using Json = nlohmann::json;

// The key is the texture file name as the material gives it. Four bytes are enough because the
// tests only compare them and never decode the picture.
const GltfWriter::Images kImages{{"7.dds", {0x89, 'P', 'N', 'G'}}};

// Keeps the asset beside its parsed JSON, since offsets found in the JSON are only meaningful in
// that asset's buffer. The tree and the controller are destroyed when the constructor ends, so
// tests read nothing but these two members.
struct Written {
  GltfWriter::Asset asset;
  Json doc;

  explicit Written(const std::string& bufferName) {
    const auto tree = testing::ArmTree();
    const auto controller = testing::WaveController();
    asset = GltfWriter::Build(*tree, controller.get(), kImages, bufferName);
    doc = Json::parse(asset.json);
  }

  // The values of a float accessor, or of an unsigned short one.
  template <class T>
  std::vector<T> Values(const Json& accessorIndex) const {
    // The accessor's component type is not looked at, so the caller has to pick T to match: float
    // for vectors and matrices, uint16_t for indices and joints.
    const Json& accessor = doc["accessors"][accessorIndex.get<size_t>()];
    const Json& view = doc["bufferViews"][accessor["bufferView"].get<size_t>()];
    const size_t width =
        std::map<std::string, size_t>{{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}, {"MAT4", 16}}.at(
            accessor["type"]);
    std::vector<T> values(accessor["count"].get<size_t>() * width);
    // Holds only while each view carries one tightly packed accessor. Four VEC3 floats, for
    // example, give 12 values and a view of 48 bytes; reading them as uint16_t would expect 24 and
    // fail here.
    EXPECT_EQ(view["byteLength"].get<size_t>(), values.size() * sizeof(T));
    std::memcpy(values.data(), asset.buffer.data() + view["byteOffset"].get<size_t>(), values.size() * sizeof(T));
    return values;
  }
};

TEST(GltfWriter, NodesFollowTheFramesWithTheirTransforms) {
  const Written w("arm.bin");
  const Json& nodes = w.doc["nodes"];
  std::vector<std::string> names;
  for (const Json& n : nodes) names.push_back(n["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Scene Root", "model", "arm", "upper", "lower"}));
  // Node numbers are positions in the pre-order walk, so "upper", a sibling of the root, is 3 and
  // starts a second tree in the scene. "lower" is 4 and missing from this list because it hangs
  // below "upper".
  EXPECT_EQ(w.doc["scenes"][0]["nodes"], Json::array({0, 3}));
  EXPECT_EQ(nodes[0]["children"], Json::array({1}));
  EXPECT_FALSE(nodes[0].contains("matrix"));  // the identity is left out
  // The matrix is stored column by column, so its last four values hold the translation (0, 1,
  // -2). The z of -2 is the mirrored form of 2 in the source frame.
  EXPECT_EQ(nodes[3]["matrix"], Json::parse("[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,-2,1]"));
  // Moved by the animation: parts instead of a matrix.
  EXPECT_FALSE(nodes[4].contains("matrix"));
  EXPECT_EQ(nodes[4]["translation"], Json::parse("[0,1,0]"));
  EXPECT_EQ(nodes[4]["rotation"], Json::parse("[0,0,0,1]"));
  EXPECT_EQ(nodes[2]["mesh"], 0);
  EXPECT_EQ(nodes[2]["skin"], 0);
}

TEST(GltfWriter, MeshMirrorsZAndReversesTheWindingPerMaterial) {
  const Written w("arm.bin");
  const Json& primitives = w.doc["meshes"][0]["primitives"];
  ASSERT_EQ(primitives.size(), 2u);
  const Json& attributes = primitives[0]["attributes"];
  EXPECT_EQ(w.Values<float>(attributes["POSITION"]), (std::vector<float>{0, 0, -1, 1, 0, -1, 0, 2, -1, 1, 2, -1}));
  // glTF demands bounds on POSITION accessors. This is the minimum per component over the four
  // vertices, not the smallest vertex.
  EXPECT_EQ(w.doc["accessors"][attributes["POSITION"].get<size_t>()]["min"], Json::parse("[0,0,-1]"));
  EXPECT_EQ(w.Values<float>(attributes["NORMAL"]), (std::vector<float>{0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, -1}));
  EXPECT_EQ(w.Values<float>(attributes["TEXCOORD_0"]), (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}));
  // Mirroring one axis turns every triangle inside out, so the corner order is reversed to keep
  // the front side in front: 0, 1, 2 becomes 0, 2, 1.
  EXPECT_EQ(w.Values<uint16_t>(primitives[0]["indices"]), (std::vector<uint16_t>{0, 2, 1}));
  EXPECT_EQ(w.Values<uint16_t>(primitives[1]["indices"]), (std::vector<uint16_t>{2, 3, 1}));
  // Equal attributes mean equal accessor indices: both primitives use the same vertex data and
  // differ in indices and material only.
  EXPECT_EQ(primitives[1]["attributes"], attributes);

  const Json& textured = w.doc["materials"][primitives[0]["material"].get<size_t>()];
  EXPECT_EQ(textured["name"], "arm");
  EXPECT_EQ(textured["pbrMetallicRoughness"]["metallicFactor"], 0);
  // The index refers to the asset's list of textures, which in turn refer to images.
  EXPECT_EQ(textured["pbrMetallicRoughness"]["baseColorTexture"]["index"], 0);
  const Json& plain = w.doc["materials"][primitives[1]["material"].get<size_t>()];
  EXPECT_EQ(plain["pbrMetallicRoughness"]["baseColorFactor"], Json::parse("[0.5,0.25,1,1]"));
  EXPECT_FALSE(plain["pbrMetallicRoughness"].contains("baseColorTexture"));
}

// Joints are the bones' frames; a bone without a frame is dropped and each vertex's weights are
// scaled to sum to 1 again.
TEST(GltfWriter, SkinHasTheJointsInverseBindMatricesAndNormalisedWeights) {
  const Written w("arm.bin");
  const Json& skin = w.doc["skins"][0];
  // Entries are node numbers, here "upper" and "lower". Their order fixes what the joint numbers
  // in the vertices mean.
  EXPECT_EQ(skin["joints"], Json::array({3, 4}));
  const auto ibm = w.Values<float>(skin["inverseBindMatrices"]);
  ASSERT_EQ(ibm.size(), 32u);
  // Elements 12 to 15 are the translation column of the first of two matrices. (0, -1, 2) undoes
  // the (0, 1, -2) of node 3, as an inverse bind matrix must.
  EXPECT_EQ((std::vector<float>(ibm.begin() + 12, ibm.begin() + 16)), (std::vector<float>{0, -1, 2, 1}));
  const Json& attributes = w.doc["meshes"][0]["primitives"][0]["attributes"];
  // Each vertex has four slots, and a value is a position in the skin's joint list, not a node
  // number. The second vertex uses joints 0 and 1, the fourth only joint 1; slots without a bone
  // hold 0 and get weight 0.
  EXPECT_EQ(w.Values<uint16_t>(attributes["JOINTS_0"]),
            (std::vector<uint16_t>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
  const auto weights = w.Values<float>(attributes["WEIGHTS_0"]);
  const std::vector<float> expected{1, 0, 0, 0, 2 / 3.0f, 1 / 3.0f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(weights[i], expected[i], 1e-6f) << i;
}

TEST(GltfWriter, AnimationKeysAtTicksOverTicksPerSecondOnTheirNode) {
  const Written w("arm.bin");
  // The sizes are asserted, not just expected, because indexing a const JSON array past its end is
  // undefined.
  ASSERT_EQ(w.doc["animations"].size(), 1u);
  const Json& animation = w.doc["animations"][0];
  EXPECT_EQ(animation["name"], "wave");
  // "nowhere" has no node: only the channels of "lower".
  ASSERT_EQ(animation["channels"].size(), 2u);
  EXPECT_EQ(animation["channels"][0]["target"], Json::parse(R"({"node":4,"path":"rotation"})"));
  EXPECT_EQ(animation["channels"][1]["target"], Json::parse(R"({"node":4,"path":"translation"})"));
  const Json& rotation = animation["samplers"][0];
  EXPECT_EQ(rotation["interpolation"], "LINEAR");
  // The key at 15 ticks lands at 0.5 s, so the set runs at 30 ticks per second. glTF wants
  // strictly increasing times, which is why two keys on one tick must become one.
  EXPECT_EQ(w.Values<float>(rotation["input"]), (std::vector<float>{0, 0.5f, 1}));
  const auto turns = w.Values<float>(rotation["output"]);
  ASSERT_EQ(turns.size(), 12u);
  // Three quaternions of four values each, so element 6 is the z of the second key: sin(22.5°), a
  // turn of 45° about z.
  EXPECT_FLOAT_EQ(turns[6], 0.38268343f);  // the later of the two keys at 15 ticks
  EXPECT_EQ(w.Values<float>(animation["samplers"][1]["output"]), (std::vector<float>{0, 1, 0, 0, 1, -3}));
}

TEST(GltfWriter, ImagesBesideAGltfInsideAGlb) {
  const Written gltf("arm.bin");
  EXPECT_EQ(gltf.doc["images"], Json::parse(R"([{"name":"7","uri":"7.png"}])"));
  EXPECT_EQ(gltf.doc["buffers"][0]["uri"], "arm.bin");
  ASSERT_EQ(gltf.asset.files.size(), 2u);
  // The order matters to these checks: the buffer comes first, then the images.
  EXPECT_EQ(gltf.asset.files[0].first, "arm.bin");
  EXPECT_EQ(gltf.asset.files[0].second, gltf.asset.buffer);
  EXPECT_EQ(gltf.asset.files[1], (std::pair<std::string, std::vector<uint8_t>>{"7.png", kImages.at("7.dds")}));

  const Written glb("");
  EXPECT_TRUE(glb.asset.files.empty());
  EXPECT_FALSE(glb.doc["buffers"][0].contains("uri"));
  const Json& image = glb.doc["images"][0];
  EXPECT_EQ(image["mimeType"], "image/png");
  const Json& view = glb.doc["bufferViews"][image["bufferView"].get<size_t>()];
  EXPECT_EQ(std::vector<uint8_t>(glb.asset.buffer.begin() + view["byteOffset"].get<size_t>(),
                                 glb.asset.buffer.begin() + view["byteOffset"].get<size_t>() + 4),
            kImages.at("7.dds"));

  // The file starts with 12 bytes (magic, version, total length), followed by an 8-byte chunk
  // header with the JSON's length and type. Those are the five words read here.
  const std::vector<uint8_t> file = GltfWriter::Glb(glb.asset);
  uint32_t header[5];
  std::memcpy(header, file.data(), sizeof header);
  EXPECT_EQ(header[0], 0x46546C67u);
  EXPECT_EQ(header[1], 2u);
  EXPECT_EQ(header[2], file.size());
  EXPECT_EQ(header[3] % 4, 0u);
  EXPECT_EQ(header[4], 0x4E4F534Au);
  uint32_t bin[2];
  // The second chunk starts right after the JSON, at 20 plus its length. A JSON length that is a
  // multiple of 4 keeps this header aligned.
  std::memcpy(bin, file.data() + 20 + header[3], sizeof bin);
  EXPECT_EQ(bin[1], 0x004E4942u);
  EXPECT_EQ(20 + header[3] + 8 + bin[0], file.size());
}

// glTF has no mesh without triangles, nor a buffer without bytes.
TEST(GltfWriter, AMeshWithoutFacesIsLeftOut) {
  Frame root("empty");
  root.pMeshContainer = std::make_unique<MeshContainer>();
  // A buffer name is given, yet no buffer may appear as there are no bytes to describe. The
  // frame's identity transform is left out too, so the node is only a name.
  const Json doc = Json::parse(GltfWriter::Build(root, nullptr, {}, "empty.bin").json);
  EXPECT_EQ(doc["nodes"], Json::parse(R"([{"name":"empty"}])"));
  EXPECT_FALSE(doc.contains("meshes"));
  EXPECT_FALSE(doc.contains("buffers"));
}

TEST(GltfWriter, SavesByExtension) {
  const Myrel::Testing::TempDir dir;
  const auto tree = testing::ArmTree();
  const auto beside = GltfWriter::SaveMeshHierarchyToFile(dir / "my arm.gltf", *tree, nullptr, kImages);
  // The result lists the companions in writing order and leaves out the .gltf itself.
  EXPECT_EQ(beside, (std::vector<std::filesystem::path>{dir / "my arm.bin", dir / "7.png"}));
  EXPECT_TRUE(std::filesystem::exists(dir / "my arm.gltf"));
  std::ifstream in(dir / "my arm.gltf");
  const Json doc = Json::parse(in);
  // Inside the JSON the name is a URI, so its space is escaped, while the file on disk keeps the
  // space.
  EXPECT_EQ(doc["buffers"][0]["uri"], "my%20arm.bin");
  EXPECT_FALSE(doc.contains("animations"));

  // The extension is matched without case, and nothing is written beside a binary file. The stem
  // differs from the one above, so the check for "arm.bin" cannot be confused by "my arm.bin".
  EXPECT_TRUE(GltfWriter::SaveMeshHierarchyToFile(dir / "arm.GLB", *tree, nullptr, kImages).empty());
  EXPECT_EQ(std::filesystem::file_size(dir / "arm.GLB") % 4, 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "arm.bin"));
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
