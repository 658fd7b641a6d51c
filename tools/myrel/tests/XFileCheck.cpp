// Checks a .X file that `myrel model export` wrote against what an independent reader (assimp)
// makes of it: run as
//   XFileCheck GRAPHICS.big SYMBOL ANIM_SYMBOL|- INFO.txt EXPORT.json
// where INFO.txt is what `assimp info FILE.x` printed and EXPORT.json what `assimp export FILE.x
// EXPORT.json -fassjson` wrote. The expectations come from the library: the frame tree of the
// model's LOD 0 (with the animation bound), its meshes, skins and animation set. Prints each
// difference and exits 1 when there is one.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "myrel/animation/Animation.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/graphics/gfx/XFileWriter.h"
#include "myrel/models/Model.h"

using namespace Myrel::ContentManagement;
using Json = nlohmann::json;

namespace {

// Differ and Same both raise this count, and main turns any value above zero into exit status 1.
// The checks carry on after a difference, so one run prints them together.
int g_Differences = 0;

void Differ(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  ++g_Differences;
}

// Two integers go through std::cmp_equal, so a size_t and a uint32_t, or a signed and an unsigned
// count, are compared by value with no conversion in between. Neither may be bool or a character
// type, which std::cmp_equal does not accept. Other pairs need a == between them, and both sides
// need a stream operator for the message.
template <class A, class B>
void Same(const A& ours, const B& theirs, const std::string& what) {
  if constexpr (std::is_integral_v<A> && std::is_integral_v<B>) {
    if (std::cmp_equal(ours, theirs)) return;
  } else {
    if (ours == theirs) return;
  }
  std::ostringstream text;
  text << what << ": we wrote " << ours << ", assimp read " << theirs;
  std::fprintf(stderr, "%s\n", text.str().c_str());
  ++g_Differences;
}

// Expected names pass through the writer's own Identifier, so they are compared in the form the
// writer gives them, not as the library stores them.
std::string Id(const std::string& name) { return gfx::XFileWriter::Identifier(name); }

// The loop walks the siblings and the recursion walks the children, so a frame comes first, then
// its whole subtree, then its next sibling: a root with children a (holding c) and b gives root,
// a, c, b. TheirFrames visits in the same order, which lets main compare the two lists directly.
// Meshes are gathered on the same walk, and CheckMeshes relies on that order to pair them by
// index.
void OurFrames(const gfx::Frame* frame, std::vector<std::string>& names,
               std::vector<const gfx::MeshContainer*>& meshes) {
  for (; frame != nullptr; frame = frame->pFrameSibling.get()) {
    names.push_back(Id(frame->Name));
    if (frame->pMeshContainer) meshes.push_back(frame->pMeshContainer.get());
    OurFrames(frame->pFrameFirstChild.get(), names, meshes);
  }
}

void TheirFrames(const Json& node, std::vector<std::string>& names) {
  names.push_back(node.at("name").get<std::string>());
  if (node.contains("children")) {
    for (const Json& child : node.at("children")) TheirFrames(child, names);
  }
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& n : names) text += (text.empty() ? "" : " ") + n;
  return text;
}

// "    0 (fur): [24 / 2 / 12 | triangle]" lines of `assimp info`.
struct InfoMesh {
  // InfoMeshes fills these by position from the three captured numbers, so their order must stay
  // that of the printed line.
  uint32_t vertices, bones, faces;
};

// Each match must start with a newline followed by spaces, an index and a name in parentheses that
// holds no closing parenthesis itself. The sample line above yields 24 vertices, 2 bones and 12
// faces. Lines of any other shape are passed over, so text without a mesh list gives an empty
// result, which CheckMeshes reports as a wrong count when the model has meshes.
std::vector<InfoMesh> InfoMeshes(const std::string& info) {
  std::vector<InfoMesh> meshes;
  const std::regex line(R"(\n +[0-9]+ \([^)]*\): \[([0-9]+) / ([0-9]+) / ([0-9]+) \|)");
  for (auto it = std::sregex_iterator(info.begin(), info.end(), line); it != std::sregex_iterator(); ++it) {
    meshes.push_back({static_cast<uint32_t>(std::stoul((*it)[1])), static_cast<uint32_t>(std::stoul((*it)[2])),
                      static_cast<uint32_t>(std::stoul((*it)[3]))});
  }
  return meshes;
}

// assimp gives every face corner a vertex of its own: a bone's weights are repeated per corner.
std::vector<float> CornerWeights(const gfx::MeshContainer& c, uint32_t bone) {
  const auto& vertices = c.skinInfo->BoneVertices(bone);
  const auto& weights = c.skinInfo->BoneWeights(bone);
  std::vector<float> out;
  // The loop runs over the index list and not over the bone's vertices, so a vertex shared by
  // three corners adds its weight three times. With bone vertices 4 and 7 weighted 0.25 and 0.75,
  // the indices 4, 7, 9, 4 give 0.25, 0.75, 0.25; vertex 9 adds nothing.
  for (uint16_t index : c.mesh.Indices()) {
    const auto at = std::find(vertices.begin(), vertices.end(), index);
    if (at != vertices.end()) out.push_back(weights[static_cast<size_t>(at - vertices.begin())]);
  }
  // Corner order need not match assimp's, so both sides are sorted and then compared smallest with
  // smallest.
  std::sort(out.begin(), out.end());
  return out;
}

using VertexKey = std::array<float, 8>;

// Only vertices that some index refers to are counted, and two count as one only when all eight
// floats are equal.
size_t DistinctVertices(const gfx::MeshContainer& c) {
  std::set<VertexKey> distinct;
  for (uint16_t i : c.mesh.Indices()) {
    const gfx::MeshVertex& v = c.mesh.Vertices().at(i);
    distinct.insert({v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z, v.u, v.v});
  }
  return distinct.size();
}

// Positions and normals are flat arrays with three numbers per vertex, the first texture channel
// one with two: vertex 2 uses elements 6 to 8 and 4 to 5. Only the count is returned, so a sign
// that assimp flips on every vertex makes no difference. A mesh without one of these arrays
// throws, and main then exits with 2.
size_t DistinctVertices(const Json& mesh) {
  const Json& p = mesh.at("vertices");
  const Json& n = mesh.at("normals");
  const Json& t = mesh.at("texturecoords").at(0);
  std::set<VertexKey> distinct;
  for (size_t i = 0; 3 * i + 2 < p.size(); ++i) {
    distinct.insert({p[3 * i].get<float>(), p[3 * i + 1].get<float>(), p[3 * i + 2].get<float>(), n[3 * i].get<float>(),
                     n[3 * i + 1].get<float>(), n[3 * i + 2].get<float>(), t[2 * i].get<float>(),
                     t[2 * i + 1].get<float>()});
  }
  return distinct.size();
}

void CheckMeshes(const std::vector<const gfx::MeshContainer*>& ours, const std::vector<InfoMesh>& info,
                 const Json& json) {
  Same(ours.size(), info.size(), "meshes (assimp info)");
  Same(ours.size(), json.at("meshes").size(), "meshes (assimp export)");
  // Stopping at the shortest list keeps the indexing in range after a count mismatch, which has
  // already been reported above.
  for (size_t m = 0; m < std::min({ours.size(), info.size(), json.at("meshes").size()}); ++m) {
    const gfx::MeshContainer& c = *ours[m];
    const std::string what = "mesh " + std::to_string(m);
    // assimp gives each face corner a vertex of its own and then joins some of them again (not
    // always all): compare the distinct vertices (position, normal, texture coordinates).
    Same(DistinctVertices(c), DistinctVertices(json.at("meshes")[m]), what + " distinct vertices");
    // Any reading from the distinct count upwards is accepted, since assimp may leave duplicates
    // unjoined. The distinct count cannot exceed the mesh's own vertex count, so a call to Same
    // here always reports. With 24 stored vertices of which 20 are distinct, readings of 22 or 36
    // pass, and 19 is reported against 24.
    if (info[m].vertices < DistinctVertices(c)) Same(c.mesh.GetNumVertices(), info[m].vertices, what + " vertices");
    Same(c.mesh.GetNumFaces(), info[m].faces, what + " faces");
    Same(c.skinInfo ? c.skinInfo->GetNumBones() : 0u, info[m].bones, what + " bones");
    if (!c.skinInfo) continue;
    const Json& bones = json.at("meshes")[m].value("bones", Json::array());
    for (uint32_t b = 0; b < std::min<size_t>(c.skinInfo->GetNumBones(), bones.size()); ++b) {
      Same(Id(c.skinInfo->GetBoneName(b)), bones[b].at("name").get<std::string>(), what + " bone " + std::to_string(b));
      const std::vector<float> expected = CornerWeights(c, b);
      std::vector<float> read;
      for (const Json& w : bones[b].at("weights")) read.push_back(w.at(1).get<float>());
      std::sort(read.begin(), read.end());
      Same(expected.size(), read.size(), what + " bone " + std::to_string(b) + " weights");
      for (size_t i = 0; i < std::min(expected.size(), read.size()); ++i) {
        // Same serves only to print here: two weights further apart than the tolerance are never
        // equal, so the call always counts a difference.
        if (std::fabs(expected[i] - read[i]) > 1e-5f) Same(expected[i], read[i], what + " weight");
      }
    }
  }
}

// Without a bound animation the file must hold none; with one it must hold exactly one, whose
// channels are paired by index with the tracks of animation set 0.
void CheckAnimation(const gfx::AnimationController* controller, const Json& json) {
  const Json animations = json.value("animations", Json::array());
  if (controller == nullptr) {
    Same(0u, animations.size(), "animations");
    return;
  }
  Same(1u, animations.size(), "animations");
  if (animations.empty()) return;
  const gfx::KeyframedAnimationSet& set = controller->GetAnimationSet(0);
  const Json& channels = animations[0].at("channels");
  Same(set.GetNumAnimations(), channels.size(), "animation channels");
  for (uint32_t a = 0; a < std::min<size_t>(set.GetNumAnimations(), channels.size()); ++a) {
    const auto& ours = set.GetAnimation(a);
    const Json& theirs = channels[a];
    const std::string what = "channel " + std::to_string(a);
    Same(Id(ours.name), theirs.at("name").get<std::string>(), what + " name");
    Same(ours.rotationKeys.size(), theirs.at("rotationkeys").size(), what + " rotation keys");
    Same(ours.translationKeys.size(), theirs.at("positionkeys").size(), what + " position keys");
    // assimp turns the file's left-handed positions round into its right-handed ones (z negated).
    for (size_t k = 0; k < std::min(ours.translationKeys.size(), theirs.at("positionkeys").size()); ++k) {
      const Json& v = theirs.at("positionkeys")[k].at(1);
      const gfx::Vector3& p = ours.translationKeys[k].Value;
      // The deviations of the three axes are added before the comparison, so 4e-6 on each makes
      // 1.2e-5 and counts as a difference. Only the size of z is compared, so either sign passes.
      if (std::fabs(p.x - v[0].get<float>()) + std::fabs(p.y - v[1].get<float>()) +
              std::fabs(std::fabs(p.z) - std::fabs(v[2].get<float>())) >
          1e-5f) {
        Differ(what + " position key " + std::to_string(k) + " differs");
      }
    }
    // The same rotation comes back, as the quaternion or its negative.
    for (size_t k = 0; k < std::min(ours.rotationKeys.size(), theirs.at("rotationkeys").size()); ++k) {
      const Json& v = theirs.at("rotationkeys")[k].at(1);  // w, x, y, z
      const gfx::Quaternion& q = ours.rotationKeys[k].Value;
      const float dot =
          q.w * v[0].get<float>() + q.x * v[1].get<float>() + q.y * v[2].get<float>() + q.z * v[3].get<float>();
      // For unit quaternions the dot product is the cosine of half the angle between the two
      // rotations, and its absolute value treats q and -q alike. The tolerance lets through about
      // 1.6 degrees.
      if (std::fabs(std::fabs(dot) - 1) > 1e-4f) Differ(what + " rotation key " + std::to_string(k) + " differs");
    }
  }
}

// A file that cannot be opened gives an empty string and no error here. For the JSON document the
// parse then throws; for the info text no meshes are found.
std::string ReadText(const char* path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: XFileCheck GRAPHICS.big SYMBOL ANIM|- INFO.txt EXPORT.json\n");
    return 2;
  }
  try {
    Myrel::Archives::BIGArchive archive(argv[1], Myrel::Archives::OpenMode::ReadOnly);
    // Both the model and the animation are looked up in the first bank of the archive.
    Myrel::Archives::AssetBank& bank = archive[0];
    Myrel::Archives::AssetEntry* entry = bank.FindEntryBySymbolName(argv[2]);
    if (entry == nullptr) throw std::runtime_error(std::string("no entry ") + argv[2]);
    Model model(*entry);
    ModelLOD& lod = *model.LODs(0);
    // Declared outside the branch because CheckAnimation still uses its controller further down;
    // the Animation must live until then.
    std::unique_ptr<Animation> animation;
    if (std::string(argv[3]) != "-") {
      Myrel::Archives::AssetEntry* anim = bank.FindEntryBySymbolName(argv[3]);
      if (anim == nullptr) throw std::runtime_error(std::string("no entry ") + argv[3]);
      animation = std::make_unique<Animation>(*anim);
      animation->AnimateModel(lod);
    }
    const Json json = Json::parse(ReadText(argv[5]));
    std::vector<std::string> ours, theirs;
    std::vector<const gfx::MeshContainer*> meshes;
    OurFrames(&lod.SceneRoot(), ours, meshes);
    TheirFrames(json.at("rootnode"), theirs);
    Same(Joined(ours), Joined(theirs), "frames");
    CheckMeshes(meshes, InfoMeshes(ReadText(argv[4])), json);
    CheckAnimation(animation ? animation->AnimationController() : nullptr, json);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "XFileCheck: %s\n", e.what());
    return 2;
  }
  if (g_Differences == 0)
    std::printf("%s%s%s: assimp reads what we wrote\n", argv[2], argv[3][0] == '-' ? "" : " + ",
                argv[3][0] == '-' ? "" : argv[3]);
  return g_Differences == 0 ? 0 : 1;
}
