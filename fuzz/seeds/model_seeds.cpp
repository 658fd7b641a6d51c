/*
 * Supplies model bytes at two depths: single compiled models saved on their own, and whole entries
 * holding a sub-header and several levels. Both kinds come from the test model builder, apart from
 * one nearly empty model put together by hand.
 */
#include "fuzz/seeds/Seeds.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/models/ModelCompiler.h"
#include "myrel/models/ModelSubHeader.h"
#include "testing/ModelBuilder.h"

namespace Myrel::Fuzz {

namespace {

using ContentManagement::CompiledModel;

std::vector<Seed> CompiledModelSeeds() {
  std::vector<Seed> seeds;
  Testing::ModelBuilder builder;
  CompiledModel full = builder.Full(4, 6);
  seeds.push_back(full.SaveToBuffer());
  CompiledModel packed = builder.Full(2, 60);
  seeds.push_back(packed.SaveToBuffer());
  // A model with a name, one helper and one bone but no material or mesh added, to reach the paths
  // for empty lists.
  CompiledModel bare;
  bare.modelName = "bare";
  bare.AddHPNT("A");
  bare.AddBone("root");
  seeds.push_back(bare.SaveToBuffer());
  return seeds;
}

// Two bytes of sub-header length, the sub-header, then the LODs back to back.
std::vector<Seed> ModelEntrySeeds() {
  std::vector<Seed> seeds;
  Testing::ModelBuilder builder(2);
  for (uint32_t lodCount : {1u, 3u}) {
    std::vector<CompiledModel> lods;
    // The first argument falls with the level: three levels use 3, 2 and 1, a single level just 3.
    // It would reach 0 at a fourth level.
    for (uint32_t i = 0; i < lodCount; ++i) lods.push_back(builder.Full(3 - i, 6));
    ContentManagement::ModelSubHeader subHeader;
    subHeader.lodSizes.resize(lodCount - 1);
    std::vector<CompiledModel*> pointers;
    for (auto& lod : lods) pointers.push_back(&lod);
    // Compile comes before WriteToBuffer, so the header bytes reflect the sub-header as compiling
    // leaves it.
    const Seed data = ContentManagement::ModelCompiler::Compile(pointers, subHeader);
    const Seed header = subHeader.WriteToBuffer();
    Seed seed = {static_cast<uint8_t>(header.size()), static_cast<uint8_t>(header.size() >> 8)};
    seed.insert(seed.end(), header.begin(), header.end());
    seed.insert(seed.end(), data.begin(), data.end());
    seeds.push_back(seed);
  }
  return seeds;
}

const RegisterSeeds kCompiledModel("compiled_model", CompiledModelSeeds);
const RegisterSeeds kModelLODs("model_lods", ModelEntrySeeds);

}  // namespace

}  // namespace Myrel::Fuzz
