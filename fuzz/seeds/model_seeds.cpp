#include "fuzz/seeds/Seeds.h"
#include "myrel/models/CompiledModel.h"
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
  CompiledModel bare;
  bare.modelName = "bare";
  bare.AddHPNT("A");
  bare.AddBone("root");
  seeds.push_back(bare.SaveToBuffer());
  return seeds;
}

const RegisterSeeds kCompiledModel("compiled_model", CompiledModelSeeds);

}  // namespace

}  // namespace Myrel::Fuzz
