/*
 * Turns built models into complete model entries for the model_entry target. Each list of levels
 * is compiled into one data block, then joined with its sub-header and a length prefix. The
 * sub-header must be written out after compiling, because its bytes are taken from the object as
 * Compile leaves it.
 */
#include "fuzz/seeds/Seeds.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/models/ModelCompiler.h"
#include "myrel/models/ModelSubHeader.h"
#include "testing/ModelBuilder.h"

namespace Myrel::Fuzz {

namespace {

using ContentManagement::CompiledModel;
using ContentManagement::ModelCompiler;
using ContentManagement::ModelSubHeader;

// Two bytes of sub-header length, the sub-header, then the entry's data: models of one, two and
// four levels, with and without bones, and one whose sub-header carries bytes behind its list.
Seed EntrySeed(std::vector<CompiledModel>& lods, std::vector<uint8_t> trailing = {}) {
  ModelSubHeader subHeader;
  // Fills the opaque bytes with 0 to 43, so that a shifted or lost byte shows up as a wrong value.
  for (size_t i = 0; i < 44; ++i) subHeader.opaqueHead[i] = static_cast<uint8_t>(i);
  // The list holds one size fewer than there are levels: four levels give three sizes and a single
  // level none. The subtraction needs at least one level.
  subHeader.lodSizes.resize(lods.size() - 1);
  subHeader.trailingBytes = std::move(trailing);
  std::vector<CompiledModel*> pointers;
  // The pointers refer to elements of lods, which must not grow until Compile has returned.
  for (auto& lod : lods) pointers.push_back(&lod);
  const Seed data = ModelCompiler::Compile(pointers, subHeader);
  const Seed header = subHeader.WriteToBuffer();
  // The length goes low byte first; a header of 300 bytes would start with 2C 01.
  Seed seed = {static_cast<uint8_t>(header.size()), static_cast<uint8_t>(header.size() >> 8)};
  seed.insert(seed.end(), header.begin(), header.end());
  seed.insert(seed.end(), data.begin(), data.end());
  return seed;
}

std::vector<Seed> ModelEntrySeeds() {
  std::vector<Seed> seeds;
  Testing::ModelBuilder builder(7);
  std::vector<CompiledModel> one;
  one.push_back(builder.Full(0, 3));
  seeds.push_back(EntrySeed(one));
  std::vector<CompiledModel> two;
  two.push_back(builder.Full(2, 6));
  two.push_back(builder.Full(1, 3));
  seeds.push_back(EntrySeed(two, {0xAA, 0xBB}));
  std::vector<CompiledModel> four;
  for (uint32_t i = 0; i < 4; ++i) {
    // Levels lod0 to lod3 get only a name and one material, with material numbers 1 to 4 and
    // texture ids 10 to 13.
    CompiledModel small;
    small.modelName = "lod" + std::to_string(i);
    small.AddMaterial(i + 1)->BASE_Texture_ID = 10 + i;
    four.push_back(std::move(small));
  }
  seeds.push_back(EntrySeed(four));
  return seeds;
}

const RegisterSeeds kModelEntry("model_entry", ModelEntrySeeds);

}  // namespace

}  // namespace Myrel::Fuzz
