/*
 * Makes the seeds of the big_open and bbb_open targets by building small archives with the real
 * archive classes and reading back the files they write. Seeds does the work for both formats,
 * with a callback that adds the banks; Fill and FillMany put the entries in. The files live in a
 * temporary folder that is removed once their bytes are in memory.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "fuzz/seeds/Seeds.h"
#include "myrel/archives/BBBArchive.h"
#include "myrel/archives/BIGArchive.h"

namespace Myrel::Fuzz {

namespace {

using namespace Myrel::Archives;

// Stream buffer iterators copy every byte, whitespace included. A file that cannot be opened gives
// an empty seed.
Seed Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Seed(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Entries of a few shapes: empty, with sources and a sub-header, and with data needing fill.
void Fill(AssetBank& bank, uint32_t firstType) {
  // The entry is built with a reference to its bank and then moved into that same bank, so plain
  // is empty after AddEntry.
  auto plain = std::make_unique<AssetEntry>("MESH_A", 1, firstType, bank);
  plain->SetData(reinterpret_cast<const uint8_t*>("hello"), 5);
  bank.AddEntry(std::move(plain));
  auto rich = std::make_unique<AssetEntry>("TEX_B", 2, firstType + 1, bank);
  rich->SetDevSources({"b.tga", "b.psd"});
  rich->SetSubHeader(reinterpret_cast<const uint8_t*>("\1\2\3\4"), 4);
  rich->SetDevCRC(0x12345678);
  rich->SetData(reinterpret_cast<const uint8_t*>("0123456789"), 10);
  bank.AddEntry(std::move(rich));
  bank.AddEntry(std::make_unique<AssetEntry>("", 3, firstType, bank));
}

// Enough small entries that the entry table is searched in parts side by side.
void FillMany(AssetBank& bank) {
  for (uint32_t i = 0; i < 200; ++i) {
    auto line = std::make_unique<AssetEntry>("TXT_LINE_" + std::to_string(i), 10 + i, 0, bank);
    // Sizes cycle through 1, 2 and 3 bytes, never past the three letters of the literal: i = 4
    // gives 2.
    line->SetData(reinterpret_cast<const uint8_t*>("abc"), 1 + i % 3);
    bank.AddEntry(std::move(line));
  }
}

// Each archive as written from memory, and as rewritten after loading (with type tables).
template <typename Archive>
std::vector<Seed> Seeds(const std::function<void(Archive&)>& build) {
  std::string pattern = (std::filesystem::temp_directory_path() / "myrel-seeds-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so the string must be writable and dir is taken from it
  // only afterwards. On failure there are no seeds, and no error is raised.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  const std::filesystem::path dir = pattern;
  Archive archive(510);
  build(archive);
  archive.Recompile((dir / "new").string());
  // Loads the file just written, so the first Recompile has to be finished before this.
  Archive loaded((dir / "new").string());
  loaded.Recompile((dir / "loaded").string());
  std::vector<Seed> seeds = {Slurp(dir / "new"), Slurp(dir / "loaded")};
  std::filesystem::remove_all(dir);
  return seeds;
}

std::vector<Seed> BigSeeds() {
  return Seeds<BIGArchive>([](BIGArchive& archive) {
    // AddBank returns the index of the new bank, which is used at once to fill it. The second bank
    // gets no entries, so the seed also covers an empty one.
    Fill(archive[archive.AddBank(std::make_unique<BIGBank>("GBANK_MAIN", 1, 4, archive))], 3);
    archive.AddBank(std::make_unique<BIGBank>("", 2, 1, archive));
    Fill(archive[archive.AddBank(std::make_unique<BIGBank>("TEXTURES", 3, 16, archive))], 7);
    FillMany(archive[archive.AddBank(std::make_unique<BIGBank>("TEXT", 4, 4, archive))]);
  });
}

std::vector<Seed> BbbSeeds() {
  return Seeds<BBBArchive>([](BBBArchive& archive) {
    Fill(archive[archive.AddBank(std::make_unique<BBBBank>(4, archive))], 3);
    archive.AddBank(std::make_unique<BBBBank>(1, archive));
    Fill(archive[archive.AddBank(std::make_unique<BBBBank>(16, archive))], 7);
    FillMany(archive[archive.AddBank(std::make_unique<BBBBank>(4, archive))]);
  });
}

const RegisterSeeds kBig("big_open", BigSeeds);
const RegisterSeeds kBbb("bbb_open", BbbSeeds);

}  // namespace

}  // namespace Myrel::Fuzz
