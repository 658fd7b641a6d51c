/*
 * Checks the .x text writer from its smallest pieces up to a whole file. The first two tests call
 * the number and name helpers directly, while the last builds a small in-memory hierarchy and
 * looks for fragments of the text saved from it. The fragments include indentation and separators,
 * so a change of layout in the writer breaks them even when the values stay right.
 */
#include "myrel/graphics/gfx/XFileWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace Myrel::ContentManagement::gfx {
namespace {

TEST(XFileWriter, FloatsReadBackToTheSameFloatAndAlwaysHaveAFractionOrExponent) {
  // The fixed seed gives the same bit patterns on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // The fixed values include both zeros, the largest finite float, the smallest normal one and the
  // smallest denormal (1e-45f).
  std::vector<float> values = {0.0f,          -0.0f,           1.0f,   -2.0f,       0.1f, 1e-5f,
                               3.4028235e38f, 1.17549435e-38f, 1e-45f, 123456789.0f};
  for (int i = 0; i < 20000; ++i) {
    // Random bits, not random numbers in a range, spread the samples over all exponents;
    // infinities and NaNs are dropped below.
    uint32_t bits = static_cast<uint32_t>(random());
    float f;
    std::memcpy(&f, &bits, 4);
    if (std::isfinite(f)) values.push_back(f);
  }
  for (float v : values) {
    std::string text;
    XFileWriter::AppendFloat(text, v);
    // A comma after a whole number would read as a decimal comma.
    EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text;
    // The comparison is exact, with no tolerance. It cannot tell -0.0f from 0.0f, which compare
    // equal.
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
  }
  std::string text;
  XFileWriter::AppendFloat(text, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(text, "0.0");
}

// A space becomes a hyphen, a leading digit gets an X in front, and other unsuitable bytes become
// underscores. Replacement works per byte, so the two UTF-8 bytes of an accented e give two
// underscores.
TEST(XFileWriter, NamesAreWrittenAsIdentifiers) {
  struct Case {
    const char* name;
    const char* identifier;
  } cases[] = {{"Scene Root", "Scene-Root"},
               {"X2-Handed_Sword", "X2-Handed_Sword"},
               {"2nd", "X2nd"},
               {"a.b\"c{d}", "a_b_c_d_"},
               {"", ""},
               {"caf\xc3\xa9", "caf__"}};
  for (const Case& c : cases) EXPECT_EQ(XFileWriter::Identifier(c.name), c.identifier) << c.name;
}

// The text of a small tree: a frame with a skinned mesh of one triangle, and an animation.
TEST(XFileWriter, WritesFramesMeshesSkinAndAnimation) {
  Frame root("Scene Root");
  root.pFrameFirstChild = std::make_unique<Frame>("bone", MatrixTranslation(1, 2, 3));
  auto container = std::make_unique<MeshContainer>();
  container->mesh = Mesh(1, 3);
  container->mesh.Indices() = {0, 1, 2};
  container->mesh.Vertices()[1].position = {1, 0, 0};
  MeshMaterial material;
  material.diffuse = {1, 1, 1, 1};
  material.textureFilename = "1234.dds";
  container->materials.push_back(material);
  container->skinInfo = std::make_unique<SkinInfo>(3, Mesh::kFVF, 1);
  container->skinInfo->SetBoneName(0, "bone");
  // Vertices 0 and 2 get weights 1 and 0.5; the text lists both indices first and then both
  // weights.
  container->skinInfo->SetBoneInfluence(0, {0, 2}, {1, 0.5f});
  root.pMeshContainer = std::move(container);

  AnimationController controller(1, 1, 1, 1);
  auto set = std::make_shared<KeyframedAnimationSet>("walk", 30, 1);
  // The key lists are scale, rotation and translation, with no scale keys here. Quaternions are
  // given as x, y, z, w but expected in the text with w first, so {0, 0, 0, 1} appears as
  // 1.0,0.0,0.0,0.0.
  set->RegisterAnimationSRTKeys("bone", {}, {{0, {0, 0, 0, 1}}, {1, {0, 0, 1, 0}}}, {{0, {1, 2, 3}}});
  controller.RegisterAnimationSet(set);

  const std::string text = XFileWriter::SaveMeshHierarchyToText(root, &controller);
  // Searching backwards from position 0 can match just at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("xof 0303txt 0032\n", 0), 0u);
  for (const char* part :
       {"template SkinWeights {", "Frame Scene-Root {\n FrameTransformMatrix {\n",
        " Frame bone {\n  FrameTransformMatrix {\n   1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,"
        "1.0,2.0,3.0,1.0;;\n",
        " Mesh {\n  3;\n  0.0;0.0;0.0;,\n  1.0;0.0;0.0;,\n  0.0;0.0;0.0;;\n  1;\n  3;0,1,2;;\n", "   \"1234.dds\";\n",
        "  XSkinMeshHeader {\n   1;\n   1;\n   1;\n  }\n",
        "  SkinWeights {\n   \"bone\";\n   2;\n   0,\n   2;\n   1.0,\n   0.5;\n", "AnimTicksPerSecond {\n 30;\n}\n",
        "AnimationSet walk {\n Animation {\n  { bone }\n",
        "   0;\n   2;\n   0;4;1.0,0.0,0.0,0.0;;,\n   1;4;0.0,0.0,0.0,1.0;;;\n",
        "   2;\n   1;\n   0;3;1.0,2.0,3.0;;;\n"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text.substr(text.find("Frame Scene"));
  }
  // Without a controller there is no animation.
  EXPECT_EQ(XFileWriter::SaveMeshHierarchyToText(root, nullptr).find("\nAnimTicksPerSecond {\n 30"), std::string::npos);
}

}  // namespace
}  // namespace Myrel::ContentManagement::gfx
