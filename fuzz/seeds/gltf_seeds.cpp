#include "fuzz/seeds/Seeds.h"
#include "myrel/graphics/gfx/GltfWriter.h"
#include "testing/GltfTestTree.h"

namespace Myrel::Fuzz {

namespace {

using namespace ContentManagement::gfx;

// The skinned, animated arm of the glTF tests as a .glb, with and without its animation.
std::vector<Seed> GltfSeeds() {
  const auto tree = testing::ArmTree();
  const auto controller = testing::WaveController();
  return {GltfWriter::Glb(GltfWriter::Build(*tree, controller.get(), {{"7.dds", {1, 2, 3, 4}}}, "")),
          GltfWriter::Glb(GltfWriter::Build(*tree, nullptr, {}, ""))};
}

const RegisterSeeds kGltf("gltf_reader", GltfSeeds);

}  // namespace

}  // namespace Myrel::Fuzz
