/*
 * Builds the seeds of the names_bin and game_bin targets from the fixed table of
 * DatabaseFuzzNames. Databases are saved against a fresh copy of that table, the same one the fuzz
 * target loads them with.
 */
#include <string>

#include "fuzz/seeds/DatabaseNames.h"
#include "fuzz/seeds/Seeds.h"
#include "myrel/databases/GameBINArchive.h"

namespace Myrel::Fuzz {

namespace {

using Archives::GameBINArchive;
using Archives::NamesBINArchive;

std::vector<Seed> NamesSeeds() {
  NamesBINArchive names(DatabaseFuzzNames(), "names");
  std::vector<Seed> seeds = {names.SaveToBytes()};
  // C3 A9 is é in UTF-8, so the second seed holds a name outside ASCII.
  names.AddEntry("caf\xC3\xA9");
  seeds.push_back(names.SaveToBytes());
  return seeds;
}

Seed Database(uint8_t platform, int records, size_t dataSize) {
  NamesBINArchive names(DatabaseFuzzNames(), "names");
  GameBINArchive db(GameBINArchive::Header{0, platform, 0, 0, 0, 0, 0, 0, 0}, names);
  const char* definitions[] = {"Weapon", "Creature"};
  const char* recordNames[] = {"SWORD_01", "", "SWORD_02"};
  for (int i = 0; i < records; ++i) {
    // Sizes differ between neighbouring records: a dataSize of 8 gives 8, 9 and 10 bytes for the
    // first three.
    Seed data(dataSize + i % 5);
    for (size_t j = 0; j < data.size(); ++j) data[j] = static_cast<uint8_t>(i + j % 11);
    db.AddEntry(recordNames[i % 3], definitions[i % 2], data);
  }
  // Only names already in the fixed table keep the seed loadable against it.
  return db.SaveToBytes(names);
}

std::vector<Seed> DatabaseSeeds() {
  return {Database(0x01, 0, 0), Database(0x01, 3, 8), Database(0xAA, 3, 8), Database(0x01, 6, 12000),
          Database(0xAA, 5, 13000)};
}

const RegisterSeeds kNames("names_bin", NamesSeeds);
const RegisterSeeds kDatabase("game_bin", DatabaseSeeds);

}  // namespace

}  // namespace Myrel::Fuzz
