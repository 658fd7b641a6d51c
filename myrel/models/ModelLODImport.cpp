// The .X import of ModelLOD: loading the file through AllocateHierarchy, then turning its frames
// into bones, helpers, sub-meshes and materials.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "myrel/common/Error.h"
#include "myrel/common/NameCRC.h"
#include "myrel/graphics/gfx/XFileReader.h"
#include "myrel/models/AllocateHierarchy.h"
#include "myrel/models/ModelLOD.h"
#include "myrel/models/PackedXYZ.h"
#include "myrel/models/XFileSafeString.h"
#include "myrel/models/s11e4.h"

namespace Myrel::ContentManagement {

namespace {

using gfx::Frame;
using gfx::Matrix;

// The order is a priority: ImportXFile tries these names in turn over the whole tree and stops at
// the first that is found. A file holding both "Movement_dummy" and "Movement" is rooted at
// "Movement_dummy", wherever the two frames stand.
constexpr const char* kRootBoneNames[] = {"Movement_dummy", "Movement", "Bow_bone_main", "root_bone", "Main_Root_Bone"};
constexpr std::string_view kOffsetFrame = "BONE_OFFSET_MATRIX";
constexpr std::string_view kHelperPoint = "HPNT_";
// Must stay as long as kHelperPoint: ImportHelpers cuts the length of that prefix from both kinds
// of name, so "HDMY_grip" becomes "grip".
constexpr std::string_view kHelperDummy = "HDMY_";
constexpr const char* kExceptionCaption = "Exception during X-File parsing.";
// 3p must fit a byte.
constexpr size_t kMaxPaletteBones = 86;

// The five fixed values every imported sub-mesh carries, without and with skin.
constexpr float kPlainOpaqueFloats[5] = {1.9544531106948853f, -73.63134002685547f, 496.8415832519531f, 1592.5869140625f,
                                         0.0007336852722801268f};
constexpr float kSkinnedOpaqueFloats[5] = {0.014189702458679676f, 6.484094619750977f, 140.2656707763672f,
                                           33.878929138183594f, 0.016182739287614822f};

// One reporter serves all levels. It is empty until SetXFileErrorReporter fills it, and
// ImportXFile takes an empty one as the sign to raise instead.
XFileErrorReporter& Reporter() {
  static XFileErrorReporter reporter;
  return reporter;
}

bool IsHelperName(std::string_view name) { return name.starts_with(kHelperPoint) || name.starts_with(kHelperDummy); }

uint32_t CRCOf(const std::string& name) {
  return NameCRCOfBytes({reinterpret_cast<const uint8_t*>(name.data()), name.size()});
}

// The index of the bone named like the frame, negative when there is none. The name is converted
// from its .X form before hashing because AddBone was given converted names; hashing the raw name
// could miss the bone.
int32_t BoneOfFrame(const CompiledModel& model, const Frame& frame) {
  return model.FindBone(CRCOf(StringFromXFileString(frame.Name)));
}

// The offset matrix a bone frame carries in its first child named BONE_OFFSET_MATRIX.
const Frame* OffsetFrameOf(const Frame& frame) {
  for (const Frame* c = frame.pFrameFirstChild.get(); c != nullptr; c = c->pFrameSibling.get()) {
    if (c->Name == kOffsetFrame) return c;
  }
  return nullptr;
}

// The model keeps the offset matrix in two places, and writing both here keeps them equal. `bone`
// must be a valid index: a -1 from a failed lookup would turn into a huge one in the cast, so
// callers test for it first.
void SetOffsetMatrix(CompiledModel& model, int32_t bone, const Matrix& m) {
  model.boneSubChunk1[static_cast<size_t>(bone)].SetMatrix(m);
  model.boneSubChunk3[static_cast<size_t>(bone)].SetMatrix(m);
}

// Copies bytewise, so `offset` need not be aligned for T. Nothing is checked against the size of
// `bytes`; the caller sizes the buffer beforehand.
template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// A weight as its byte: w x 255 to the nearest integer, halves to the even neighbour. Weights
// outside 0 ... 1 are taken at the nearer end, so that no weight wraps around.
uint8_t WeightByte(float w) {
  // Written as a negated comparison so that NaN also gives 0.
  if (!(w > 0)) return 0;
  if (w >= 1) return 255;
  return static_cast<uint8_t>(std::nearbyint(w * 255.0f));
}

struct Influence {
  uint32_t bone;
  float weight;
};

// The bone slots of every vertex: at most four influences each, the four largest when there are
// more (renormalised to their old sum), in skin-bone order.
struct VertexSlots {
  uint32_t bone[4] = {};
  uint8_t weight[4] = {};
};

// Gathers the influences by vertex, bone after bone, then packs them into slots. `maxInfluences`
// is only ever raised, to the largest number of slots one vertex fills, so the caller must start
// it at 0. Bones must already be in `model`, since the skin refers to them by name.
std::vector<VertexSlots> SlotsOf(const CompiledModel& model, const gfx::SkinInfo& skin, uint32_t vertices,
                                 ModelLOD::ImportReport& report, uint32_t& maxInfluences) {
  std::vector<std::vector<Influence>> influences(vertices);
  for (uint32_t j = 0; j < skin.GetNumBones(); ++j) {
    const int32_t b = model.FindBone(CRCOf(StringFromXFileString(skin.GetBoneName(j))));
    const auto& vs = skin.BoneVertices(j);
    const auto& ws = skin.BoneWeights(j);
    if (b < 0) {
      // Counts influences, not bones: an unmatched bone that moves 12 vertices adds 12.
      report.droppedInfluences += static_cast<uint32_t>(vs.size());
      continue;
    }
    for (size_t i = 0; i < vs.size(); ++i) {
      // An influence on a vertex the mesh does not have is passed over without entering the
      // report.
      if (vs[i] < vertices) influences[vs[i]].push_back({static_cast<uint32_t>(b), ws[i]});
    }
  }
  std::vector<VertexSlots> slots(vertices);
  for (uint32_t v = 0; v < vertices; ++v) {
    std::vector<Influence>& list = influences[v];
    if (list.size() > 4) {
      ++report.trimmedVertices;
      float before = 0, after = 0;
      for (const Influence& i : list) before += i.weight;
      std::vector<Influence> largest = list;
      std::stable_sort(largest.begin(), largest.end(),
                       [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
      const float cut = largest[3].weight;
      std::vector<Influence> kept;
      for (const Influence& i : list) {
        if (kept.size() < 4 && i.weight >= cut) kept.push_back(i);
      }
      for (const Influence& i : kept) after += i.weight;
      // Guards the division when the kept weights sum to zero. Otherwise, weights 0.4, 0.3, 0.15,
      // 0.1 and 0.05 have a sum of 1 before and 0.95 after the cut, so 0.4 grows to about 0.421.
      if (after > 0) {
        for (Influence& i : kept) i.weight *= before / after;
      }
      list = std::move(kept);
    }
    uint32_t used = 0;
    for (const Influence& i : list) {
      const uint8_t w = WeightByte(i.weight);
      // A weight that rounds to 0, such as 0.001 (0.255 as a byte value), takes no slot. Used
      // slots therefore stand first without gaps, and a zero weight later marks a slot as empty.
      if (w == 0) continue;
      slots[v].bone[used] = i.bone;
      slots[v].weight[used] = w;
      ++used;
      maxInfluences = std::max(maxInfluences, used);
    }
  }
  return slots;
}

}  // namespace

void ModelLOD::SetXFileErrorReporter(XFileErrorReporter reporter) { Reporter() = std::move(reporter); }

// Adds the descendants of `frame` depth first, each bone before its own children, so a parent is
// present when its children look it up. `frame` itself must already be a bone. Helper and offset
// frames are skipped together with everything below them; any other frame becomes a bone, even one
// that carries a mesh.
void ModelLOD::ImportBones(CompiledModel& model, const Frame& frame) {
  for (const Frame* c = frame.pFrameFirstChild.get(); c != nullptr; c = c->pFrameSibling.get()) {
    if (IsHelperName(c->Name) || c->Name == kOffsetFrame) continue;
    const int32_t b = model.AddBone(StringFromXFileString(c->Name));
    model.boneSubChunk2[static_cast<size_t>(b)].SetMatrix(c->TransformationMatrix);
    // Without such a child the matrix stays as AddBone left it, until a mesh whose skin names this
    // bone supplies one.
    if (const Frame* offset = OffsetFrameOf(*c)) SetOffsetMatrix(model, b, offset->TransformationMatrix);
    const int32_t parent = BoneOfFrame(model, frame);
    model.boneSubChunk1[static_cast<size_t>(b)].parentIndex = parent;
    if (parent != -1) ++model.boneSubChunk1[static_cast<size_t>(parent)].childCount;
    ImportBones(model, *c);
  }
}

// Walks the tree with the accumulated matrix, the frame's own on the left and its parents' on the
// right. Helpers are stored relative to the whole file, not to their bone: a frame moved by (0, 1,
// 0) with a helper at (0, 0, 2) gives (0, 1, 2). Bones must be imported first, or no parent is
// found.
void ModelLOD::ImportHelpers(CompiledModel& model, const Frame& frame, const Matrix& parentTransform) {
  const Matrix combined = gfx::MatrixMultiply(frame.TransformationMatrix, parentTransform);
  for (const Frame* c = frame.pFrameFirstChild.get(); c != nullptr; c = c->pFrameSibling.get()) {
    const bool point = c->Name.starts_with(kHelperPoint);
    if (point || c->Name.starts_with(kHelperDummy)) {
      const std::string name = StringFromXFileString(std::string_view(c->Name).substr(kHelperPoint.size()));
      // Only the direct parent frame counts. If it is no bone the helper gets -1, even when a
      // frame further up is one.
      const int32_t parent = BoneOfFrame(model, frame);
      const Matrix m = gfx::MatrixMultiply(c->TransformationMatrix, combined);
      if (point) {
        HPNT& h = model.AddHPNT(name);
        h.parentBone = parent;
        h.SetMatrix(m);
      } else {
        HDMY& h = model.AddHDMY(name);
        h.parentBone = parent;
        h.SetMatrix(m);
      }
    } else {
      ImportHelpers(model, *c, combined);
    }
  }
}

// Flattens the hierarchy: positions are multiplied by the matrices of their frame and its parents,
// so sub-meshes need no frame of their own to stand in the right place. Bones must be in `model`
// before the call, as skins find them by name.
void ModelLOD::ImportMeshesFromFrame(CompiledModel& model, const Frame* frame, const Matrix& parentTransform,
                                     ImportReport& report) {
  // Siblings in a loop, children by recursion: a frame chain may be long, a tree is not deep.
  for (; frame != nullptr; frame = frame->pFrameSibling.get()) {
    const Matrix m = gfx::MatrixMultiply(frame->TransformationMatrix, parentTransform);
    if (frame->pMeshContainer) {
      const gfx::MeshContainer& container = *frame->pMeshContainer;
      const gfx::Mesh& mesh = container.mesh;
      const uint32_t n = mesh.GetNumVertices(), f = mesh.GetNumFaces();
      if (n > gfx::XFileReader::kMaxVertices) {
        throw Error("the mesh of frame " + frame->Name + " has " + std::to_string(n) +
                    " vertices, more than the 65535 that 16-bit indices reach");
      }
      const gfx::SkinInfo* skin = container.skinInfo.get();
      uint32_t maxInfluences = 0;
      std::vector<VertexSlots> slots;
      if (skin != nullptr) {
        for (uint32_t j = 0; j < skin->GetNumBones(); ++j) {
          const int32_t b = model.FindBone(CRCOf(StringFromXFileString(skin->GetBoneName(j))));
          // Replaces the matrix taken from an offset frame. When several meshes name the same
          // bone, the last one visited decides.
          if (b >= 0) SetOffsetMatrix(model, b, skin->GetBoneOffsetMatrix(j));
        }
        slots = SlotsOf(model, *skin, n, report, maxInfluences);
      }
      SUBM s;
      // The plain layout is position at 0, normal at 12 and texture coordinates at 16. The skinned
      // one puts four bone references at 12 and four weights at 16 in between, which moves the
      // normal to 20 and the coordinates to 24.
      const uint32_t stride = skin != nullptr ? 28 : 20;
      const uint32_t normalAt = skin != nullptr ? 20 : 12, texAt = skin != nullptr ? 24 : 16;
      s.vertexData.assign(size_t{n} * stride, 0);
      for (uint32_t v = 0; v < n; ++v) {
        const gfx::MeshVertex& in = mesh.Vertices()[v];
        const gfx::Vector4 p = gfx::Vec4Transform({in.position.x, in.position.y, in.position.z, 1}, m);
        const size_t at = size_t{v} * stride;
        Put(s.vertexData, at, p.x);
        Put(s.vertexData, at + 4, p.y);
        Put(s.vertexData, at + 8, p.z);
        PackedXYZ normal;
        normal.SetX(in.normal.x);
        normal.SetY(in.normal.y);
        normal.SetZ(in.normal.z);
        Put(s.vertexData, at + normalAt, normal.Bits());
        Put(s.vertexData, at + texAt, s11e4(in.u).Bits());
        Put(s.vertexData, at + texAt + 2, s11e4(in.v).Bits());
      }
      s.indices.resize(size_t{f} * 3);
      for (uint32_t t = 0; t < f; ++t) {
        // Reverses the corners of each triangle, so 4, 5, 6 is stored as 6, 5, 4 and its winding
        // turns round.
        for (int k = 0; k < 3; ++k) s.indices[3 * t + k] = mesh.Indices()[3 * t + (2 - k)];
      }
      s.vertexCount = n;
      s.faceCount = f;
      s.indexCount = 3 * f;
      s.vertexStride = stride;
      s.vertexFormat = 20;
      for (float& x : s.positionScale) x = 1;
      std::memcpy(s.opaqueFloats.data(), skin != nullptr ? kSkinnedOpaqueFloats : kPlainOpaqueFloats, 20);
      // One group covers all faces. Which of the two group lists is filled also tells ImportXFile
      // whether the sub-mesh has bone data.
      if (skin == nullptr) {
        SUBM_SUB_CHUNK_1 group;
        group.primitiveCount = f;
        s.plainGroups.push_back(group);
        s.opaqueC = 1;
      } else {
        SUBM_SUB_CHUNK_2 group;
        group.primitiveCount = f;
        group.maxInfluences = static_cast<uint16_t>(maxInfluences);
        group.opaqueF = 1;
        for (uint32_t v = 0; v < n; ++v) {
          const size_t at = size_t{v} * stride + 12;
          for (int k = 0; k < 4; ++k) {
            uint8_t ref = 0;
            // An empty slot keeps reference 0 and adds nothing to the palette, so bone 0 does not
            // enter it merely because unused slots hold 0.
            if (slots[v].weight[k] != 0) {
              const uint32_t b = slots[v].bone[k];
              if (b > 255) throw Error("bone " + std::to_string(b) + " does not fit a sub-mesh's bone palette");
              // The palette lists bones in order of first use. If a mesh meets bone 1 and then
              // bone 2, the palette is {1, 2} and the references are 0 and 3.
              auto found = std::find(group.palette.begin(), group.palette.end(), static_cast<uint8_t>(b));
              if (found == group.palette.end()) {
                // The 86th bone sits at position 85 and is referred to as 255; one more would need
                // 258.
                if (group.palette.size() == kMaxPaletteBones) {
                  throw Error("the mesh of frame " + frame->Name +
                              " uses more than 86 bones, more than a sub-mesh's palette holds");
                }
                group.palette.push_back(static_cast<uint8_t>(b));
                // push_back may move the palette's storage, which leaves the earlier iterator
                // invalid, so it is taken again.
                found = group.palette.end() - 1;
              }
              ref = static_cast<uint8_t>(3 * (found - group.palette.begin()));
            }
            s.vertexData[at + k] = ref;
            s.vertexData[at + 4 + k] = slots[v].weight[k];
          }
        }
        s.skinnedGroups.push_back(std::move(group));
        s.opaqueD = 1;
      }
      // The count before adding serves as the ID, giving 0, 1, 2 and so on. This is unique only
      // because the model being filled started without materials; with a taken ID, AddMaterial
      // would return nothing to dereference.
      s.MaterialID = model.MaterialCount();
      model.AddMaterial(s.MaterialID)->name = frame->Name;
      model.AddSubMesh() = std::move(s);
    }
    ImportMeshesFromFrame(model, frame->pFrameFirstChild.get(), m, report);
  }
}

// Runs in a fixed order: load, bones, meshes, helpers, check, replace. Meshes and helpers look
// bones up by name, so bones come first, and errors raised up to the check leave the level
// untouched.
std::optional<ModelLOD::ImportReport> ModelLOD::ImportXFile(const std::string& filename) {
  AllocateHierarchy allocator;
  gfx::XFileReader::Hierarchy loaded;
  try {
    loaded = gfx::XFileReader::LoadMeshHierarchyFromFile(filename, allocator);
  } catch (const std::exception& e) {
    // Only loading errors take this path; those raised while converting the content go straight to
    // the caller, reporter or not.
    if (!Reporter()) throw Error(std::string(kExceptionCaption) + " " + e.what());
    Reporter()(kExceptionCaption, e.what());
    return std::nullopt;
  }
  const Frame& top = *loaded.root;
  // The new content is built beside the level and replaces its parts only once it is complete.
  CompiledModel built;
  // If no name matches, the import goes on without bones: helpers get parent -1 and all skin
  // influences count as dropped.
  for (const char* name : kRootBoneNames) {
    const Frame* root = gfx::FrameFind(&top, name);
    if (root == nullptr) continue;
    built.AddBone(StringFromXFileString(top.Name));
    built.boneSubChunk2[0].SetMatrix(top.TransformationMatrix);
    built.boneSubChunk1[0].parentIndex = -1;
    SetOffsetMatrix(built, 0, gfx::MatrixIdentity());
    built.AddBone(StringFromXFileString(root->Name));
    built.boneSubChunk2[1].SetMatrix(root->TransformationMatrix);
    built.boneSubChunk1[1].parentIndex = 0;
    ++built.boneSubChunk1[0].childCount;
    if (const Frame* offset = OffsetFrameOf(*root)) SetOffsetMatrix(built, 1, offset->TransformationMatrix);
    ImportBones(built, *root);
    break;
  }
  ImportReport report;
  const Matrix identity = gfx::MatrixIdentity();
  ImportMeshesFromFrame(built, &top, identity, report);
  ImportHelpers(built, top, identity);

  CompiledModel& model = *m_CompiledModel;
  // Building the display tree of a skinned model fails on a sub-mesh without bone data; that is
  // found out before anything is replaced.
  for (uint32_t i = 0; model.isSkinned != 0 && i < built.SubMeshCount(); ++i) {
    if (built.SubMesh(i).skinnedGroups.empty()) throw Error("Sorry, just had an aneurysm: Unknown vertex format.");
  }
  // The lists are emptied and refilled inside the existing model rather than swapping in the new
  // one, which keeps its name, header fields and bounds.
  model.ClearMaterials();
  model.ClearSubMeshes();
  model.ClearHelpers();
  model.ClearBones();
  // The list was just cleared and the new IDs are distinct, so AddMaterial has a material to
  // return each time.
  for (const MTRL& m : built.Materials()) *model.AddMaterial(m.ID) = m;
  for (uint32_t i = 0; i < built.SubMeshCount(); ++i) model.AddSubMesh() = std::move(built.SubMesh(i));
  // Helpers and bones keep their names in lists separate from their data, so the lists must be
  // moved together to stay matched by index.
  model.helperPoints = std::move(built.helperPoints);
  model.helperDummies = std::move(built.helperDummies);
  model.helperPointNames = std::move(built.helperPointNames);
  model.helperDummyNames = std::move(built.helperDummyNames);
  model.boneNames = std::move(built.boneNames);
  model.boneSubChunk1 = std::move(built.boneSubChunk1);
  model.boneSubChunk2 = std::move(built.boneSubChunk2);
  model.boneSubChunk3 = std::move(built.boneSubChunk3);
  // The old tree still describes the replaced content and would not follow the change by itself.
  m_SceneRoot.reset();
  CreateFrameFromCompiled();
  return report;
}

}  // namespace Myrel::ContentManagement
