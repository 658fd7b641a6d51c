/*
 * Turns a frame tree with its meshes, materials, skins and animations into glTF 2, as one .glb or
 * as a .gltf with its buffer and images beside it. A Builder numbers the frames first, then writes
 * nodes in that order; meshes, skins and images are added as the nodes that use them are reached,
 * and animations follow. Binary data goes through views and accessors into one shared buffer, and
 * the JSON refers to it by index. Frames, bones and animations are tied together by frame name.
 * The finished asset is then packed by Glb or written out file by file.
 */
#include "myrel/graphics/gfx/GltfWriter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <span>

#include "myrel/common/AtomicFileWriter.h"
#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/GltfConvention.h"

namespace Myrel::ContentManagement::gfx {

namespace {

using Json = nlohmann::json;
using Images = GltfWriter::Images;

// Component types and buffer view targets are numbers fixed by the glTF format.
constexpr int kFloat = 5126, kUnsignedShort = 5123;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

// A float as JSON: the shortest decimal that reads back to the same 32-bit value.
Json Number(float value) {
  // JSON has no way to write NaN or infinity.
  if (!std::isfinite(value)) value = 0;
  char text[32];
  // Nine significant digits are enough for every 32-bit float, so this text stands if no shorter
  // one below reads back equal.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  // 0.1f already matches at 6 digits as "0.1"; 1/3 fails at 6 and 7 and matches at 8 as
  // "0.33333334".
  for (int precision = 6; precision < 9; ++precision) {
    char shorter[32];
    std::snprintf(shorter, sizeof shorter, "%.*g", precision, static_cast<double>(value));
    if (std::strtof(shorter, nullptr) == value) {
      std::memcpy(text, shorter, sizeof text);
      break;
    }
  }
  // Parsing the text keeps the short form in the output. Handing over the float would widen it to
  // double and print 0.1f as 0.10000000149011612.
  return Json::parse(text);
}

Json Numbers(std::initializer_list<float> values) {
  Json array = Json::array();
  for (float v : values) array.push_back(Number(v));
  return array;
}

Vector3 UnitNormal(const Vector3& n) {
  const float length = Vec3Length(n);
  // A normal of no direction gets one, since glTF requires unit normals.
  if (!(length > 0) || !std::isfinite(length)) return {0, 1, 0};
  return {n.x / length, n.y / length, n.z / length};
}

Quaternion UnitQuaternion(const Quaternion& q) {
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // A quaternion without a usable length is replaced by the default one instead of being divided
  // by zero.
  if (!(length > 0) || !std::isfinite(length)) return {};
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// Letters, digits, "-", "_" and "." are kept, anything else becomes "_", so a name read from a
// file can never leave the folder or need escaping in a URI.
std::string PlainFileName(const std::string& name) {
  std::string plain;
  for (char c : name) {
    const bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    plain += keep ? c : '_';
  }
  // An empty name becomes "_" and ".." becomes "_..", so the result is never empty and never
  // starts with a dot.
  if (plain.empty() || plain[0] == '.') plain.insert(plain.begin(), '_');
  return plain;
}

// Percent-encodes byte by byte: "my arm.bin" becomes "my%20arm.bin". The buffer's name needs this
// because it comes from the path the caller chose; image names have been through PlainFileName and
// pass unchanged.
std::string UriOf(const std::string& fileName) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri;
  // The byte must be unsigned, or the shift below would give a negative index for values above
  // 127.
  for (unsigned char c : fileName) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// Good for one Build: the lists grow as it runs and the buffer is moved out at the end. It keeps a
// reference to the images and pointers to the frames, so both must outlive it.
class Builder {
 public:
  Builder(const Images& images, bool binary) : m_Images(images), m_Binary(binary) {}

  GltfWriter::Asset Build(const Frame& root, const AnimationController* controller, const std::string& bufferName) {
    // The root's siblings become roots of the scene too.
    for (const Frame* f = &root; f != nullptr; f = f->pFrameSibling.get()) m_Roots.push_back(Collect(*f));
    // Has to come before the nodes are written, since NodeOf chooses between a matrix and separate
    // parts by what this finds.
    if (controller != nullptr) FindAnimatedNodes(*controller);
    // Runs in the order of m_Frames, so a frame's index there is also its node's index in the
    // document. Children, joints and animation targets rely on that.
    for (size_t i = 0; i < m_Frames.size(); ++i) m_Nodes.push_back(NodeOf(i));
    if (controller != nullptr) {
      for (uint32_t s = 0; s < controller->GetNumAnimationSets(); ++s) {
        AddAnimation(controller->GetAnimationSet(s));
      }
    }
    m_Doc["asset"] = {{"version", "2.0"}, {"generator", "Myrel"}};
    m_Doc["scene"] = 0;
    m_Doc["scenes"] = Json::array({Json{{"nodes", m_Roots}}});
    m_Doc["nodes"] = m_Nodes;
    for (const char* key : {"meshes", "materials", "textures", "images", "skins", "animations"}) {
      // glTF allows no empty arrays, so a list that got no entry is left out. Looking up a missing
      // key gives a null value, which counts as empty.
      if (!m_Lists[key].empty()) m_Doc[key] = m_Lists[key];
    }
    GltfWriter::Asset asset;
    if (!m_Buffer.empty()) {
      m_Doc["accessors"] = m_Accessors;
      m_Doc["bufferViews"] = m_Views;
      Json buffer{{"byteLength", m_Buffer.size()}};
      // A buffer without a URI means the binary chunk of the .glb.
      if (!m_Binary) {
        buffer["uri"] = UriOf(bufferName);
        // Copied rather than moved, because the asset's own buffer takes the original below.
        asset.files.emplace_back(bufferName, m_Buffer);
      }
      m_Doc["buffers"] = Json::array({buffer});
    }
    for (auto& file : m_ImageFiles) asset.files.push_back(std::move(file));
    // Names are meant to be UTF-8; bytes that are not become U+FFFD rather than break the JSON.
    asset.json = m_Doc.dump(-1, ' ', false, Json::error_handler_t::replace);
    asset.buffer = std::move(m_Buffer);
    return asset;
  }

 private:
  // Frames in pre-order; returns the index of `frame`, whose children are collected too.
  size_t Collect(const Frame& frame) {
    // Taken before the children are collected, so a parent comes before its descendants. A root
    // with children a and c, where a has a child b, gives root 0, a 1, b 2, c 3, and the root's
    // children are 1 and 3.
    const size_t index = m_Frames.size();
    m_Frames.push_back(&frame);
    m_Children.emplace_back();
    for (const Frame* c = frame.pFrameFirstChild.get(); c != nullptr; c = c->pFrameSibling.get()) {
      // Kept in a local on purpose: the recursion grows m_Children and may move it, so
      // m_Children[index] must be looked up after the call has returned.
      const size_t child = Collect(*c);
      m_Children[index].push_back(child);
    }
    return index;
  }

  // The first frame in pre-order wins when several share a name. No match is an ordinary result,
  // and the callers then skip the bone or the animation.
  std::optional<size_t> NodeNamed(const std::string& name) const {
    for (size_t i = 0; i < m_Frames.size(); ++i) {
      if (m_Frames[i]->Name == name) return i;
    }
    return std::nullopt;
  }

  void FindAnimatedNodes(const AnimationController& controller) {
    for (uint32_t s = 0; s < controller.GetNumAnimationSets(); ++s) {
      const KeyframedAnimationSet& set = controller.GetAnimationSet(s);
      for (uint32_t a = 0; a < set.GetNumAnimations(); ++a) {
        if (const auto node = NodeNamed(set.GetAnimation(a).name)) m_Animated.insert(*node);
      }
    }
  }

  // Besides returning the node, this adds the frame's mesh, skin and materials to the document's
  // lists and their data to the buffer.
  Json NodeOf(size_t index) {
    const Frame& frame = *m_Frames[index];
    Json node = Json::object();
    node["name"] = frame.Name;
    if (!m_Children[index].empty()) node["children"] = m_Children[index];
    if (m_Animated.count(index) != 0) {
      // Moved by an animation: glTF wants the parts. The pose written is the one the frame holds.
      Vector3 scale{1, 1, 1}, translation;
      Quaternion rotation;
      // A matrix that cannot be taken apart is written with unit scale and the default rotation.
      if (!MatrixDecompose(&scale, &rotation, &translation, frame.TransformationMatrix)) {
        scale = {1, 1, 1};
        rotation = {};
      }
      const Vector3 t = GltfMirror(translation);
      // Made unit length after mirroring, since glTF requires unit quaternions.
      const Quaternion r = UnitQuaternion(GltfMirror(rotation));
      node["translation"] = Numbers({t.x, t.y, t.z});
      node["rotation"] = Numbers({r.x, r.y, r.z, r.w});
      node["scale"] = Numbers({scale.x, scale.y, scale.z});
    } else if (!(frame.TransformationMatrix == MatrixIdentity())) {
      Json values = Json::array();
      for (float v : GltfMatrixFrom(frame.TransformationMatrix)) values.push_back(Number(v));
      node["matrix"] = values;
    }
    // glTF has no mesh without triangles: a container without faces is left out.
    if (frame.pMeshContainer && frame.pMeshContainer->mesh.GetNumFaces() > 0) {
      const MeshContainer& container = *frame.pMeshContainer;
      std::optional<size_t> skin;
      std::vector<std::array<uint16_t, 4>> joints;
      std::vector<std::array<float, 4>> weights;
      // Must run before AddMesh, which writes the joints and weights filled in here. Without a
      // skin both stay empty and the mesh gets no joint attributes.
      if (container.skinInfo) skin = AddSkin(*container.skinInfo, joints, weights);
      node["mesh"] = AddMesh(frame, container, joints, weights);
      if (skin) node["skin"] = *skin;
    }
    return node;
  }

  // ---- buffer ----

  size_t AddView(std::span<const uint8_t> bytes, std::optional<int> target) {
    while (m_Buffer.size() % 4 != 0) m_Buffer.push_back(0);
    // The offset is taken after the padding, so views start at multiples of 4, while the length
    // counts the data alone. After a 6 byte view at 0 the next one starts at 8.
    Json view{{"buffer", 0}, {"byteOffset", m_Buffer.size()}, {"byteLength", bytes.size()}};
    if (target) view["target"] = *target;
    m_Buffer.insert(m_Buffer.end(), bytes.begin(), bytes.end());
    m_Views.push_back(view);
    return m_Views.size() - 1;
  }

  // `count` is the number of elements, not of values: 4 positions are 12 floats and a count of 4.
  // A null min or max is left out of the accessor.
  template <class T>
  size_t AddAccessor(const std::vector<T>& values, int componentType, const char* type, std::optional<int> target,
                     size_t count, Json min = nullptr, Json max = nullptr) {
    // The values are copied as they lie in memory, so this relies on a little-endian host, the
    // byte order glTF uses.
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(T));
    Json accessor{
        {"bufferView", AddView(bytes, target)}, {"componentType", componentType}, {"count", count}, {"type", type}};
    if (!min.is_null()) accessor["min"] = min;
    if (!max.is_null()) accessor["max"] = max;
    m_Accessors.push_back(accessor);
    return m_Accessors.size() - 1;
  }

  // Takes values laid end to end, `width` to an element. Bounds are asked for with positions and
  // key times, where glTF requires them.
  size_t AddFloats(const std::vector<float>& values, const char* type, size_t width, std::optional<int> target,
                   bool bounds) {
    const size_t count = values.size() / width;
    Json min = nullptr, max = nullptr;
    // Without elements the limits would stay infinite, so no bounds are written then.
    if (bounds && count > 0) {
      min = Json::array();
      max = Json::array();
      for (size_t c = 0; c < width; ++c) {
        // Starts from the wrong ends, +infinity and -infinity, so the first value sets both.
        float lo = std::numeric_limits<float>::infinity(), hi = -lo;
        for (size_t i = 0; i < count; ++i) {
          // Component c of element i lies at i * width + c: the y of the third position is value
          // 7.
          lo = std::min(lo, values[i * width + c]);
          hi = std::max(hi, values[i * width + c]);
        }
        min.push_back(Number(lo));
        max.push_back(Number(hi));
      }
    }
    return AddAccessor(values, kFloat, type, target, count, min, max);
  }

  // ---- meshes ----

  size_t AddMesh(const Frame& frame, const MeshContainer& container, const std::vector<std::array<uint16_t, 4>>& joints,
                 const std::vector<std::array<float, 4>>& weights) {
    const auto& vertices = container.mesh.Vertices();
    std::vector<float> positions, normals, uvs;
    for (const MeshVertex& v : vertices) {
      const Vector3 p = GltfMirror(v.position);
      const Vector3 n = UnitNormal(GltfMirror(v.normal));
      positions.insert(positions.end(), {p.x, p.y, p.z});
      normals.insert(normals.end(), {n.x, n.y, n.z});
      uvs.insert(uvs.end(), {v.u, v.v});
    }
    // Built once and used by every primitive of the mesh, so the vertex data is stored once and
    // the primitives differ in their indices and material.
    Json attributes = Json::object();
    if (!vertices.empty()) {
      attributes["POSITION"] = AddFloats(positions, "VEC3", 3, kArrayBuffer, true);
      attributes["NORMAL"] = AddFloats(normals, "VEC3", 3, kArrayBuffer, false);
      attributes["TEXCOORD_0"] = AddFloats(uvs, "VEC2", 2, kArrayBuffer, false);
      if (!joints.empty()) {
        std::vector<uint16_t> flatJoints;
        std::vector<float> flatWeights;
        // `joints` and `weights` have an entry for each vertex the skin counts, so the skin must
        // cover as many vertices as the mesh has.
        for (size_t i = 0; i < vertices.size(); ++i) {
          flatJoints.insert(flatJoints.end(), joints[i].begin(), joints[i].end());
          flatWeights.insert(flatWeights.end(), weights[i].begin(), weights[i].end());
        }
        attributes["JOINTS_0"] = AddAccessor(flatJoints, kUnsignedShort, "VEC4", kArrayBuffer, vertices.size());
        attributes["WEIGHTS_0"] = AddFloats(flatWeights, "VEC4", 4, kArrayBuffer, false);
      }
    }
    // The faces of each material, winding reversed (see GltfConvention.h).
    const auto& indices = container.mesh.Indices();
    // Whole division: one or two indices left over at the end are ignored.
    const size_t faces = indices.size() / 3;
    // The map keeps primitives in rising order of material index, so faces of different materials
    // may leave their original order.
    std::map<uint32_t, std::vector<uint16_t>> byMaterial;
    for (size_t f = 0; f < faces; ++f) {
      // Faces beyond the end of materialIndices count as material 0.
      const uint32_t material = f < container.materialIndices.size() ? container.materialIndices[f] : 0;
      // Swapping the last two corners turns the face: 0, 2, 1 becomes 0, 1, 2.
      byMaterial[material].insert(byMaterial[material].end(), {indices[3 * f], indices[3 * f + 2], indices[3 * f + 1]});
    }
    Json primitives = Json::array();
    for (const auto& [material, list] : byMaterial) {
      Json primitive{{"attributes", attributes}, {"mode", 4}};
      if (!list.empty())
        primitive["indices"] = AddAccessor(list, kUnsignedShort, "SCALAR", kElementArrayBuffer, list.size());
      // An index past the container's materials leaves the primitive without one, and glTF's
      // default material applies.
      if (material < container.materials.size()) {
        primitive["material"] = AddMaterial(frame.Name, container.materials[material]);
      }
      primitives.push_back(primitive);
    }
    Json mesh{{"primitives", primitives}};
    mesh["name"] = container.Name.empty() ? frame.Name : container.Name;
    // The list starts as null and becomes an array with the first push_back.
    m_Lists["meshes"].push_back(mesh);
    return m_Lists["meshes"].size() - 1;
  }

  // Adds a new entry on each call, even for equal materials; textures are shared through
  // TextureOf.
  size_t AddMaterial(const std::string& name, const MeshMaterial& m) {
    // glTF colour factors lie between 0 and 1, so larger values are cut to 1, and NaN or infinity
    // becomes 0.
    const auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    // Both are written out because glTF takes a missing metallicFactor as 1, fully metallic.
    Json pbr{{"metallicFactor", 0}, {"roughnessFactor", 1}};
    const std::array<float, 4> base{unit(m.diffuse.x), unit(m.diffuse.y), unit(m.diffuse.z), unit(m.diffuse.w)};
    // White is glTF's default and is left out, like black for the emissive factor below.
    if (base != std::array<float, 4>{1, 1, 1, 1})
      pbr["baseColorFactor"] = Numbers({base[0], base[1], base[2], base[3]});
    if (const auto texture = TextureOf(m.textureFilename)) pbr["baseColorTexture"] = {{"index", *texture}};
    Json material{{"name", name}, {"pbrMetallicRoughness", pbr}};
    const std::array<float, 3> emissive{unit(m.emissive.x), unit(m.emissive.y), unit(m.emissive.z)};
    if (emissive != std::array<float, 3>{0, 0, 0}) {
      material["emissiveFactor"] = Numbers({emissive[0], emissive[1], emissive[2]});
    }
    // Without this glTF treats the material as opaque and ignores alpha. The diffuse alpha alone
    // decides; the texture's is not looked at.
    if (base[3] < 1) material["alphaMode"] = "BLEND";
    m_Lists["materials"].push_back(material);
    return m_Lists["materials"].size() - 1;
  }

  // The texture of a texture file name that `images` holds (one image and texture per name).
  std::optional<size_t> TextureOf(const std::string& textureFilename) {
    // A material without a texture name, or with one the caller gave no image for, is written
    // without a texture.
    if (textureFilename.empty()) return std::nullopt;
    const auto image = m_Images.find(textureFilename);
    if (image == m_Images.end()) return std::nullopt;
    if (const auto known = m_Textures.find(textureFilename); known != m_Textures.end()) return known->second;
    // "textures/7.dds" gives "7": folder and extension are dropped, since the image goes out as
    // PNG.
    const std::string stem = std::filesystem::path(textureFilename).filename().stem().string();
    Json entry{{"name", stem}};
    if (m_Binary) {
      // The bytes are stored as they come and labelled PNG, here and in the file below, so the
      // caller has to hand in PNG data.
      entry["bufferView"] = AddView(image->second, std::nullopt);
      entry["mimeType"] = "image/png";
    } else {
      std::string file = PlainFileName(stem) + ".png";
      // Names from different folders can share a stem: after "a/7.dds" has taken "7.png",
      // "b/7.dds" gets "7-2.png".
      for (int n = 2; m_FileNames.count(file) != 0; ++n) file = PlainFileName(stem) + "-" + std::to_string(n) + ".png";
      m_FileNames.insert(file);
      entry["uri"] = UriOf(file);
      m_ImageFiles.emplace_back(file, image->second);
    }
    m_Lists["images"].push_back(entry);
    m_Lists["textures"].push_back(Json{{"source", m_Lists["images"].size() - 1}});
    const size_t texture = m_Lists["textures"].size() - 1;
    // Remembered under the full name given, so the next material with that name reuses the
    // texture.
    m_Textures[textureFilename] = texture;
    return texture;
  }

  // ---- skins ----

  // The skin of a mesh, and each vertex's four joints (indices into the skin's joints) and
  // weights.
  size_t AddSkin(const SkinInfo& skin, std::vector<std::array<uint16_t, 4>>& joints,
                 std::vector<std::array<float, 4>>& weights) {
    // Turns the skin's lists around, from vertices per bone to (weight, joint) pairs per vertex.
    std::vector<std::vector<std::pair<float, uint16_t>>> influences(skin.GetNumVertices());
    Json jointNodes = Json::array();
    std::vector<float> inverseBinds;
    for (uint32_t b = 0; b < skin.GetNumBones(); ++b) {
      const auto node = NodeNamed(skin.GetBoneName(b));
      // Joints are numbered by the bones kept, not by b: if the second of three bones names no
      // frame, the third becomes joint 1.
      if (!node) continue;
      const auto joint = static_cast<uint16_t>(jointNodes.size());
      jointNodes.push_back(*node);
      // One matrix of 16 floats for each joint, in the same order as jointNodes.
      for (float v : GltfMatrixFrom(skin.GetBoneOffsetMatrix(b))) inverseBinds.push_back(v);
      const auto& vertices = skin.BoneVertices(b);
      const auto& boneWeights = skin.BoneWeights(b);
      for (size_t i = 0; i < vertices.size(); ++i) {
        // Zero weights would take up one of the four places, and a vertex number past the skin's
        // count has no list to go to.
        if (vertices[i] < influences.size() && boneWeights[i] > 0)
          influences[vertices[i]].push_back({boneWeights[i], joint});
      }
    }
    joints.assign(influences.size(), {0, 0, 0, 0});
    weights.assign(influences.size(), {0, 0, 0, 0});
    for (size_t v = 0; v < influences.size(); ++v) {
      auto& list = influences[v];
      // The largest weights must come first for the cut to four below to drop the smallest. The
      // stable sort keeps equal weights in bone order.
      std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      if (list.size() > 4) list.resize(4);
      // Summed after the cut, so the kept weights add up to 1 again: 0.5, 0.2, 0.1, 0.1, 0.1 loses
      // the last, sums to 0.9 and starts with 0.556. A vertex without influences keeps its zeros,
      // and the division is not reached.
      float sum = 0;
      for (const auto& [w, j] : list) sum += w;
      for (size_t k = 0; k < list.size(); ++k) {
        joints[v][k] = list[k].second;
        weights[v][k] = list[k].first / sum;
      }
    }
    Json entry{{"joints", jointNodes}};
    if (!jointNodes.empty()) entry["inverseBindMatrices"] = AddFloats(inverseBinds, "MAT4", 16, std::nullopt, false);
    m_Lists["skins"].push_back(entry);
    return m_Lists["skins"].size() - 1;
  }

  // ---- animations ----

  void AddAnimation(const KeyframedAnimationSet& set) {
    Json samplers = Json::array(), channels = Json::array();
    // Set before the keys are converted, as AppendKeys divides by it. Each set may have its own
    // rate.
    m_TicksPerSecond = set.GetSourceTicksPerSecond();
    for (uint32_t a = 0; a < set.GetNumAnimations(); ++a) {
      const auto& animation = set.GetAnimation(a);
      const auto node = NodeNamed(animation.name);
      if (!node) continue;
      // Writes one sampler and the channel that points to it. A path without keys gets neither.
      const auto channel = [&](const char* path, const std::vector<float>& times, const std::vector<float>& values,
                               const char* type, size_t width) {
        if (times.empty()) return;
        const size_t input = AddFloats(times, "SCALAR", 1, std::nullopt, true);
        const size_t output = AddFloats(values, type, width, std::nullopt, false);
        samplers.push_back(Json{{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
        channels.push_back(Json{{"sampler", samplers.size() - 1}, {"target", {{"node", *node}, {"path", path}}}});
      };
      // Shared by the three paths below; AppendKeys clears both first, so each channel must be
      // written before the next keys are read.
      std::vector<float> times, values;
      AppendKeys(animation.rotationKeys, times, values, [](std::vector<float>& out, const Quaternion& q) {
        const Quaternion r = UnitQuaternion(GltfMirror(q));
        out.insert(out.end(), {r.x, r.y, r.z, r.w});
      });
      channel("rotation", times, values, "VEC4", 4);
      AppendKeys(animation.translationKeys, times, values, [](std::vector<float>& out, const Vector3& v) {
        const Vector3 t = GltfMirror(v);
        out.insert(out.end(), {t.x, t.y, t.z});
      });
      channel("translation", times, values, "VEC3", 3);
      // Scale goes out unmirrored, unlike rotation and translation.
      AppendKeys(animation.scaleKeys, times, values, [](std::vector<float>& out, const Vector3& v) {
        out.insert(out.end(), {v.x, v.y, v.z});
      });
      channel("scale", times, values, "VEC3", 3);
    }
    // A set that moves no frame of this tree is dropped, so animation numbers in the file can
    // differ from set numbers in the controller.
    if (channels.empty()) return;
    Json entry{{"name", set.GetName()}, {"samplers", samplers}, {"channels", channels}};
    m_Lists["animations"].push_back(entry);
  }

  template <class Key, class Append>
  void AppendKeys(const std::vector<Key>& keys, std::vector<float>& times, std::vector<float>& values, Append append) {
    times.clear();
    values.clear();
    for (const Key& key : keys) {
      // Ticks become seconds: tick 15 at 30 ticks per second is 0.5. Times before the start are
      // moved to 0, so keys at ticks -5 and 0 fall together and the later one is kept.
      const float time = static_cast<float>(std::max(0.0, static_cast<double>(key.Time) / m_TicksPerSecond));
      if (!times.empty() && !(time > times.back())) {
        // Key times must rise strictly: of keys at one time the last is kept.
        const size_t width = values.size() / times.size();
        // Width is the number of values to a key: two quaternion keys hold 8 values, so it is 4,
        // and the resize takes off exactly the last key.
        times.pop_back();
        values.resize(values.size() - width);
      }
      times.push_back(time);
      append(values, key.Value);
    }
  }

  const Images& m_Images;
  bool m_Binary;
  double m_TicksPerSecond = 30;
  std::vector<const Frame*> m_Frames;
  // Parallel to m_Frames: the child node indices of each frame.
  std::vector<std::vector<size_t>> m_Children;
  std::vector<size_t> m_Roots;
  std::set<size_t> m_Animated;
  Json m_Doc = Json::object();
  Json m_Nodes = Json::array(), m_Accessors = Json::array(), m_Views = Json::array();
  // Top-level arrays by their glTF name, such as "meshes"; an entry's position is the index the
  // rest of the document uses.
  std::map<std::string, Json> m_Lists;
  std::vector<uint8_t> m_Buffer;
  std::map<std::string, size_t> m_Textures;
  // Image file names already given out, so that two images do not overwrite each other.
  std::set<std::string> m_FileNames;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> m_ImageFiles;
};

// Writes the lowest byte first whatever the host's order: 0x12345678 becomes 78 56 34 12.
void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// If the write throws, Commit is not reached.
void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  AtomicFileWriter file(path);
  file.Write(bytes);
  file.Commit();
}

}  // namespace

// An empty buffer name selects the .glb form: no buffer URI, and images stored inside the buffer.
GltfWriter::Asset GltfWriter::Build(const Frame& root, const AnimationController* controller, const Images& images,
                                    const std::string& bufferName) {
  return Builder(images, bufferName.empty()).Build(root, controller, bufferName);
}

// Expects an asset built with an empty buffer name; otherwise its JSON would still point to a
// separate buffer file.
std::vector<uint8_t> GltfWriter::Glb(const Asset& asset) {
  // Chunks must be multiples of 4 bytes long. JSON is filled up with spaces, which a parser skips,
  // and the binary chunk with zeros.
  std::string json = asset.json;
  while (json.size() % 4 != 0) json += ' ';
  std::vector<uint8_t> bin = asset.buffer;
  while (bin.size() % 4 != 0) bin.push_back(0);
  std::vector<uint8_t> out;
  // 12 bytes of file header and 8 before each chunk: JSON of 24 and a buffer of 8 give 12 + 8 + 24
  // + 8 + 8 = 60. Counted in 64 bits so that the check below sees the true size before the lengths
  // are cast to 32.
  const uint64_t total = 12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size());
  if (total > std::numeric_limits<uint32_t>::max()) throw Error("glTF: the asset is too large for a .glb file");
  AppendU32(out, 0x46546C67);  // "glTF"
  AppendU32(out, 2);
  AppendU32(out, static_cast<uint32_t>(total));
  AppendU32(out, static_cast<uint32_t>(json.size()));
  AppendU32(out, 0x4E4F534A);  // "JSON"
  out.insert(out.end(), json.begin(), json.end());
  // The binary chunk is optional and is left out when there is no data.
  if (!bin.empty()) {
    AppendU32(out, static_cast<uint32_t>(bin.size()));
    AppendU32(out, 0x004E4942);  // "BIN\0"
    out.insert(out.end(), bin.begin(), bin.end());
  }
  return out;
}

// Ignores case, so "ARM.GLB" counts. With SaveMeshHierarchyToFile, any other extension gives a
// .gltf.
bool GltfWriter::IsGlb(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".glb";
}

// Returns the files written beside `path`, not `path` itself; for a .glb the list is empty.
std::vector<std::filesystem::path> GltfWriter::SaveMeshHierarchyToFile(const std::filesystem::path& path,
                                                                       const Frame& root,
                                                                       const AnimationController* controller,
                                                                       const Images& images) {
  std::vector<std::filesystem::path> written;
  if (IsGlb(path)) {
    WriteFile(path, Glb(Build(root, controller, images, std::string())));
    return written;
  }
  // "out/arm.gltf" names its buffer "arm.bin", relative to the .gltf as its URI needs it.
  const Asset asset = Build(root, controller, images, path.filename().stem().string() + ".bin");
  for (const auto& [name, bytes] : asset.files) {
    const std::filesystem::path file = path.parent_path() / name;
    WriteFile(file, bytes);
    written.push_back(file);
  }
  // Written last: if a buffer or image file fails, the exception leaves before a .gltf that refers
  // to it is written.
  WriteFile(path, std::span(reinterpret_cast<const uint8_t*>(asset.json.data()), asset.json.size()));
  return written;
}

}  // namespace Myrel::ContentManagement::gfx
