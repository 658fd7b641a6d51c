/*
 * Implements the command-line verbs that inspect, draw, export and edit compiled models held in
 * BIG archives, plus one verb that inspects scene files. A verb working on an archive checks its
 * options and paths, loads the chosen entry through OpenModel, picks a level where it needs one,
 * and reports as JSON or as text. Verbs that write an archive follow a fixed order: change the
 * loaded model, compile it into its entry, then recompile the archive to the output path.
 * DefineModel ties each options struct to its verb function, and a static object at the end
 * registers the whole noun.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "myrel/animation/Animation.h"
#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/graphics/gfx/GltfReader.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "myrel/graphics/gfx/ImageTarget.h"
#include "myrel/graphics/gfx/XFileReader.h"
#include "myrel/models/Model.h"
#include "myrel/models/VertexFormat.h"
#include "tools/myrel/ArchiveCommands.h"
#include "tools/myrel/EightBitText.h"
#include "tools/myrel/Inputs.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/OutputOption.h"
#include "tools/myrel/PreviewSize.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

using namespace Myrel::Archives;
using namespace Myrel::ContentManagement;

// ---- opening ----

// The archive, the chosen entry and the model read from it.
struct OpenedModel {
  // Declared first so that it is destroyed last: members go in reverse order, and both the entry
  // pointer and the model come from this archive.
  std::unique_ptr<AssetArchive> archive;
  // Borrowed from the archive, not owned. Moving an OpenedModel keeps this pointer valid, because
  // the archive object stays at the same heap address.
  AssetEntry* entry = nullptr;
  std::unique_ptr<Model> model;
};

// Opens the archive read-only, selects one entry and parses the model from it. Edits therefore
// live in memory until a verb recompiles the archive to another path. ChooseEntry yields a
// reference, so there is no null entry to test for afterwards.
OpenedModel OpenModel(const std::string& file, const EntryChoice& choice) {
  OpenedModel opened;
  opened.archive = OpenArchive(ArchiveFormat::BIG, file, OpenMode::ReadOnly);
  opened.entry = &ChooseEntry(ArchiveFormat::BIG, *opened.archive, choice);
  opened.model = std::make_unique<Model>(*opened.entry);
  return opened;
}

// Turns a user-supplied LOD index into a level, or raises an error that states how many levels
// there are. The returned reference belongs to the model, so the OpenedModel must stay alive while
// it is used.
ModelLOD& ChooseLOD(const Model& model, uint32_t lod) {
  ModelLOD* chosen = model.LODs(static_cast<int32_t>(lod));
  // The second test covers the cast above: an index over 2147483647 turns negative as int32_t
  // (4294967295 becomes -1), so whatever the lookup returned for it is ignored and the error
  // quotes the number the user typed.
  if (chosen == nullptr || lod > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    throw Error("no LOD " + std::to_string(lod) + " (the model has " + std::to_string(model.LODCount()) + ")");
  }
  return *chosen;
}

// The texture archive the level's materials are looked up in, when one is named.
std::unique_ptr<AssetArchive> OpenTexturesFor(ModelLOD& lod, const std::string& path) {
  // An empty path means the option was not given. The level is then left untouched and the caller
  // gets null, which Export also uses to tell whether texture files will be written.
  if (path.empty()) return nullptr;
  std::unique_ptr<AssetArchive> textures = OpenArchive(ArchiveFormat::BIG, path, OpenMode::ReadOnly);
  // The level gets a plain pointer while ownership goes back to the caller. Callers must hold the
  // returned object until they have finished exporting or drawing the level, even if they never
  // use it directly.
  lod.SetTextureArchive(dynamic_cast<BIGArchive*>(textures.get()));
  return textures;
}

// An animation entry of the model's archive, bound to the level; none when none is chosen.
struct BoundAnimation {
  // Owns the animation whose controller poses the level. It stays null when no animation was
  // chosen.
  std::unique_ptr<Animation> animation;
  // Borrowed from the model's archive. Reports test this pointer to decide whether an animation
  // was chosen, which is a separate question from whether it holds an object.
  AssetEntry* entry = nullptr;

  // The object that poses the bones: the first one the animation holds.
  const AOBJ* FirstObject() const {
    // Null covers two cases: no animation at all, and an animation whose compiled form lists no
    // objects. Callers must check the result even when the entry is set. The pointer refers into
    // the animation and lives as long as it does.
    if (!animation || animation->GetCompiledAnimation().objects.empty()) return nullptr;
    return &animation->GetCompiledAnimation().objects.front();
  }
};

// Looks the animation up in the archive already open for the model, parses it and attaches it to
// the level. Call it before posing, exporting or drawing, since those steps use the controller it
// sets up.
BoundAnimation BindAnimation(const OpenedModel& opened, const std::string& file, const EntryChoice& choice,
                             ModelLOD& lod) {
  BoundAnimation bound;
  // The bank alone does not count as a choice, because callers always fill it in from the model's
  // own entry. Only an ID or a symbol asks for an animation, and ID 0 is a valid request since the
  // ID is optional rather than zero-means-none.
  if (!choice.id && choice.symbol.empty()) return bound;
  bound.entry = &ChooseEntry(ArchiveFormat::BIG, *opened.archive, choice);
  // Only the parsing is wrapped, so that a malformed entry is reported with the archive's path in
  // front. Errors from choosing the entry or from attaching the animation pass through as they
  // are.
  try {
    bound.animation = std::make_unique<Animation>(*bound.entry);
  } catch (const Error& e) {
    throw Error(file + ": " + e.what());
  }
  bound.animation->AnimateModel(lod);
  return bound;
}

// Converts a name stored in the game's code page to UTF-8 before it reaches the terminal or a JSON
// string.
std::string Text(const std::string& stored) { return CodePage::ToUtf8(stored); }

// Looks the format up by stride and format code together, and falls back to a word rather than
// failing, so a sub-mesh with an unlisted format can still be described. SubMeshJson does its own
// lookup because it reports null in that case.
std::string FormatName(const SUBM& s) {
  const VertexFormat* format = VertexFormat::Find(s.vertexStride, s.vertexFormat);
  return format ? std::string(format->name) : "unknown";
}

// The name of a helper or bone by its CRC, or "" when no listed name has it.
std::string NameOf(const std::vector<std::string>& names, int32_t index) {
  // A negative index is the "not found" result of the CRC lookups and gives an empty name. Any
  // other index is used without a range check, so it must come from a search of this same list.
  return index < 0 ? std::string() : Text(names[static_cast<size_t>(index)]);
}

// ---- JSON documents ----

Json Floats(const float* values, size_t count) {
  // The caller vouches for the length: values must point to at least count floats. A count of 0
  // gives an empty array, not null.
  Json array = Json::array();
  for (size_t i = 0; i < count; ++i) array.push_back(values[i]);
  return array;
}

// The keys match the field names that set-material accepts, so a name read from this output can be
// passed straight back to that verb. Padding is the exception: it is shown but refused on input.
// Keep this list and Setters in step when adding a field.
Json MaterialJson(const MTRL& m) {
  return Json{{"id", m.ID},
              {"name", Text(m.name)},
              {"baseTexture", m.BASE_Texture_ID},
              {"bumpMapTexture", m.BUMPMAP_Texture_ID},
              {"reflectTexture", m.REFLECT_Texture_ID},
              {"unknown1", m.Unknown1},
              {"maxTextureLayers", m.Max_Texture_Layers},
              {"glowStrength", m.Glow_Strength},
              {"clothEnable", m.Cloth_Enable},
              {"alphaEnabled", m.Alpha_Enabled},
              {"unknown3", m.Unknown3},
              {"unknown4", m.Unknown4},
              {"padding", m.Padding}};
}

// Writes the part that plain and skinned groups have in common. The kind is passed in because the
// shared record does not say which list it came from; SubMeshJson then adds the bone data for
// skinned groups.
Json GroupJson(const SUBM_SUB_CHUNK_1& g, const char* kind) {
  return Json{{"kind", kind},
              {"primitiveType", g.IsStrip() ? "strip" : "list"},
              {"startIndex", g.startIndex},
              {"primitiveCount", g.primitiveCount}};
}

// Plain and skinned groups end up in one array, plain ones first, so a reader must use "kind" to
// tell them apart. Only skinned groups carry "maxInfluences" and "palette".
Json SubMeshJson(const SUBM& s) {
  Json groups = Json::array();
  for (const auto& g : s.plainGroups) groups.push_back(GroupJson(g, "plain"));
  for (const auto& g : s.skinnedGroups) {
    Json group = GroupJson(g, "skinned");
    group["maxInfluences"] = g.maxInfluences;
    group["palette"] = g.palette;
    groups.push_back(group);
  }
  // Cloth is summarised by its payload size and element counts; the triangles and coordinates
  // themselves are not written out.
  Json cloth = Json::array();
  for (const CLTH& c : s.cloth) {
    cloth.push_back(
        Json{{"payloadSize", c.payloadSize}, {"triangles", c.triangles.size()}, {"texCoords", c.texCoords.size()}});
  }
  // An unlisted format gives a JSON null for the name. The raw stride and code are written beside
  // it in either case, so the sub-mesh can still be identified.
  const VertexFormat* format = VertexFormat::Find(s.vertexStride, s.vertexFormat);
  return Json{{"materialId", s.MaterialID},
              {"vertexFormat", format ? Json(std::string(format->name)) : Json(nullptr)},
              {"vertexStride", s.vertexStride},
              {"vertexFormatCode", s.vertexFormat},
              {"vertexCount", s.vertexCount},
              {"faceCount", s.faceCount},
              {"indexCount", s.indexCount},
              {"destroyableMeshLevel", s.DestroyableMeshLevel},
              {"groups", groups},
              {"clothCount", s.cloth.size()},
              {"cloth", cloth}};
}

// Describes one level. The byte length is a parameter because it is worked out from the model's
// sub-header and the entry length, not from the compiled level itself.
Json LODJson(const CompiledModel& m, uint32_t length) {
  Json bones = Json::array();
  for (uint32_t b = 0; b < m.BoneCount(); ++b) {
    const auto& bone = m.boneSubChunk1[b];
    // The name list can be shorter than the bone list. A bone past its end gets an empty name but
    // keeps its place, so array positions still agree with the parent indices.
    bones.push_back(Json{{"name", b < m.boneNames.size() ? Text(m.boneNames[b]) : std::string()},
                         {"parent", bone.parentIndex},
                         {"childCount", bone.childCount}});
  }
  Json points = Json::array();
  for (const HPNT& p : m.helperPoints) {
    // Helpers store only a CRC, and the name is searched for in the level's name list. The CRC is
    // written as well, which keeps a helper identifiable when no listed name matches.
    points.push_back(Json{{"name", NameOf(m.helperPointNames, m.FindHPNTString(p.nameCrc))},
                          {"nameCrc", p.nameCrc},
                          {"parentBone", p.parentBone},
                          {"position", Floats(p.position, 3)}});
  }
  Json dummies = Json::array();
  for (const HDMY& d : m.helperDummies) {
    // Writes all 12 floats of the matrix in stored order. The text output shows just the last
    // three, the translation.
    dummies.push_back(Json{{"name", NameOf(m.helperDummyNames, m.FindHDMYString(d.nameCrc))},
                           {"nameCrc", d.nameCrc},
                           {"parentBone", d.parentBone},
                           {"matrix", Floats(d.matrix, 12)}});
  }
  Json materials = Json::array();
  for (const MTRL& material : m.Materials()) materials.push_back(MaterialJson(material));
  Json subMeshes = Json::array();
  for (uint32_t i = 0; i < m.SubMeshCount(); ++i) subMeshes.push_back(SubMeshJson(m.SubMesh(i)));
  return Json{{"name", Text(m.modelName)},
              {"length", length},
              {"isSkinned", m.isSkinned != 0},
              {"boundsMin", Floats(m.boundsMin, 3)},
              {"boundsMax", Floats(m.boundsMax, 3)},
              {"bones", bones},
              {"helperPoints", points},
              {"helperDummies", dummies},
              {"materials", materials},
              {"subMeshes", subMeshes}};
}

// Builds the full JSON document for `info`. dataLength must be the length of the whole entry,
// because the stored sizes do not cover the last LOD, which takes what is left.
Json ModelJson(const Model& model, uint32_t dataLength) {
  const ModelSubHeader& subHeader = model.SubHeader();
  const auto ranges = subHeader.LODRanges(dataLength, "model");
  Json lods = Json::array();
  for (uint32_t i = 0; i < model.LODCount(); ++i) {
    // The second value of a range is the level's length in bytes. Ranges and levels share the same
    // index.
    lods.push_back(LODJson(model.LODs(static_cast<int32_t>(i))->GetCompiledModel(), ranges[i][1]));
  }
  return Json{{"lodSizes", subHeader.lodSizes}, {"lods", lods}, {"textureIds", subHeader.textureIds}};
}

// ---- text for people ----

std::string Vector(const float* v, size_t count) {
  std::string text = "(";
  for (size_t i = 0; i < count; ++i) {
    // The buffer holds one number, not the whole vector. %g prints six significant digits, so the
    // longest float, such as -1.17549e-38, takes 12 characters, and the separator adds two.
    char number[32];
    std::snprintf(number, sizeof number, "%s%g", i == 0 ? "" : ", ", static_cast<double>(v[i]));
    text += number;
  }
  return text + ")";
}

// "1 face", "2 faces".
std::string Count(uint64_t n, const char* one, const char* many) {
  // Everything but exactly 1 takes the plural, so zero reads "0 faces".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Joins the numbers with commas. An empty list becomes "none", so the printed lines never end in a
// bare colon.
std::string List(const std::vector<uint32_t>& values) {
  std::string text;
  for (uint32_t v : values) text += (text.empty() ? "" : ", ") + std::to_string(v);
  return text.empty() ? "none" : text;
}

// The index printed first is the position in the level, which is what set-material expects for
// --material. It is not the material ID that follows it.
void PrintMaterial(const MTRL& m, uint32_t index) {
  std::printf(
      "    %u: ID %u \"%s\": base %u, bump map %u, reflect %u, layers %u, glow %u, cloth %u, alpha %u,\n"
      "       unknown1 %u, unknown3 %u, unknown4 %u, padding %u\n",
      index, m.ID, Text(m.name).c_str(), m.BASE_Texture_ID, m.BUMPMAP_Texture_ID, m.REFLECT_Texture_ID,
      m.Max_Texture_Layers, m.Glow_Strength, m.Cloth_Enable, m.Alpha_Enabled, m.Unknown1, m.Unknown3, m.Unknown4,
      m.Padding);
}

// Leaves the line open on purpose: PrintSubMesh either ends it at once or, for a skinned group,
// appends the influences and the palette first.
void PrintGroup(const SUBM_SUB_CHUNK_1& g, const char* kind) {
  std::printf("       %s %s: start %u, %u %s", kind, g.IsStrip() ? "strip" : "list", g.startIndex, g.primitiveCount,
              g.primitiveCount == 1 ? "primitive" : "primitives");
}

// Prints a summary line followed by one line per group and per cloth. The leading index is the
// value that `mesh` takes as --submesh.
void PrintSubMesh(const SUBM& s, uint32_t index) {
  std::printf("    %u: material %u, %s (stride %u, code %u), %s, %s, %s, %s, %zu cloth\n", index, s.MaterialID,
              FormatName(s).c_str(), s.vertexStride, s.vertexFormat, Count(s.vertexCount, "vertex", "vertices").c_str(),
              Count(s.faceCount, "face", "faces").c_str(), Count(s.indexCount, "index", "indices").c_str(),
              Count(s.Copies(), "copy", "copies").c_str(), s.cloth.size());
  for (const auto& g : s.plainGroups) {
    PrintGroup(g, "plain");
    std::printf("\n");
  }
  for (const auto& g : s.skinnedGroups) {
    PrintGroup(g, "skinned");
    std::printf(", max influences %u, palette", g.maxInfluences);
    // Palette entries are bytes, but passing them to printf promotes them to int, so they appear
    // as numbers rather than characters.
    for (uint8_t bone : g.palette) std::printf(" %u", bone);
    std::printf("\n");
  }
  for (const CLTH& c : s.cloth) {
    std::printf("       cloth: payload %u bytes, %zu triangles, %zu texture coordinates\n", c.payloadSize,
                c.triangles.size(), c.texCoords.size());
  }
}

// Text counterpart of LODJson, with the same guards for missing names. The number after "LOD" is
// the value the other verbs take as --lod.
void PrintLOD(const CompiledModel& m, uint32_t index, uint32_t length) {
  std::printf("\nLOD %u \"%s\": %s, %s, bounds %s to %s\n", index, Text(m.modelName).c_str(), HumanSize(length).c_str(),
              m.isSkinned ? "skinned" : "not skinned", Vector(m.boundsMin, 3).c_str(), Vector(m.boundsMax, 3).c_str());
  std::printf("  bones: %u\n", m.BoneCount());
  for (uint32_t b = 0; b < m.BoneCount(); ++b) {
    const auto& bone = m.boneSubChunk1[b];
    // The converted name is a temporary that lives until the end of the printf statement, which is
    // why its c_str() can be passed directly. Storing that pointer for later use would leave it
    // dangling.
    std::printf("    %u: %s, parent %d, %s\n", b, b < m.boneNames.size() ? Text(m.boneNames[b]).c_str() : "",
                bone.parentIndex, Count(bone.childCount, "child", "children").c_str());
  }
  std::printf("  helper points: %u\n", m.HelperPointCount());
  for (const HPNT& p : m.helperPoints) {
    std::printf("    %s (CRC 0x%08x): bone %d, position %s\n",
                NameOf(m.helperPointNames, m.FindHPNTString(p.nameCrc)).c_str(), p.nameCrc, p.parentBone,
                Vector(p.position, 3).c_str());
  }
  std::printf("  helper dummies: %u\n", m.HelperDummyCount());
  for (const HDMY& d : m.helperDummies) {
    // Elements 9 to 11 of the 12-float matrix are its translation. The other nine are left to the
    // JSON output.
    std::printf("    %s (CRC 0x%08x): bone %d, translation %s\n",
                NameOf(m.helperDummyNames, m.FindHDMYString(d.nameCrc)).c_str(), d.nameCrc, d.parentBone,
                Vector(d.matrix + 9, 3).c_str());
  }
  std::printf("  materials: %u\n", m.MaterialCount());
  for (uint32_t i = 0; i < m.MaterialCount(); ++i) PrintMaterial(m.Materials()[i], i);
  std::printf("  sub-meshes: %u\n", m.SubMeshCount());
  for (uint32_t i = 0; i < m.SubMeshCount(); ++i) PrintSubMesh(m.SubMesh(i), i);
}

// ---- verbs ----

struct InfoOptions {
  std::string file;
  EntryChoice entry;
  bool json = false;
};

// Prints the sub-header and every level of one model. The JSON branch returns before any text is
// printed, so standard output carries a single document that can be parsed.
void Info(const InfoOptions& o) {
  OpenedModel opened = OpenModel(o.file, o.entry);
  const Model& model = *opened.model;
  const uint32_t length = opened.entry->Length();
  if (o.json) {
    PrintJson(ModelJson(model, length));
    return;
  }
  const ModelSubHeader& subHeader = model.SubHeader();
  std::printf("%s: %s: %s, %s\n", o.file.c_str(), EntryLabel(*opened.entry).c_str(),
              Count(model.LODCount(), "LOD", "LODs").c_str(), HumanSize(length).c_str());
  std::printf("LOD sizes: %s (the last LOD takes the rest)\n", List(subHeader.lodSizes).c_str());
  std::printf("texture IDs: %s\n", List(subHeader.textureIds).c_str());
  // Splits the entry length into one range per LOD so that each level can be shown with its own
  // size, the last one included.
  const auto ranges = subHeader.LODRanges(length, "model");
  for (uint32_t i = 0; i < model.LODCount(); ++i) {
    PrintLOD(model.LODs(static_cast<int32_t>(i))->GetCompiledModel(), i, ranges[i][1]);
  }
}

struct MeshOptions {
  std::string file;
  EntryChoice entry;
  // Zero is also the value used when the option is left out, so `mesh` shows the first sub-mesh of
  // the first LOD by default.
  uint32_t lod = 0;
  uint32_t subMesh = 0;
  bool json = false;
};

// The decoded geometry of one sub-mesh: vertices, triangles and, for formats with bone data, each
// vertex's bones as the triangles remap them.
struct Geometry {
  std::vector<Vertex> vertices;
  // Runs parallel to vertices when filled. It is empty for formats without bone data and for
  // unlisted formats, and the printing code uses emptiness as its test.
  std::vector<VertexBones> bones;
  // A flat list of vertex indices, three for each triangle.
  std::vector<uint16_t> faces;
};

// Decodes in an order that matters: the bones must be read before the faces, because GetFaces
// receives them through a writable pointer and remaps them while it walks the triangles.
Geometry Decode(const SUBM& s) {
  Geometry g;
  g.vertices = s.GetVertices();
  const VertexFormat* format = VertexFormat::Find(s.vertexStride, s.vertexFormat);
  if (format != nullptr && format->hasBones) g.bones = s.GetVertexBones();
  // Null tells GetFaces that there are no bones to remap. That covers formats without bone data as
  // well as a bone format with an empty vertex list.
  g.faces = s.GetFaces(g.bones.empty() ? nullptr : &g.bones);
  return g;
}

// Writes the decoded geometry with the requested LOD and sub-mesh numbers, so the document says
// what it describes. Bone keys appear on a vertex only when the format has bone data.
Json MeshJson(const SUBM& s, const Geometry& g, const MeshOptions& o) {
  Json vertices = Json::array();
  for (size_t i = 0; i < g.vertices.size(); ++i) {
    const Vertex& v = g.vertices[i];
    Json vertex{{"position", Floats(v.position, 3)}, {"normal", Floats(v.normal, 3)}, {"uv", Floats(v.texCoord, 2)}};
    if (!g.bones.empty()) {
      // Vertices and bones share an index, so both lists must have the same length whenever the
      // bone list is not empty.
      const VertexBones& b = g.bones[i];
      vertex["boneRefs"] = std::vector<uint32_t>(b.boneRefs, b.boneRefs + 4);
      vertex["weights"] = std::vector<uint32_t>(b.weights, b.weights + 4);
      vertex["remapped"] = b.remapped != 0;
    }
    vertices.push_back(vertex);
  }
  Json triangles = Json::array();
  // The test i + 2 < size needs no subtraction, so an empty list cannot wrap around, and leftover
  // indices are dropped. With 7 indices the loop runs for 0 and 3 and stops at 6, giving two
  // triangles.
  for (size_t i = 0; i + 2 < g.faces.size(); i += 3) triangles.push_back({g.faces[i], g.faces[i + 1], g.faces[i + 2]});
  return Json{
      {"lod", o.lod},         {"subMesh", o.subMesh},  {"materialId", s.MaterialID}, {"vertexFormat", FormatName(s)},
      {"vertices", vertices}, {"triangles", triangles}};
}

// Prints the same geometry as MeshJson in readable lines. The header's triangle count, size
// divided by 3, rounds down and so agrees with the loop below, which skips an incomplete triple.
void PrintMesh(const SUBM& s, const Geometry& g, const MeshOptions& o) {
  std::printf("LOD %u sub-mesh %u: material %u, %s, %s, %s\n", o.lod, o.subMesh, s.MaterialID, FormatName(s).c_str(),
              Count(g.vertices.size(), "vertex", "vertices").c_str(),
              Count(g.faces.size() / 3, "triangle", "triangles").c_str());
  std::printf("vertices (position, normal, uv%s):\n", g.bones.empty() ? "" : ", bones:weights");
  for (size_t i = 0; i < g.vertices.size(); ++i) {
    const Vertex& v = g.vertices[i];
    std::printf("  %zu: %s %s %s", i, Vector(v.position, 3).c_str(), Vector(v.normal, 3).c_str(),
                Vector(v.texCoord, 2).c_str());
    if (!g.bones.empty()) {
      const VertexBones& b = g.bones[i];
      // Each vertex has four reference and weight pairs, and unused ones are printed too, so the
      // columns stay the same from line to line.
      for (int k = 0; k < 4; ++k) std::printf(" %u:%u", b.boneRefs[k], b.weights[k]);
    }
    std::printf("\n");
  }
  std::printf("triangles:\n");
  for (size_t i = 0; i + 2 < g.faces.size(); i += 3) {
    std::printf("  %zu: %u %u %u\n", i / 3, g.faces[i], g.faces[i + 1], g.faces[i + 2]);
  }
}

// Finds one sub-mesh, decodes it and prints it. Decoding finishes before any output starts, so a
// sub-mesh that cannot be decoded leaves no half-printed result.
void Mesh(const MeshOptions& o) {
  OpenedModel opened = OpenModel(o.file, o.entry);
  ModelLOD& lod = ChooseLOD(*opened.model, o.lod);
  const auto view = lod.SubMeshes(o.subMesh);
  // An index the level does not have gives an empty result, which is turned into an error that
  // states how many sub-meshes exist.
  if (!view) {
    throw Error("LOD " + std::to_string(o.lod) + " has no sub-mesh " + std::to_string(o.subMesh) + " (it has " +
                std::to_string(lod.SubMeshCount()) + ")");
  }
  const SUBM& s = view->Record();
  Geometry g;
  // Errors from the decoder are raised again with the file, entry, LOD and sub-mesh in front, so
  // the user can see which piece of the archive failed. The geometry is declared outside the block
  // because it is needed after it.
  try {
    g = Decode(s);
  } catch (const Error& e) {
    throw Error(o.file + ": " + EntryLabel(*opened.entry) + ", LOD " + std::to_string(o.lod) + " sub-mesh " +
                std::to_string(o.subMesh) + ": " + e.what());
  }
  if (o.json) {
    PrintJson(MeshJson(s, g, o));
  } else {
    PrintMesh(s, g, o);
  }
}

// Parses a whole unsigned number, decimal or 0x-prefixed hexadecimal, up to `most`.
uint32_t ParseUnsigned(const std::string& field, const std::string& text, uint32_t most) {
  // A prefix counts only if something follows it. "0x" on its own has length 2, is read as
  // decimal, stops at the x and is rejected below.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  // Parsing into 64 bits lets the limit be checked before narrowing: 4294967296 is read correctly
  // and refused, where a 32-bit cast would have turned it into 0.
  uint64_t value = 0;
  // from_chars skips no blanks and accepts no plus sign, and an unsigned target accepts no minus.
  // Comparing stop with end then rejects trailing characters, as in "12abc", so the entire text
  // has to be the number.
  const auto [stop, error] = std::from_chars(begin, end, value, hex ? 16 : 10);
  if (text.empty() || error != std::errc() || stop != end || value > most) {
    throw UsageError(field + ": '" + text + "' is not a number from 0 to " + std::to_string(most));
  }
  return static_cast<uint32_t>(value);
}

// The fields set-material can write, by the names info --json gives them.
using Setter = void (*)(Material&, const std::string& field, const std::string& value);

// Maps field names to functions that parse a value and store it in a material. ParseAssignments
// looks fields up in it, and FieldNames lists it for messages and help, so a field added to this
// table shows up in both.
const std::map<std::string, Setter>& Setters() {
  constexpr uint32_t u32 = std::numeric_limits<uint32_t>::max();
  // Built on the first call and kept for the rest of the run, which lets callers hold on to
  // references and iterators. The lambdas capture nothing, as conversion to a plain function
  // pointer demands; u32 can still be used inside them because it is a compile-time constant.
  static const std::map<std::string, Setter> setters = {
      {"id", [](Material& m, const std::string& f, const std::string& v) { m.SetID(ParseUnsigned(f, v, u32)); }},
      {"name", [](Material& m, const std::string& f, const std::string& v) { m.SetName(EightBitText(v, f)); }},
      {"baseTexture",
       [](Material& m, const std::string& f, const std::string& v) { m.SetBASE_Texture_ID(ParseUnsigned(f, v, u32)); }},
      {"bumpMapTexture", [](Material& m, const std::string& f,
                            const std::string& v) { m.SetBUMPMAP_Texture_ID(ParseUnsigned(f, v, u32)); }},
      {"reflectTexture", [](Material& m, const std::string& f,
                            const std::string& v) { m.SetREFLECT_Texture_ID(ParseUnsigned(f, v, u32)); }},
      {"unknown1",
       [](Material& m, const std::string& f, const std::string& v) { m.SetUnknown1(ParseUnsigned(f, v, u32)); }},
      {"maxTextureLayers", [](Material& m, const std::string& f,
                              const std::string& v) { m.SetMax_Texture_Layers(ParseUnsigned(f, v, u32)); }},
      {"glowStrength",
       [](Material& m, const std::string& f, const std::string& v) { m.SetGlow_Strength(ParseUnsigned(f, v, u32)); }},
      {"clothEnable", [](Material& m, const std::string& f,
                         const std::string& v) { m.SetCloth_Enable(static_cast<uint8_t>(ParseUnsigned(f, v, 255))); }},
      {"alphaEnabled",
       [](Material& m, const std::string& f, const std::string& v) {
         // The limit passed to the parser is the largest value of the target type, so the cast
         // loses nothing: 256 raises an error instead of being stored as 0.
         m.SetAlpha_Enabled(static_cast<uint8_t>(ParseUnsigned(f, v, 255)));
       }},
      {"unknown3", [](Material& m, const std::string& f,
                      const std::string& v) { m.SetUnknown3(static_cast<uint8_t>(ParseUnsigned(f, v, 255))); }},
      {"unknown4", [](Material& m, const std::string& f,
                      const std::string& v) { m.SetUnknown4(static_cast<uint16_t>(ParseUnsigned(f, v, 65535))); }},
  };
  return setters;
}

// The names come out in the map's sorted order, beginning with alphaEnabled, baseTexture,
// bumpMapTexture.
std::string FieldNames() {
  std::string names;
  for (const auto& [name, setter] : Setters()) names += (names.empty() ? "" : ", ") + name;
  return names;
}

// One FIELD=VALUE argument whose field is known but whose value is still text. The setter parses
// the value when it is applied, and it needs the field name for its error message.
struct Assignment {
  Setter setter;
  std::string field, value;
};

// Checks the shape and the field name of each argument before any file is opened. Order and
// repeats are kept, so a field given twice is set twice and the last value stays.
std::vector<Assignment> ParseAssignments(const std::vector<std::string>& texts) {
  std::vector<Assignment> assignments;
  for (const std::string& text : texts) {
    // Splits at the first equals sign, so a value may contain more of them: "name=a=b" sets name
    // to "a=b". An empty value passes this point, and number fields refuse it later.
    const size_t equals = text.find('=');
    if (equals == std::string::npos) throw UsageError("'" + text + "' is not FIELD=VALUE");
    const std::string field = text.substr(0, equals);
    // Padding appears in the info output, so a user may well try to set it. It gets its own
    // message instead of being called an unknown field.
    if (field == "padding") throw UsageError("padding is read-only");
    const auto it = Setters().find(field);
    if (it == Setters().end()) throw UsageError("no material field '" + field + "' (fields: " + FieldNames() + ")");
    assignments.push_back({it->second, field, text.substr(equals + 1)});
  }
  return assignments;
}

struct SetMaterialOptions {
  std::string file;
  EntryChoice entry;
  uint32_t lod = 0;
  uint32_t material = 0;
  std::vector<std::string> assignments;
  std::string output;
  bool json = false;
};

// Runs from the cheapest check to the final write: arguments, paths, archive, LOD, material,
// values. The output is written after all of these have passed, so a mistake in any of them leaves
// no new archive behind.
void SetMaterial(const SetMaterialOptions& o) {
  const std::vector<Assignment> assignments = ParseAssignments(o.assignments);
  Inputs().File(o.file, kInputArchive).Output(o.output).Check();
  OpenedModel opened = OpenModel(o.file, o.entry);
  ModelLOD& lod = ChooseLOD(*opened.model, o.lod);
  auto material = lod.Materials(o.material);
  if (!material) {
    throw Error("LOD " + std::to_string(o.lod) + " has no material " + std::to_string(o.material) + " (it has " +
                std::to_string(lod.MaterialCount()) + ")");
  }
  // Values are parsed at this point, in command-line order. A bad number raises before the model
  // is compiled, and fields already set are lost with the in-memory model.
  for (const Assignment& a : assignments) a.setter(*material, a.field, a.value);
  // The entry has to receive the compiled model before the archive is rebuilt. In the opposite
  // order the output would still contain the old model.
  opened.model->CompileToEntry(*opened.entry);
  opened.archive->Recompile(o.output);
  if (o.json) {
    Json report = ArchiveReport(*opened.archive, o.output);
    Json change = EntryChange(ArchiveFormat::BIG, *opened.entry, "replaced");
    change["lod"] = o.lod;
    change["material"] = o.material;
    Json fields = Json::array();
    for (const Assignment& a : assignments) fields.push_back(a.field);
    change["fields"] = fields;
    // Read after compiling, so the list reflects the material's new texture references and not the
    // ones the entry was loaded with.
    change["textureIds"] = opened.model->SubHeader().textureIds;
    report["changed"].push_back(change);
    PrintJson(report);
    return;
  }
  std::printf("set %zu field%s of LOD %u material %u (ID %u \"%s\") of %s; texture IDs now %s; wrote %s\n",
              assignments.size(), assignments.size() == 1 ? "" : "s", o.lod, o.material, material->ID(),
              material->Name().c_str(), EntryLabel(*opened.entry).c_str(),
              List(opened.model->SubHeader().textureIds).c_str(), o.output.c_str());
}

struct RecompileOptions {
  std::string file;
  EntryChoice entry;
  std::string output;
  bool json = false;
};

// Sends a model through a full read and compile without editing it, which shows whether the
// compiled form has the same length as the stored one.
void Recompile(const RecompileOptions& o) {
  Inputs().File(o.file, kInputArchive).Output(o.output).Check();
  OpenedModel opened = OpenModel(o.file, o.entry);
  // Must be read before compiling, because CompileToEntry replaces the entry's data and Length
  // then gives the new size.
  const uint32_t before = opened.entry->Length();
  opened.model->CompileToEntry(*opened.entry);
  opened.archive->Recompile(o.output);
  if (o.json) {
    Json report = ArchiveReport(*opened.archive, o.output);
    Json change = EntryChange(ArchiveFormat::BIG, *opened.entry, "replaced");
    change["length"] = opened.entry->Length();
    change["was"] = before;
    report["changed"].push_back(change);
    PrintJson(report);
    return;
  }
  std::printf("recompiled %s: %s, %u bytes (was %u); wrote %s\n", EntryLabel(*opened.entry).c_str(),
              Count(opened.model->LODCount(), "LOD", "LODs").c_str(), opened.entry->Length(), before, o.output.c_str());
}

struct ExportOptions {
  std::string file;
  EntryChoice entry;
  uint32_t lod = 0;
  std::string textures;
  // Optional, so that an explicit ID of 0 differs from no ID at all.
  std::optional<uint32_t> animId;
  std::string animSymbol;
  // Left empty when the option is absent, which lets CheckAnimationChoice refuse a time given
  // without an animation. Reports show an absent time as 0.
  std::optional<double> time;
  std::string output;
  bool json = false;
};

// Frames and meshes of a frame tree, for the report.
void CountFrames(const gfx::Frame* frame, uint32_t& frames, uint32_t& meshes) {
  // Walks siblings in a loop and recurses only into children, so the call depth follows the depth
  // of the tree and not the number of frames. The counters are added to, never reset, so the first
  // caller must pass them as zero.
  for (; frame != nullptr; frame = frame->pFrameSibling.get()) {
    ++frames;
    if (frame->pMeshContainer) ++meshes;
    CountFrames(frame->pFrameFirstChild.get(), frames, meshes);
  }
}

// The kind of file `model export` writes, by the output's extension.
enum class ExportFormat { XFile, Gltf, Glb };

// Compares the extension without regard to case, so "Wolf.GLB" is a .glb file. Any other
// extension, or none, falls through to the .X format without an error. Import and xinfo use the
// same rule for their input files.
ExportFormat ExportFormatOf(const std::string& output) {
  std::string extension = std::filesystem::path(output).extension().string();
  // The parameter is an unsigned char because tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".gltf") return ExportFormat::Gltf;
  if (extension == ".glb") return ExportFormat::Glb;
  return ExportFormat::XFile;
}

// The files the export may write beside the .X or .gltf file: one per material's base texture
// ID (ID.dds, or ID.png beside a .gltf), and a .gltf file's buffer.
std::vector<std::string> FilesBesideOf(const CompiledModel& model, const std::string& output, const std::string& folder,
                                       ExportFormat format, bool textures) {
  std::vector<std::string> files;
  // A .glb file holds its buffer and images itself, so nothing is written next to it.
  if (format == ExportFormat::Glb) return files;
  // The buffer takes the output's name without its extension: "out/wolf.gltf" gives
  // "out/wolf.bin".
  if (format == ExportFormat::Gltf) files.push_back(folder + std::filesystem::path(output).stem().string() + ".bin");
  if (!textures) return files;
  const char* extension = format == ExportFormat::Gltf ? ".png" : ".dds";
  // Base texture ID 4 with folder "out/" gives "out/4.dds" for an .X file and "out/4.png" for a
  // .gltf. Materials that share a texture repeat its name, which is harmless because the list is
  // used just for checking paths.
  for (const MTRL& m : model.Materials()) files.push_back(folder + std::to_string(m.BASE_Texture_ID) + extension);
  return files;
}

// Rules on animation options shared by export and preview. Both call it before touching any file,
// so a contradictory command line fails at once.
void CheckAnimationChoice(const std::optional<uint32_t>& animId, const std::string& animSymbol,
                          const std::optional<double>& time) {
  if (animId && !animSymbol.empty()) throw UsageError("give --anim-id or --anim-symbol, not both");
  if (time && !animId && animSymbol.empty()) throw UsageError("--time needs an animation (--anim-id or --anim-symbol)");
  // Written as "not within range" on purpose: comparisons with NaN are false, so this form rejects
  // NaN, while testing for below 0 or above 1e6 would let it through.
  if (time && !(*time >= 0 && *time <= 1e6)) throw UsageError("--time: give seconds from 0 to 1000000");
}

// Loads a level, optionally attaches textures and an animation, sets the pose and writes the level
// in the format the extension selects. The inputs object is kept in a variable because the
// companion files have to be checked against it later on.
void Export(const ExportOptions& o) {
  CheckAnimationChoice(o.animId, o.animSymbol, o.time);
  Inputs inputs;
  inputs.File(o.file, kInputArchive).File(o.textures, "the texture archive").Output(o.output).Check();
  OpenedModel opened = OpenModel(o.file, o.entry);
  ModelLOD& lod = ChooseLOD(*opened.model, o.lod);
  const std::unique_ptr<AssetArchive> textures = OpenTexturesFor(lod, o.textures);
  // The animation is searched for in the bank named for the model, so one --bank option serves
  // both lookups.
  const BoundAnimation bound = BindAnimation(opened, o.file, {o.entry.bank, o.animId, o.animSymbol}, lod);
  const std::unique_ptr<Animation>& animation = bound.animation;
  AssetEntry* const animationEntry = bound.entry;
  // Moves the animation from its start to the requested second before anything is written, since
  // the exported frames take the pose current at that moment.
  if (animation && o.time) animation->AdvanceTime(*o.time);
  const size_t slash = o.output.find_last_of('/');
  // Keeps the trailing slash so that file names can simply be appended: "out/wolf.x" gives "out/",
  // and a bare file name gives an empty string.
  const std::string folder = slash == std::string::npos ? std::string() : o.output.substr(0, slash + 1);
  const ExportFormat format = ExportFormatOf(o.output);
  // These names depend on the level's materials, so they are not known until the model is loaded.
  // The check still comes ahead of the export call, before anything is written.
  for (const std::string& file : FilesBesideOf(lod.GetCompiledModel(), o.output, folder, format, textures != nullptr)) {
    inputs.CheckOutput(file);
  }
  // A null controller stands for an export without animation. The animation object owns the
  // controller, so it must outlive the export call.
  const gfx::AnimationController* controller = animation ? animation->AnimationController() : nullptr;
  // One texture file per sub-mesh, named by its ID; the report names each file once.
  std::vector<std::string> written;
  for (const std::string& file : format == ExportFormat::XFile ? lod.ExportToXFile(o.output, controller)
                                                               : lod.ExportToGltf(o.output, controller)) {
    // A linear search keeps the names in the order in which they were written, which a set would
    // not.
    if (std::find(written.begin(), written.end(), file) == written.end()) written.push_back(file);
  }
  uint32_t frames = 0, meshes = 0;
  // Counts the level's own scene tree, so the numbers describe what was exported and not what a
  // reader finds in the written file.
  CountFrames(&lod.SceneRoot(), frames, meshes);
  const AOBJ* object = bound.FirstObject();
  if (o.json) {
    Json report = WriteReport(o.output);
    Json entry{{"id", opened.entry->ID()}, {"symbol", opened.entry->DevSymbolName()}, {"lod", o.lod}};
    report["model"] = entry;
    report["frames"] = frames;
    report["meshes"] = meshes;
    report["textures"] = written;
    // Tests the entry and not the object: an animation without objects is still reported, with an
    // empty object name and zero bones. Null is kept for the case where no animation was chosen.
    if (animationEntry != nullptr) {
      report["animation"] = Json{{"id", animationEntry->ID()},
                                 {"symbol", animationEntry->DevSymbolName()},
                                 {"object", object ? Text(object->name) : std::string()},
                                 {"bones", object ? object->sequences.size() : 0},
                                 {"time", o.time.value_or(0.0)}};
    } else {
      report["animation"] = nullptr;
    }
    PrintJson(report);
    return;
  }
  std::printf("exported LOD %u of %s: %s, %s\n", o.lod, EntryLabel(*opened.entry).c_str(),
              Count(frames, "frame", "frames").c_str(), Count(meshes, "mesh", "meshes").c_str());
  if (animationEntry != nullptr) {
    std::printf("animation: %s", EntryLabel(*animationEntry).c_str());
    if (object != nullptr) {
      std::printf(", object \"%s\" of %s", Text(object->name).c_str(),
                  Count(object->sequences.size(), "bone", "bones").c_str());
    } else {
      std::printf(", no animated object");
    }
    std::printf(", posed at %g s\n", o.time.value_or(0.0));
  }
  std::printf("wrote %s\n", o.output.c_str());
  for (const std::string& file : written) std::printf("wrote %s\n", file.c_str());
}

// ---- preview ----

struct PreviewOptions {
  std::string file;
  EntryChoice entry;
  uint32_t lod = 0;
  std::string textures;
  // In radians. For a turntable without an animation it is the angle of the first view.
  double rotation = 0;
  // Kept as text until Preview parses it; an empty string selects 512 by 512 pixels.
  std::string size;
  std::optional<uint32_t> animId;
  std::string animSymbol;
  std::optional<double> time;
  // Optional because being given matters apart from its value: combined with an animation it steps
  // through time instead of turning the model.
  std::optional<uint32_t> turntable;
  std::string output;
  bool json = false;
};

// Also bounds the picture. 64 views make a sheet of 8 by 8, so views of 1024 pixels come to 8192
// pixels a side.
constexpr uint32_t kMostTurntableViews = 64;
constexpr double kPi = 3.14159265358979323846;

// One picture of a preview sheet: the turn and the animation time it shows.
struct PreviewView {
  double rotation;
  // Seconds from the start of the animation, not from the previous view. Preview works out the
  // differences itself.
  double time;
};

// The views a sheet shows: one; or K at equal turns from the rotation on; or, with an animation,
// K poses at equal steps across its period from the time on.
std::vector<PreviewView> ViewsOf(const PreviewOptions& o, double period, bool animated) {
  // Without --turntable there is a single view, whose step is 0, so it shows exactly the given
  // rotation and time.
  const uint32_t count = o.turntable.value_or(1);
  std::vector<PreviewView> views;
  for (uint32_t i = 0; i < count; ++i) {
    // The step runs from 0 to just below 1, so the last view does not repeat the first. Four views
    // get 0, 0.25, 0.5 and 0.75, which means quarter turns.
    const double step = static_cast<double>(i) / count;
    if (animated) {
      // The model keeps one rotation while time moves on. With a period of 2 s, a start of 0.5 s
      // and four views, the poses fall at 0.5, 1, 1.5 and 2 s.
      views.push_back({o.rotation, o.time.value_or(0.0) + step * period});
    } else {
      views.push_back({o.rotation + step * 2 * kPi, o.time.value_or(0.0)});
    }
  }
  return views;
}

// Checks the numeric options before any file is opened. Preview relies on the result: a turntable
// count of at least 1 keeps its column count from being zero when it divides by it.
void CheckPreviewOptions(const PreviewOptions& o) {
  CheckAnimationChoice(o.animId, o.animSymbol, o.time);
  // The negated comparison refuses NaN as well as values out of range.
  if (!(std::abs(o.rotation) <= 1e6)) throw UsageError("--rotation: give radians from -1000000 to 1000000");
  if (o.turntable && (*o.turntable < 1 || *o.turntable > kMostTurntableViews)) {
    throw UsageError("--turntable: give 1 ... " + std::to_string(kMostTurntableViews) + " views");
  }
}

// Settles the image type from the output's extension. Preview calls it early, so an unsupported
// extension is reported before a model is loaded or drawn.
gfx::ImageFileFormat PictureTypeOf(const std::string& path) {
  const auto type = gfx::ImageFile::FromExtension(std::filesystem::path(path).extension().string());
  if (!type) {
    throw UsageError("cannot tell the image type of '" + path +
                     "': use .png, .jpg, .bmp, .tga, .dds, .ppm, .dib, .hdr or .pfm");
  }
  return *type;
}

// Draws the level on the graphics device as the editor's preview shows it, one view or a sheet of
// them (row by row, as square as they go), and writes the picture.
void Preview(const PreviewOptions& o) {
  CheckPreviewOptions(o);
  const gfx::ImageFileFormat type = PictureTypeOf(o.output);
  const auto [width, height] = o.size.empty() ? std::pair{512, 512} : ParsePreviewSize(o.size);
  Inputs().File(o.file, kInputArchive).File(o.textures, "the texture archive").Output(o.output).Check();
  OpenedModel opened = OpenModel(o.file, o.entry);
  ModelLOD& lod = ChooseLOD(*opened.model, o.lod);
  const std::unique_ptr<AssetArchive> textures = OpenTexturesFor(lod, o.textures);
  const BoundAnimation bound = BindAnimation(opened, o.file, {o.entry.bank, o.animId, o.animSymbol}, lod);
  const std::unique_ptr<Animation>& animation = bound.animation;
  AssetEntry* const animationEntry = bound.entry;
  const gfx::AnimationController* controller = animation ? animation->AnimationController() : nullptr;
  // The length of the first animation set, or 0 when there is no controller or it has no sets.
  // With a period of 0 an animated turntable shows the same pose in each cell.
  const double period =
      controller != nullptr && controller->GetNumAnimationSets() > 0 ? controller->GetAnimationSet(0).GetPeriod() : 0;
  // Views step through time only when an animation and --turntable are both given. An animation
  // alone gives one posed view.
  const std::vector<PreviewView> views = ViewsOf(o, period, animation != nullptr && o.turntable.has_value());
  const auto count = static_cast<uint32_t>(views.size());
  // Rounds the square root up to get the columns, then divides rounding up to get the rows. Five
  // views give 3 columns and (5 + 2) / 3 = 2 rows, leaving the last cell without a view.
  const auto columns = static_cast<uint32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  const uint32_t rows = (count + columns - 1) / columns;
  gfx::ImageTarget sheet(columns * static_cast<uint32_t>(width), rows * static_cast<uint32_t>(height));
  double posedAt = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (animation) {
      // AdvanceTime takes a difference, so the time already reached is remembered between views.
      // For views at 0.5 and 1 s it is called with 0.5 twice; passing the absolute times would add
      // them up to 1.5 s.
      animation->AdvanceTime(views[i].time - posedAt);
      posedAt = views[i].time;
    }
    // Finds the top-left pixel of the cell, filling each row from left to right. With 3 columns
    // and views of 512 pixels, view 4 is in column 1 of row 1 and starts at (512, 512).
    const int32_t left = static_cast<int32_t>(i % columns) * width, top = static_cast<int32_t>(i / columns) * height;
    lod.Render(sheet, {left, top, left + width, top + height}, static_cast<float>(views[i].rotation));
  }
  // The file is written once, after all views are drawn, so an error while drawing leaves no
  // partial picture at the output path.
  WriteFileAtomically(o.output, gfx::ImageFile::Write(sheet.Picture(), type));
  const AOBJ* object = bound.FirstObject();
  if (o.json) {
    Json report = WriteReport(o.output);
    report["model"] = Json{{"id", opened.entry->ID()}, {"symbol", opened.entry->DevSymbolName()}, {"lod", o.lod}};
    report["width"] = sheet.Picture().Width();
    report["height"] = sheet.Picture().Height();
    report["viewWidth"] = width;
    report["viewHeight"] = height;
    report["columns"] = columns;
    report["rows"] = rows;
    Json shown = Json::array();
    for (const PreviewView& v : views) shown.push_back(Json{{"rotation", v.rotation}, {"time", v.time}});
    report["views"] = shown;
    if (animationEntry != nullptr) {
      report["animation"] = Json{{"id", animationEntry->ID()},
                                 {"symbol", animationEntry->DevSymbolName()},
                                 {"object", object ? Text(object->name) : std::string()},
                                 {"period", period}};
    } else {
      report["animation"] = nullptr;
    }
    PrintJson(report);
    return;
  }
  std::printf("drew LOD %u of %s into %s of %d x %d pixels", o.lod, EntryLabel(*opened.entry).c_str(),
              Count(count, "view", "views").c_str(), width, height);
  if (count > 1) std::printf(" (a sheet of %u x %u)", columns, rows);
  // The wording follows the three ways ViewsOf can lay out a sheet: stepped through time, stepped
  // around the turn, or a single view. Keep the two in agreement when either changes.
  if (animation && o.turntable) {
    std::printf(", turned %g rad, posed every %g s from %g s", o.rotation, period / count, o.time.value_or(0.0));
  } else if (count > 1) {
    std::printf(", turned every %g rad from %g rad", 2 * kPi / count, o.rotation);
  } else {
    std::printf(", turned %g rad", o.rotation);
  }
  std::printf("\n");
  if (animationEntry != nullptr) {
    std::printf("animation: %s", EntryLabel(*animationEntry).c_str());
    if (object != nullptr) {
      std::printf(", object \"%s\", period %g s", Text(object->name).c_str(), period);
    } else {
      std::printf(", no animated object");
    }
    // For a turntable the times were already given as a start and a step above, so a single posing
    // time is printed only without one.
    if (!o.turntable) std::printf(", posed at %g s", o.time.value_or(0.0));
    std::printf("\n");
  }
  std::printf("wrote %s (%u x %u)\n", o.output.c_str(), sheet.Picture().Width(), sheet.Picture().Height());
}

// ---- import ----

struct ImportOptions {
  std::string file;
  EntryChoice entry;
  uint32_t lod = 0;
  std::string xfile;
  std::string output;
  bool json = false;
};

// Replaces the contents of one level from a scene file, then compiles the model and writes a new
// archive. The other levels go through the same compile, since the model is written back whole.
void Import(const ImportOptions& o) {
  // Decided by the extension of the file to import, not of the output, which is always an archive.
  // The same value selects the wording of path errors and the reader.
  const ExportFormat format = ExportFormatOf(o.xfile);
  Inputs()
      .File(o.file, kInputArchive)
      .File(o.xfile, format == ExportFormat::XFile ? "the .X file" : "the glTF file")
      .Output(o.output)
      .Check();
  OpenedModel opened = OpenModel(o.file, o.entry);
  ModelLOD& lod = ChooseLOD(*opened.model, o.lod);
  // Taken before the entry is overwritten, so both the report and the last printed line can show
  // the old size next to the new one.
  const uint32_t before = opened.entry->Length();
  // No reporter is installed: a file that cannot be loaded raises, and nothing is written.
  const ModelLOD::ImportReport report =
      *(format == ExportFormat::XFile ? lod.ImportXFile(o.xfile) : lod.ImportGltf(o.xfile));
  // Fetched after the import, so the counts reported below describe the new geometry.
  const CompiledModel& m = lod.GetCompiledModel();
  opened.model->CompileToEntry(*opened.entry);
  opened.archive->Recompile(o.output);
  if (o.json) {
    Json document = ArchiveReport(*opened.archive, o.output);
    Json change = EntryChange(ArchiveFormat::BIG, *opened.entry, "replaced");
    change["lod"] = o.lod;
    change["length"] = opened.entry->Length();
    change["was"] = before;
    document["changed"].push_back(change);
    document["imported"] = Json{{"file", o.xfile},
                                {"bones", m.BoneCount()},
                                {"helperPoints", m.HelperPointCount()},
                                {"helperDummies", m.HelperDummyCount()},
                                {"subMeshes", m.SubMeshCount()},
                                {"materials", m.MaterialCount()},
                                {"droppedInfluences", report.droppedInfluences},
                                {"trimmedVertices", report.trimmedVertices}};
    PrintJson(document);
    return;
  }
  std::printf("imported %s into LOD %u of %s: %s, %s, %s, %s, %s\n", o.xfile.c_str(), o.lod,
              EntryLabel(*opened.entry).c_str(), Count(m.BoneCount(), "bone", "bones").c_str(),
              Count(m.HelperPointCount(), "helper point", "helper points").c_str(),
              Count(m.HelperDummyCount(), "helper dummy", "helper dummies").c_str(),
              Count(m.SubMeshCount(), "sub-mesh", "sub-meshes").c_str(),
              Count(m.MaterialCount(), "material", "materials").c_str());
  // The two notes on lost skin data are printed only when something was lost. The JSON report
  // always contains both counts, zeros included.
  if (report.droppedInfluences > 0) {
    std::printf("dropped %s of skin bones that name no imported bone\n",
                Count(report.droppedInfluences, "influence", "influences").c_str());
  }
  if (report.trimmedVertices > 0) {
    std::printf("kept the four largest influences of %s\n",
                Count(report.trimmedVertices, "vertex", "vertices").c_str());
  }
  std::printf("wrote %s (model entry %u bytes, was %u)\n", o.output.c_str(), opened.entry->Length(), before);
}

struct XInfoOptions {
  std::string file;
  bool json = false;
};

// Turns the reader's short encoding code into words. The last return takes any code not named
// above it, so a new encoding needs its own line.
std::string EncodingName(const std::string& encoding) {
  if (encoding == "txt") return "text";
  if (encoding == "bin") return "binary";
  if (encoding == "tzip") return "compressed text";
  return "compressed binary";
}

// An exact comparison: a matrix that differs from identity by a rounding error is printed in full.
bool IsIdentity(const gfx::Matrix& m) { return m == gfx::MatrixIdentity(); }

// Prints rows separated by semicolons, as in "[1 0 0 5; 0 1 0 0; ...]", and shortens the common
// identity case to one word so frame listings stay readable.
std::string MatrixText(const gfx::Matrix& m) {
  if (IsIdentity(m)) return "identity";
  std::string text = "[";
  for (int r = 0; r < 4; ++r) {
    text += r ? "; " : "";
    for (int c = 0; c < 4; ++c) {
      char number[32];
      std::snprintf(number, sizeof number, "%s%g", c ? " " : "", m.m[r][c]);
      text += number;
    }
  }
  return text + "]";
}

Json MatrixJson(const gfx::Matrix& m) {
  Json values = Json::array();
  // Flattens the matrix row by row: element 7 is row 1, column 3. Unlike the text output, identity
  // matrices are written out as well.
  for (int i = 0; i < 16; ++i) values.push_back(m.m[i / 4][i % 4]);
  return values;
}

Json MeshJson(const gfx::MeshContainer& c) {
  Json materials = Json::array();
  for (const gfx::MeshMaterial& material : c.materials) {
    materials.push_back(Json{{"texture", Text(material.textureFilename)}});
  }
  Json bones = Json::array();
  // A mesh without a skin has no skinInfo, and its "skinBones" array stays empty.
  if (c.skinInfo) {
    for (uint32_t b = 0; b < c.skinInfo->GetNumBones(); ++b) {
      bones.push_back(
          Json{{"name", Text(c.skinInfo->GetBoneName(b))}, {"influences", c.skinInfo->GetNumBoneInfluences(b)}});
    }
  }
  return Json{{"name", Text(c.Name)},
              {"vertices", c.mesh.GetNumVertices()},
              {"faces", c.mesh.GetNumFaces()},
              {"materials", materials},
              {"skinBones", bones}};
}

// Flattens the frame tree into one array in which each frame comes after its parent. A root with
// children A and B, where A has a child C, is listed as root, A, C, B with parents -1, 0, 1, 0.
void FramesJson(const gfx::Frame* frame, int parent, int depth, Json& out) {
  for (; frame != nullptr; frame = frame->pFrameSibling.get()) {
    // The array's size before the push is the position this frame will take, and its children
    // receive it as their parent. The outermost call must therefore pass an empty array, or the
    // positions would be shifted.
    const int index = static_cast<int>(out.size());
    out.push_back(Json{{"name", Text(frame->Name)},
                       {"parent", parent},
                       {"depth", depth},
                       {"matrix", MatrixJson(frame->TransformationMatrix)},
                       {"mesh", frame->pMeshContainer ? MeshJson(*frame->pMeshContainer) : Json(nullptr)}});
    FramesJson(frame->pFrameFirstChild.get(), index, depth + 1, out);
  }
}

// Prints the tree in the same order as FramesJson, showing parentage by indentation. Siblings are
// handled in the loop and children by recursion.
void PrintFrames(const gfx::Frame* frame, int depth) {
  for (; frame != nullptr; frame = frame->pFrameSibling.get()) {
    // "%*s" with an empty string prints that many spaces: 2 for a root frame and two more for each
    // level. The mesh line below uses the indentation of the frame's children.
    std::printf("%*s%s: %s\n", 2 * depth + 2, "", frame->Name.empty() ? "(no name)" : Text(frame->Name).c_str(),
                MatrixText(frame->TransformationMatrix).c_str());
    if (frame->pMeshContainer) {
      const gfx::MeshContainer& c = *frame->pMeshContainer;
      std::printf("%*smesh %s: %s, %s, %s", 2 * depth + 4, "", c.Name.empty() ? "(no name)" : Text(c.Name).c_str(),
                  Count(c.mesh.GetNumVertices(), "vertex", "vertices").c_str(),
                  Count(c.mesh.GetNumFaces(), "face", "faces").c_str(),
                  Count(c.materials.size(), "material", "materials").c_str());
      if (c.skinInfo) {
        std::string names;
        for (uint32_t b = 0; b < c.skinInfo->GetNumBones(); ++b) {
          names += (b ? ", " : "") + Text(c.skinInfo->GetBoneName(b));
        }
        std::printf(", skin of %s: %s", Count(c.skinInfo->GetNumBones(), "bone", "bones").c_str(), names.c_str());
      }
      std::printf("\n");
    }
    PrintFrames(frame->pFrameFirstChild.get(), depth + 1);
  }
}

// What xinfo shows of a file: its format and the frame tree and animations a reader gives.
struct LoadedFrames {
  gfx::XFileReader::Format format;
  std::unique_ptr<gfx::Frame> root;
  // Null when the file has no animations, so it needs a test before use.
  std::unique_ptr<gfx::AnimationController> controller;
};

// Picks the reader by extension and brings both results into one struct, so XInfo can treat the
// two file types alike. The tree and the controller are moved out and outlive the reader's own
// result.
LoadedFrames LoadFrames(const std::string& file) {
  gfx::FrameAllocator allocator;
  LoadedFrames loaded;
  const ExportFormat format = ExportFormatOf(file);
  if (format == ExportFormat::XFile) {
    gfx::XFileReader::Hierarchy x = gfx::XFileReader::LoadMeshHierarchyFromFile(file, allocator);
    loaded = {x.format, std::move(x.root), std::move(x.controller)};
  } else {
    gfx::GltfReader::Hierarchy g = gfx::GltfReader::LoadMeshHierarchyFromFile(file, allocator);
    // The glTF reader's result supplies no format here, so the fields are filled in by hand:
    // version 2.0, the container kind as the encoding, and 32-bit floats.
    loaded = {{"2.0", format == ExportFormat::Glb ? "glb" : "gltf", 32}, std::move(g.root), std::move(g.controller)};
  }
  return loaded;
}

// Shows a scene file as the import would read it, without needing an archive. It uses the same
// extension rule as Import, so both choose the same reader for a given file.
void XInfo(const XInfoOptions& o) {
  const bool gltf = ExportFormatOf(o.file) != ExportFormat::XFile;
  Inputs().File(o.file, gltf ? "the glTF file" : "the .X file").Check();
  const LoadedFrames x = LoadFrames(o.file);
  const gfx::AnimationController* controller = x.controller.get();
  // Zero sets when there is no controller. The loops below dereference the controller only while
  // counting up to this number, so they need no null test of their own.
  const uint32_t sets = controller ? controller->GetNumAnimationSets() : 0;
  if (o.json) {
    Json frames = Json::array();
    // Parent -1 marks frames at the top of the tree, since 0 is a valid position in the array.
    FramesJson(x.root.get(), -1, 0, frames);
    Json animationSets = Json::array();
    for (uint32_t i = 0; i < sets; ++i) {
      const gfx::KeyframedAnimationSet& set = controller->GetAnimationSet(i);
      Json animations = Json::array();
      for (uint32_t a = 0; a < set.GetNumAnimations(); ++a) {
        const auto& animation = set.GetAnimation(a);
        animations.push_back(Json{{"frame", Text(animation.name)},
                                  {"scaleKeys", animation.scaleKeys.size()},
                                  {"rotationKeys", animation.rotationKeys.size()},
                                  {"translationKeys", animation.translationKeys.size()}});
      }
      animationSets.push_back(Json{{"name", Text(set.GetName())},
                                   {"ticksPerSecond", set.GetSourceTicksPerSecond()},
                                   {"seconds", set.GetPeriod()},
                                   {"animations", animations}});
    }
    PrintJson(Json{{"file", o.file},
                   {"version", x.format.version},
                   {"encoding", x.format.encoding},
                   {"floatBits", x.format.floatBits},
                   {"frames", frames},
                   {"animationSets", animationSets}});
    return;
  }
  if (gltf) {
    std::printf("%s: glTF %s, %s\n", o.file.c_str(), x.format.version.c_str(),
                x.format.encoding == "glb" ? "binary (.glb)" : "JSON (.gltf)");
  } else {
    std::printf("%s: DirectX .X %s, %s, %u-bit floats\n", o.file.c_str(), x.format.version.c_str(),
                EncodingName(x.format.encoding).c_str(), x.format.floatBits);
  }
  std::printf("frames:\n");
  PrintFrames(x.root.get(), 0);
  std::printf("%s\n", Count(sets, "animation set", "animation sets").c_str());
  for (uint32_t i = 0; i < sets; ++i) {
    const gfx::KeyframedAnimationSet& set = controller->GetAnimationSet(i);
    std::printf("  %s: %s, %g s at %g ticks/s\n", set.GetName().empty() ? "(no name)" : Text(set.GetName()).c_str(),
                Count(set.GetNumAnimations(), "animation", "animations").c_str(), set.GetPeriod(),
                set.GetSourceTicksPerSecond());
  }
}

// ---- the noun ----

void AddArchiveAndEntry(CLI::App& verb, std::string& file, EntryChoice& entry) {
  // CLI11 stores a reference to the variable and fills it during parsing, so the options object
  // behind it must still exist then. This is why verbs bind to the object that DefineVerb hands
  // out and not to a local.
  verb.add_option("FILE", file, "The BIG archive holding the model (not changed)")->required();
  DefineEntryChoice(verb, entry, ArchiveFormat::BIG);
}

// Declares the verbs and their options. Each DefineVerb call gives a sub-command and the options
// object that its function will receive; the lines after it connect options to that object's
// fields. Nothing is opened or checked against an archive at this stage.
void DefineModel(CLI::App& noun) {
  // Exactly one verb has to be given; `model` on its own is a usage error.
  noun.require_subcommand(1);
  noun.footer("Example: myrel model info graphics.big --symbol MESH_HOUSE");

  auto [info, io] =
      DefineVerb(noun, "info", "Show a model's sub-header and, per LOD, its bones, helpers, materials and sub-meshes",
                 "myrel model info graphics.big --bank MBANK_ALLMESHES --id 2 --json", Info);
  AddArchiveAndEntry(info, io.file, io.entry);
  info.add_flag("--json", io.json, "Print one JSON document");

  auto [mesh, mo] =
      DefineVerb(noun, "mesh", "Print the decoded vertices and triangles of one sub-mesh",
                 "myrel model mesh graphics.big --bank 0 --symbol MESH_HOUSE --lod 0 --submesh 1 --json", Mesh);
  AddArchiveAndEntry(mesh, mo.file, mo.entry);
  mesh.add_option("--lod", mo.lod, "The LOD, by index (default 0)");
  mesh.add_option("--submesh", mo.subMesh, "The sub-mesh, by index within the LOD (default 0)");
  mesh.add_flag("--json", mo.json, "Print one JSON document");

  auto [set, so] = DefineVerb(noun, "set-material",
                              "Change fields of one material, compile the model back and write the archive to OUT",
                              "myrel model set-material graphics.big --symbol MESH_HOUSE --lod 0 --material 1 "
                              "baseTexture=4 -o graphics-new.big",
                              SetMaterial);
  AddArchiveAndEntry(set, so.file, so.entry);
  // Required, as is the material, although the other verbs fall back to LOD 0: an edit has to name
  // its target.
  set.add_option("--lod", so.lod, "The LOD, by index")->required();
  set.add_option("--material", so.material, "The material, by index within the LOD")->required();
  // The help text takes its field list from the setter table, so it cannot fall behind what the
  // verb accepts. The option gathers any number of assignments, but at least one.
  set.add_option("FIELD=VALUE", so.assignments, "Fields to set: " + FieldNames())->required();
  DefineOutput(set, so.output, "The archive to write (never FILE itself)");
  set.add_flag("--json", so.json,
               "Print {\"output\", \"changed\": [{\"bank\", \"bankIndex\", \"id\", \"symbol\", \"action\", \"lod\", "
               "\"material\", \"fields\", \"textureIds\"}], \"banks\", \"entries\"}: the archive written, the model "
               "changed (the fields set, its texture IDs now) and the archive's counts");

  auto [exp, eo] = DefineVerb(
      noun, "export",
      "Write one LOD as a DirectX .X text file or, by OUT's extension, as glTF 2.0 (.gltf with its .bin, or one "
      ".glb): frames, meshes, skin, an animation, and the base textures",
      "myrel model export graphics.big --bank MBANK_ALLMESHES --symbol MESH_WOLF --textures textures.big "
      "--anim-symbol ANIM_WOLF_WALK --time 0.5 -o wolf.x",
      Export);
  AddArchiveAndEntry(exp, eo.file, eo.entry);
  exp.add_option("--lod", eo.lod, "The LOD, by index (default 0)");
  exp.add_option("--textures", eo.textures,
                 "A BIG archive of textures (bank GBANK_MAIN_PC or GBANK_MAIN_XBOX): the base textures are written "
                 "beside OUT as ID.dds (ID.png beside a .gltf, inside a .glb)");
  // Giving both this and the symbol is refused by CheckAnimationChoice when the verb runs, not by
  // the parser.
  exp.add_option("--anim-id", eo.animId, "An animation entry of the model's bank, by ID, written with the model");
  exp.add_option("--anim-symbol", eo.animSymbol, "The animation entry by symbol name");
  exp.add_option("--time", eo.time,
                 "Seconds to play the animation before writing (the pose written; the whole animation is written "
                 "either way)");
  DefineOutput(exp, eo.output, "The file to write: OUT.x, OUT.gltf or OUT.glb");
  exp.add_flag("--json", eo.json,
               "Print {\"output\", \"changed\", \"model\": {\"id\", \"symbol\", \"lod\"}, \"frames\", "
               "\"meshes\", \"textures\", \"animation\": {\"id\", \"symbol\", \"object\", \"bones\", "
               "\"time\"} or null}");

  auto [preview, po] =
      DefineVerb(noun, "preview",
                 "Draw one LOD on the graphics device, centred, turned, lit and posed, and write the picture (or with "
                 "--turntable a sheet of views)",
                 "myrel model preview graphics.big --bank MBANK_ALLMESHES --symbol MESH_WOLF --textures textures.big "
                 "--anim-symbol ANIM_WOLF_WALK --time 0.5 --rotation 0.6 -o wolf-walk.png",
                 Preview);
  AddArchiveAndEntry(preview, po.file, po.entry);
  preview.add_option("--lod", po.lod, "The LOD, by index (default 0)");
  preview.add_option("--textures", po.textures,
                     "A BIG archive of textures (bank GBANK_MAIN_PC or GBANK_MAIN_XBOX) for the materials' base "
                     "textures (without it the model is drawn in its lit colour alone)");
  preview.add_option("--rotation", po.rotation, "Radians to turn the model about its vertical (z) axis (default 0)");
  preview.add_option("--size", po.size, "The size of one view, WIDTHxHEIGHT up to 1024x1024 (default 512x512)");
  preview.add_option("--anim-id", po.animId, "An animation entry of the model's bank, by ID, that poses the model");
  preview.add_option("--anim-symbol", po.animSymbol, "The animation entry by symbol name");
  preview.add_option("--time", po.time, "Seconds to play the animation before drawing (default 0)");
  // The range named in the help is enforced by CheckPreviewOptions through kMostTurntableViews, so
  // a change of limit has to be made in both places.
  preview.add_option("--turntable", po.turntable,
                     "Draw K views into one sheet, row by row: turned by equal steps of a full turn from --rotation "
                     "on, or with an animation, posed at equal steps of its period from --time on (1 ... 64)");
  DefineOutput(preview, po.output,
               "The picture; its extension gives the type (png, jpg, bmp, tga, dds, ppm, dib, hdr, pfm)");
  preview.add_flag("--json", po.json,
                   "Print {\"output\", \"changed\": [], \"model\": {\"id\", \"symbol\", \"lod\"}, \"width\", "
                   "\"height\", \"viewWidth\", \"viewHeight\", \"columns\", \"rows\", \"views\": [{\"rotation\", "
                   "\"time\"}], \"animation\": {\"id\", \"symbol\", \"object\", \"period\"} or null}");

  auto [imp, mo2] = DefineVerb(
      noun, "import",
      "Replace one LOD's geometry, materials, skeleton and helpers with a DirectX .X file (text, binary or "
      "compressed) or a glTF 2.0 file (.gltf, .glb), compile the model back and write the archive to OUT",
      "myrel model import graphics.big --bank MBANK_ALLMESHES --symbol MESH_WOLF --lod 0 wolf.x -o graphics-new.big",
      Import);
  AddArchiveAndEntry(imp, mo2.file, mo2.entry);
  imp.add_option("--lod", mo2.lod, "The LOD, by index (default 0)");
  imp.add_option("XFILE", mo2.xfile, "The .X file, or by its extension the .gltf or .glb file, to import")->required();
  DefineOutput(imp, mo2.output, "The archive to write (never FILE itself)");
  imp.add_flag("--json", mo2.json,
               "Print {\"output\", \"changed\": [{\"bank\", \"bankIndex\", \"id\", \"symbol\", \"action\", \"lod\", "
               "\"length\", \"was\"}], \"banks\", \"entries\", \"imported\": {\"file\", \"bones\", \"helperPoints\", "
               "\"helperDummies\", \"subMeshes\", \"materials\", \"droppedInfluences\", \"trimmedVertices\"}}");

  auto [xinfo, xo] = DefineVerb(noun, "xinfo",
                                "Show what a DirectX .X file (or a .gltf or .glb file) holds as an import reads it: "
                                "format, frames with their matrices, meshes, skin bones and animation sets",
                                "myrel model xinfo wolf.x --json", XInfo);
  // Takes a scene file on its own, so the archive and entry options shared by the other verbs are
  // not added.
  xinfo.add_option("XFILE", xo.file, "The .X, .gltf or .glb file (not changed)")->required();
  xinfo.add_flag("--json", xo.json,
                 "Print {\"file\", \"version\", \"encoding\", \"floatBits\", \"frames\": [{\"name\", \"parent\", "
                 "\"depth\", \"matrix\", \"mesh\": {\"name\", \"vertices\", \"faces\", \"materials\": [{\"texture\"}], "
                 "\"skinBones\": [{\"name\", \"influences\"}]} or null}], \"animationSets\": [{\"name\", "
                 "\"ticksPerSecond\", \"seconds\", \"animations\": [{\"frame\", \"scaleKeys\", \"rotationKeys\", "
                 "\"translationKeys\"}]}]}");

  auto [recompile, ro] =
      DefineVerb(noun, "recompile", "Read every LOD of a model, compile it back unchanged and write the archive to OUT",
                 "myrel model recompile graphics.big --symbol MESH_WOLF -o graphics-recompiled.big", Recompile);
  AddArchiveAndEntry(recompile, ro.file, ro.entry);
  DefineOutput(recompile, ro.output, "The archive to write (never FILE itself)");
  recompile.add_flag("--json", ro.json,
                     "Print {\"output\", \"changed\": [{\"bank\", \"bankIndex\", \"id\", \"symbol\", \"action\", "
                     "\"length\", \"was\"}], \"banks\", \"entries\"}: the archive written, the model compiled back "
                     "(its length now and before) and the archive's counts");
}

// Constructing this object during static initialisation registers the noun, so no other code has
// to name it. DefineModel is passed as a function, to be called with the noun's CLI object.
const RegisterNoun kModel({"model", "Inspect, decode and edit compiled models (LODs, materials, sub-meshes)", 50,
                           DefineModel});

}  // namespace

}  // namespace Myrel::Cli
