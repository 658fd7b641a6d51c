/*
 * Gathers .X files for the xfile target in text, binary and compressed form. The text comes from
 * the library's writer and from one handwritten sample, the binary from a token builder in the
 * test code. Compressed seeds wrap bytes that are also added plain, so both routes lead to the
 * same content.
 */
#include <string>

#include "fuzz/seeds/Seeds.h"
#include "myrel/graphics/gfx/XFileWriter.h"
#include "myrel/models/ModelLOD.h"
#include "testing/ModelBuilder.h"
#include "testing/XFileBuilder.h"

namespace Myrel::Fuzz {

namespace {

using namespace ContentManagement;

Seed Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A binary file: a template, a frame with a matrix and a textured one-triangle mesh with a skin.
Seed BinaryTriangle(bool doubles) {
  Testing::BinaryXFile f(doubles);
  // In the binary format token 31 starts a template, 41 is the DWORD type and 20 a semicolon: a
  // template with one member, x.
  f.Token(31).Name("Dummy").Open().Token(41).Name("x").Token(20).Close();
  f.Name("Frame").Name("Tri").Open();
  // The translation (4, 5, 6) sits in the last row of the matrix.
  f.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}).Close();
  // Three vertices as nine floats, then one face of three indices. The mesh stays open, since the
  // parts that follow are its children.
  f.Name("Mesh").Open().Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Ints({1, 3, 0, 1, 2});
  f.Name("MeshNormals").Open().Ints({1}).Floats({0, 0, 1}).Ints({1, 3, 0, 0, 0}).Close();
  f.Name("MeshTextureCoords").Open().Ints({3}).Floats({0, 0, 1, 0, 0, 1}).Close();
  f.Name("MeshMaterialList").Open().Ints({1, 1, 0});
  f.Name("Material").Open().Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
  // The three closes end the file name, the material and the material list, leaving the mesh open
  // for the skin.
  f.Name("TextureFilename").Open().String("tri.dds").Close().Close().Close();
  // The bone is the frame Tri itself; it moves vertices 0 and 1 with weights 1 and 0.5. An
  // identity offset matrix follows.
  f.Name("SkinWeights").Open().String("Tri").Ints({2, 0, 1}).Floats({1, 0.5});
  f.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).Close();
  f.Close().Close();
  return f.Bytes();
}

std::vector<Seed> XFileSeeds() {
  std::vector<Seed> seeds;
  Testing::ModelBuilder builder;
  // Its plain sub-meshes make a tree only when the model is not skinned.
  CompiledModel model = builder.Full(3, 6);
  model.isSkinned = 0;
  // The model is moved from here, so isSkinned has to be cleared before this line.
  ModelLOD lod(std::move(model));
  const Seed text = Bytes(gfx::XFileWriter::SaveMeshHierarchyToText(lod.SceneRoot(), nullptr));
  seeds.push_back(text);
  seeds.push_back(Testing::CompressedXFile(text, 512));
  // Adds four seeds: the triangle with single and then double precision numbers, each plain and
  // compressed.
  for (bool doubles : {false, true}) {
    const Seed binary = BinaryTriangle(doubles);
    seeds.push_back(binary);
    seeds.push_back(Testing::CompressedXFile(binary, 100));
  }
  // Covers what the other seeds may not: a comment, nested frames, a four-sided face, loosely
  // placed separators and an animation naming its bone by reference.
  seeds.push_back(
      Bytes("xof 0303txt 0032\n// comment\nFrame Top { Frame root_bone { Frame HPNT_Xhead { } }\n"
            "Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;;\n"
            " SkinWeights { \"root_bone\"; 2; 0, 3; 1.0, 0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } }\n}\n"
            "AnimTicksPerSecond { 30; }\nAnimationSet A { Animation { { root_bone } AnimationKey { 0; 1; "
            "0;4;1,0,0,0;;; } } }\n"));
  return seeds;
}

const RegisterSeeds kXFile("xfile", XFileSeeds);

}  // namespace

}  // namespace Myrel::Fuzz
