/*
 * Turns a frame tree and an optional animation controller into the text of a .X file, appended
 * piece by piece to one string. The save call wraps a writer around that string and runs it in
 * file order: header and templates, frames with their meshes nested inside, then the tick rate and
 * the animation sets. The writer's only state is the reference to the output, so the order of
 * calls is the order of the file, and a method that opens a brace also closes it.
 */
#include "myrel/graphics/gfx/XFileWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

#include "myrel/common/AtomicFileWriter.h"

namespace Myrel::ContentManagement::gfx {

namespace {

// The standard templates of the objects this writer uses, as readers expect them declared.
constexpr std::string_view kTemplates = R"(template Vector {
 <3d82ab5e-62da-11cf-ab39-0020af71e433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}

template Coords2d {
 <f6f23f44-7686-11cf-8f52-0040333594a3>
 FLOAT u;
 FLOAT v;
}

template Matrix4x4 {
 <f6f23f45-7686-11cf-8f52-0040333594a3>
 array FLOAT matrix[16];
}

template ColorRGBA {
 <35ff44e0-6c7c-11cf-8f52-0040333594a3>
 FLOAT red;
 FLOAT green;
 FLOAT blue;
 FLOAT alpha;
}

template ColorRGB {
 <d3e16e81-7835-11cf-8f52-0040333594a3>
 FLOAT red;
 FLOAT green;
 FLOAT blue;
}

template TextureFilename {
 <a42790e1-7810-11cf-8f52-0040333594a3>
 STRING filename;
}

template Material {
 <3d82ab4d-62da-11cf-ab39-0020af71e433>
 ColorRGBA faceColor;
 FLOAT power;
 ColorRGB specularColor;
 ColorRGB emissiveColor;
 [...]
}

template MeshFace {
 <3d82ab5f-62da-11cf-ab39-0020af71e433>
 DWORD nFaceVertexIndices;
 array DWORD faceVertexIndices[nFaceVertexIndices];
}

template MeshTextureCoords {
 <f6f23f40-7686-11cf-8f52-0040333594a3>
 DWORD nTextureCoords;
 array Coords2d textureCoords[nTextureCoords];
}

template MeshMaterialList {
 <f6f23f42-7686-11cf-8f52-0040333594a3>
 DWORD nMaterials;
 DWORD nFaceIndexes;
 array DWORD faceIndexes[nFaceIndexes];
 [Material <3d82ab4d-62da-11cf-ab39-0020af71e433>]
}

template MeshNormals {
 <f6f23f43-7686-11cf-8f52-0040333594a3>
 DWORD nNormals;
 array Vector normals[nNormals];
 DWORD nFaceNormals;
 array MeshFace faceNormals[nFaceNormals];
}

template Mesh {
 <3d82ab44-62da-11cf-ab39-0020af71e433>
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nFaces;
 array MeshFace faces[nFaces];
 [...]
}

template FrameTransformMatrix {
 <f6f23f41-7686-11cf-8f52-0040333594a3>
 Matrix4x4 frameMatrix;
}

template Frame {
 <3d82ab46-62da-11cf-ab39-0020af71e433>
 [...]
}

template XSkinMeshHeader {
 <3cf169ce-ff7c-44ab-93c0-f78f62d172e2>
 WORD nMaxSkinWeightsPerVertex;
 WORD nMaxSkinWeightsPerFace;
 WORD nBones;
}

template SkinWeights {
 <6f0d123b-bad2-4167-a0d0-80224f25fabb>
 STRING transformNodeName;
 DWORD nWeights;
 array DWORD vertexIndices[nWeights];
 array FLOAT weights[nWeights];
 Matrix4x4 matrixOffset;
}

template FloatKeys {
 <10dd46a9-775b-11cf-8f52-0040333594a3>
 DWORD nValues;
 array FLOAT values[nValues];
}

template TimedFloatKeys {
 <f406b180-7b3b-11cf-8f52-0040333594a3>
 DWORD time;
 FloatKeys tfkeys;
}

template AnimationKey {
 <10dd46a8-775b-11cf-8f52-0040333594a3>
 DWORD keyType;
 DWORD nKeys;
 array TimedFloatKeys keys[nKeys];
}

template Animation {
 <3d82ab4f-62da-11cf-ab39-0020af71e433>
 [...]
}

template AnimationSet {
 <3d82ab50-62da-11cf-ab39-0020af71e433>
 [Animation <3d82ab4f-62da-11cf-ab39-0020af71e433>]
}

template AnimTicksPerSecond {
 <9e415a43-7ba6-4a73-8743-b73d47e88476>
 DWORD AnimTicksPerSecond;
}
)";

// ASCII ranges keep the result independent of the locale. Bytes of 0x80 and up match none of them,
// so each byte of a multi-byte character becomes its own underscore in `Identifier`.
bool IsIdentifierByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// "3;" or "3," list items: `last` chooses the closing separator of a list.
const char* ListEnd(bool last) { return last ? ";" : ","; }

uint32_t TickOf(float time) {
  // Negated so that NaN lands here too, along with zero and negative times.
  if (!(time > 0)) return 0;
  // As a float this literal is 2^32, so the cap catches each value too large for the result type;
  // the next float below it is 4294967040.
  if (time >= 4294967295.0f) return 4294967295u;
  return static_cast<uint32_t>(std::lround(time));
}

}  // namespace

// Frame names, bone names and animation targets all pass through here, so a reference still
// matches its frame: "7 arm" becomes X7-arm in each place. An empty name stays empty, and the
// frame, mesh and set writers then leave it out.
std::string XFileWriter::Identifier(std::string_view name) {
  std::string id;
  id.reserve(name.size() + 1);
  if (!name.empty() && name[0] >= '0' && name[0] <= '9') id += 'X';
  for (char c : name) id += c == ' ' ? '-' : IsIdentifierByte(c) ? c : '_';
  return id;
}

void XFileWriter::AppendFloat(std::string& out, float value) {
  // to_chars would print an infinity or NaN as a word, not as a number.
  if (!std::isfinite(value)) value = 0;
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
  // Readers take a comma right after a whole number for a decimal comma ("1,5" as 1.5), so a
  // whole number is written with its fraction.
  if (std::find_if(text, result.ptr, [](char c) { return c == '.' || c == 'e'; }) == result.ptr) out += ".0";
}

void XFileWriter::AppendUInt(uint64_t value) {
  // The largest 64-bit value has 20 digits, so 24 characters are enough.
  char text[24];
  m_Out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The face count, then "3;a,b,c;" per triangle.
void XFileWriter::WriteFaces(const std::vector<uint16_t>& indices, int depth) {
  // The division drops one or two indices left over after the last full triangle.
  const size_t faces = indices.size() / 3;
  Indent(depth);
  AppendUInt(faces);
  m_Out += ";\n";
  for (size_t f = 0; f < faces; ++f) {
    Indent(depth);
    m_Out += "3;";
    AppendUInt(indices[3 * f]);
    m_Out += ',';
    AppendUInt(indices[3 * f + 1]);
    m_Out += ',';
    AppendUInt(indices[3 * f + 2]);
    m_Out += ';';
    // The triangle's own index list is already closed; this separates the faces, as in 3;0,1,2;,
    // before another face and 3;0,2,3;; for the last.
    m_Out += ListEnd(f + 1 == faces);
    m_Out += '\n';
  }
}

// One space per level. The depth must not be negative, as the cast would make a huge count of it.
void XFileWriter::Indent(int depth) { m_Out.append(static_cast<size_t>(depth), ' '); }

void XFileWriter::Line(int depth, std::string_view text) {
  Indent(depth);
  m_Out += text;
  m_Out += '\n';
}

// Must run before any other output: the signature has to be the first 16 bytes of the file.
void XFileWriter::Templates() {
  m_Out += "xof 0303txt 0032\n";
  m_Out += kTemplates;
  m_Out += '\n';
}

// Goes row by row: value 13 is m[3][1], the y of the translation. Of the two closing semicolons,
// one ends the array and one the Matrix4x4 around it, which suits both FrameTransformMatrix and
// SkinWeights.
void XFileWriter::WriteMatrix(const Matrix& m, int depth) {
  Indent(depth);
  for (int i = 0; i < 16; ++i) {
    AppendFloat(m_Out, m.m[i / 4][i % 4]);
    m_Out += i == 15 ? ";;" : ",";
  }
  m_Out += '\n';
}

// Writes the frame and the siblings after it at the same depth, so a root with siblings gives
// several top-level frames. Only children recurse, so a long sibling chain uses no extra stack.
void XFileWriter::WriteFrame(const Frame& frame, int depth) {
  for (const Frame* f = &frame; f != nullptr; f = f->pFrameSibling.get()) {
    const std::string name = Identifier(f->Name);
    Line(depth, name.empty() ? "Frame {" : "Frame " + name + " {");
    Line(depth + 1, "FrameTransformMatrix {");
    WriteMatrix(f->TransformationMatrix, depth + 2);
    Line(depth + 1, "}");
    if (f->pMeshContainer) WriteMesh(*f->pMeshContainer, depth + 1);
    // Children must be written before the closing brace, as nesting is what records their parent.
    if (f->pFrameFirstChild) WriteFrame(*f->pFrameFirstChild, depth + 1);
    Line(depth, "}");
  }
}

// Vertices go out in their own order without merging, so a number means the same vertex in the
// faces, normals, texture coordinates and skin weights. Positions and faces come first, as the
// Mesh template declares them; the nested objects follow.
void XFileWriter::WriteMesh(const MeshContainer& container, int depth) {
  const Mesh& mesh = container.mesh;
  const std::string name = Identifier(container.Name);
  Line(depth, name.empty() ? "Mesh {" : "Mesh " + name + " {");
  const auto& vertices = mesh.Vertices();
  Line(depth + 1, std::to_string(vertices.size()) + ";");
  for (size_t i = 0; i < vertices.size(); ++i) {
    Indent(depth + 1);
    const Vector3& p = vertices[i].position;
    for (float c : {p.x, p.y, p.z}) {
      AppendFloat(m_Out, c);
      m_Out += ';';
    }
    // Each component has its own semicolon, so a vertex reads 1.0;0.0;0.0;, and the last one ends
    // in ;; instead.
    m_Out += ListEnd(i + 1 == vertices.size());
    m_Out += '\n';
  }
  WriteFaces(mesh.Indices(), depth + 1);
  WriteNormals(mesh, depth + 1);
  WriteTextureCoords(mesh, depth + 1);
  WriteMaterials(container, depth + 1);
  if (container.skinInfo) WriteSkin(container, depth + 1);
  Line(depth, "}");
}

void XFileWriter::WriteNormals(const Mesh& mesh, int depth) {
  Line(depth, "MeshNormals {");
  const auto& vertices = mesh.Vertices();
  Line(depth + 1, std::to_string(vertices.size()) + ";");
  for (size_t i = 0; i < vertices.size(); ++i) {
    Indent(depth + 1);
    const Vector3& n = vertices[i].normal;
    for (float c : {n.x, n.y, n.z}) {
      AppendFloat(m_Out, c);
      m_Out += ';';
    }
    m_Out += ListEnd(i + 1 == vertices.size());
    m_Out += '\n';
  }
  // One normal per vertex: the faces index the normals as they index the positions.
  WriteFaces(mesh.Indices(), depth + 1);
  Line(depth, "}");
}

// Entry i belongs to vertex i. The coordinates are written as held, with v not flipped.
void XFileWriter::WriteTextureCoords(const Mesh& mesh, int depth) {
  Line(depth, "MeshTextureCoords {");
  const auto& vertices = mesh.Vertices();
  Line(depth + 1, std::to_string(vertices.size()) + ";");
  for (size_t i = 0; i < vertices.size(); ++i) {
    Indent(depth + 1);
    AppendFloat(m_Out, vertices[i].u);
    m_Out += ';';
    AppendFloat(m_Out, vertices[i].v);
    m_Out += ';';
    m_Out += ListEnd(i + 1 == vertices.size());
    m_Out += '\n';
  }
  Line(depth, "}");
}

void XFileWriter::WriteMaterials(const MeshContainer& container, int depth) {
  if (container.materials.empty()) return;
  const size_t faces = container.mesh.GetNumFaces();
  Line(depth, "MeshMaterialList {");
  Line(depth + 1, std::to_string(container.materials.size()) + ";");
  Line(depth + 1, std::to_string(faces) + ";");
  for (size_t f = 0; f < faces; ++f) {
    Indent(depth + 1);
    // Faces past the end of materialIndices take material 0: indices {1} on a mesh of three faces
    // write 1, 0, 0.
    AppendUInt(f < container.materialIndices.size() ? container.materialIndices[f] : 0);
    m_Out += ListEnd(f + 1 == faces);
    m_Out += '\n';
  }
  // Each component ends with a semicolon and one more closes the nested colour, so opaque red is
  // 1.0;0.0;0.0;1.0;;. The power is a plain number and takes just one.
  const auto colour = [&](std::initializer_list<float> values) {
    Indent(depth + 2);
    for (float v : values) {
      AppendFloat(m_Out, v);
      m_Out += ';';
    }
    m_Out += ";\n";
  };
  for (const MeshMaterial& m : container.materials) {
    Line(depth + 1, "Material {");
    colour({m.diffuse.x, m.diffuse.y, m.diffuse.z, m.diffuse.w});
    Indent(depth + 2);
    AppendFloat(m_Out, m.power);
    m_Out += ";\n";
    colour({m.specular.x, m.specular.y, m.specular.z});
    colour({m.emissive.x, m.emissive.y, m.emissive.z});
    if (!m.textureFilename.empty()) {
      Line(depth + 2, "TextureFilename {");
      std::string file;
      // A quote would end the string early. The cast keeps bytes of 0x80 and up, negative where
      // char is signed, from being taken for control characters, so they pass unchanged.
      for (char c : m.textureFilename) file += c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 ? '_' : c;
      Line(depth + 3, "\"" + file + "\";");
      Line(depth + 2, "}");
    }
    Line(depth + 1, "}");
  }
  Line(depth, "}");
}

// Needs container.skinInfo to be set; `WriteMesh` checks that before the call.
void XFileWriter::WriteSkin(const MeshContainer& container, int depth) {
  const SkinInfo& skin = *container.skinInfo;
  Line(depth, "XSkinMeshHeader {");
  Line(depth + 1, std::to_string(skin.GetMaxVertexInfluences()) + ";");
  Line(depth + 1, std::to_string(skin.GetMaxFaceInfluences(container.mesh.Indices())) + ";");
  Line(depth + 1, std::to_string(skin.GetNumBones()) + ";");
  Line(depth, "}");
  for (uint32_t b = 0; b < skin.GetNumBones(); ++b) {
    Line(depth, "SkinWeights {");
    // The same conversion as for frame names, so the bone still names its frame in the file.
    Line(depth + 1, "\"" + Identifier(skin.GetBoneName(b)) + "\";");
    const auto& vertices = skin.BoneVertices(b);
    const auto& weights = skin.BoneWeights(b);
    // One count serves both lists below, so they must be equally long: weight i belongs to entry i
    // of the vertex list.
    Line(depth + 1, std::to_string(vertices.size()) + ";");
    for (size_t i = 0; i < vertices.size(); ++i) {
      Line(depth + 1, std::to_string(vertices[i]) + ListEnd(i + 1 == vertices.size()));
    }
    for (size_t i = 0; i < weights.size(); ++i) {
      Indent(depth + 1);
      AppendFloat(m_Out, weights[i]);
      m_Out += ListEnd(i + 1 == weights.size());
      m_Out += '\n';
    }
    WriteMatrix(skin.GetBoneOffsetMatrix(b), depth + 1);
    Line(depth, "}");
  }
}

// Sets stand at the top level, hence the fixed depths. The number opening each AnimationKey tells
// the tracks apart: 0 rotation, 1 scale, 2 translation. An empty track is left out.
void XFileWriter::WriteAnimationSet(const KeyframedAnimationSet& set) {
  const std::string name = Identifier(set.GetName());
  Line(0, name.empty() ? "AnimationSet {" : "AnimationSet " + name + " {");
  for (uint32_t a = 0; a < set.GetNumAnimations(); ++a) {
    const auto& animation = set.GetAnimation(a);
    Line(1, "Animation {");
    Line(2, "{ " + Identifier(animation.name) + " }");
    if (!animation.rotationKeys.empty()) {
      Line(2, "AnimationKey {");
      Line(3, "0;");
      Line(3, std::to_string(animation.rotationKeys.size()) + ";");
      for (size_t k = 0; k < animation.rotationKeys.size(); ++k) {
        const RotationKey& key = animation.rotationKeys[k];
        Indent(3);
        m_Out += std::to_string(TickOf(key.Time)) + ";4;";
        const Quaternion& q = key.Value;
        // The file takes w first. An identity rotation at tick 0, as the last key, reads
        // 0;4;1.0,0.0,0.0,0.0;;;.
        AppendFloat(m_Out, q.w);
        for (float c : {q.x, q.y, q.z}) {
          m_Out += ',';
          AppendFloat(m_Out, c);
        }
        // One semicolon ends the values and one the FloatKeys around them; ListEnd then separates
        // or ends the keys.
        m_Out += ";;";
        m_Out += ListEnd(k + 1 == animation.rotationKeys.size());
        m_Out += '\n';
      }
      Line(2, "}");
    }
    for (const auto& [type, keys] : {std::pair{1, &animation.scaleKeys}, std::pair{2, &animation.translationKeys}}) {
      if (keys->empty()) continue;
      Line(2, "AnimationKey {");
      Line(3, std::to_string(type) + ";");
      Line(3, std::to_string(keys->size()) + ";");
      for (size_t k = 0; k < keys->size(); ++k) {
        const VectorKey& key = (*keys)[k];
        Indent(3);
        // The 3 is the number of floats that follow. A move to (1, 2, 3) at tick 30 reads
        // 30;3;1.0,2.0,3.0;;, when another key comes after it.
        m_Out += std::to_string(TickOf(key.Time)) + ";3;";
        AppendFloat(m_Out, key.Value.x);
        m_Out += ',';
        AppendFloat(m_Out, key.Value.y);
        m_Out += ',';
        AppendFloat(m_Out, key.Value.z);
        m_Out += ";;";
        m_Out += ListEnd(k + 1 == keys->size());
        m_Out += '\n';
      }
      Line(2, "}");
    }
    Line(1, "}");
  }
  Line(0, "}");
}

std::string XFileWriter::SaveMeshHierarchyToText(const Frame& root, const AnimationController* controller) {
  // Declared ahead of the writer, which keeps a reference to it. Text added to `out` directly and
  // text from the writer land in the same string in call order.
  std::string out;
  XFileWriter writer(out);
  writer.Templates();
  writer.WriteFrame(root, 0);
  if (controller != nullptr && controller->GetNumAnimationSets() > 0) {
    // The file carries one tick rate for all sets, taken from set 0 and rounded to a whole number,
    // 29.97 to 30. The check above makes index 0 valid.
    const double ticks = controller->GetAnimationSet(0).GetSourceTicksPerSecond();
    out += "\nAnimTicksPerSecond {\n " + std::to_string(static_cast<uint32_t>(std::lround(ticks))) + ";\n}\n";
    for (uint32_t s = 0; s < controller->GetNumAnimationSets(); ++s) {
      out += '\n';
      writer.WriteAnimationSet(controller->GetAnimationSet(s));
    }
  }
  return out;
}

void XFileWriter::SaveMeshHierarchyToFile(const std::filesystem::path& path, const Frame& root,
                                          const AnimationController* controller) {
  // The whole text is built before the file writer exists, so an error while building leaves
  // `path` untouched.
  const std::string text = SaveMeshHierarchyToText(root, controller);
  AtomicFileWriter file(path);
  file.Write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  file.Commit();
}

}  // namespace Myrel::ContentManagement::gfx
