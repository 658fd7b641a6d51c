// Writes anim.big for the anim cases: bank MBANK_ALLMESHES with one good animation (ANIM_GOOD,
// ID 1) and damaged ones: ANIM_SHORT (2 bytes), ANIM_LZO (a stream that does not unpack),
// ANIM_TAG (an unknown chunk tag), ANIM_INDEX (an index table shorter than the keys) and
// ANIM_PAST (an index past its values).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "myrel/animation/CompiledAnimation.h"
#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/codecs/LZO.h"
#include "tools/sample/AnimationEncoder.h"

using namespace Myrel;
using namespace Myrel::ContentManagement;

namespace {

// Three keys share two rotations through the index table {1, 0, 1}: keys 0 and 2 take rotation 1,
// key 1 takes rotation 0. The position index table stays empty.
CompiledAnimation Good() {
  XSEQ s;
  s.boneName = "root_bone";
  s.SetKeyCount(3);
  s.SetPositionScale(0.5f);
  s.rotations = {{0, 0, 0, 1}, {0, 1, 0, 0}};
  s.rotationIndices = {1, 0, 1};
  s.positions = {{2, 4, 6}};
  CompiledAnimation a;
  a.objects.push_back({"good", 0, {}, {s}});
  return a;
}

// Puts four zero bytes in front of the raw LZO stream. It serves data that has to be edited
// between encoding and packing, since EntryData returns its bytes already packed.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& unpacked) {
  std::vector<uint8_t> data(4);
  const auto stream = LZO::CompressRaw(unpacked, 0, static_cast<int32_t>(unpacked.size()));
  data.insert(data.end(), stream.begin(), stream.end());
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir / "out");
  Archives::BIGArchive archive(0);
  auto bank = std::make_unique<Archives::BIGBank>("MBANK_ALLMESHES", 1, 4, archive);
  // Entries are built on *bank and handed to it, so every call has to come before the bank is
  // moved into the archive, which leaves this pointer null.
  const auto add = [&](const char* symbol, uint32_t id, const std::vector<uint8_t>& data) {
    auto entry = std::make_unique<Archives::AssetEntry>(symbol, id, 6, *bank);
    entry->SetData(data);
    bank->AddEntry(std::move(entry));
  };
  add("ANIM_GOOD", 1, Samples::AnimationEncoder::EntryData("ANIM_GOOD", Good()));
  add("ANIM_SHORT", 2, {1, 2});
  std::vector<uint8_t> garbage = Samples::AnimationEncoder::EntryData("ANIM_LZO", Good());
  // The first half is still what a good entry holds; the stream just ends early.
  garbage.resize(garbage.size() / 2);
  add("ANIM_LZO", 3, garbage);
  std::vector<uint8_t> tagged = Samples::AnimationEncoder::Unpacked("ANIM_TAG", Good());
  const auto at = std::search(tagged.begin(), tagged.end(), std::begin("AOBJ"), std::begin("AOBJ") + 4);
  // Four bytes replace four, so the length stays the same and only the tag differs.
  std::memcpy(&*at, "ZZZZ", 4);
  add("ANIM_TAG", 4, Packed(tagged));
  CompiledAnimation shortTable = Good();
  // The key count stays 3, so key 2 has no entry in the table.
  shortTable.objects[0].sequences[0].rotationIndices = {1, 0};
  add("ANIM_INDEX", 5, Samples::AnimationEncoder::EntryData("ANIM_INDEX", shortTable));
  CompiledAnimation past = Good();
  // There is one position, so index 1 at key 2 is the first out of range.
  past.objects[0].sequences[0].positionIndices = {0, 0, 1};
  add("ANIM_PAST", 6, Samples::AnimationEncoder::EntryData("ANIM_PAST", past));
  archive.AddBank(std::move(bank));
  // The bank now belongs to the archive and is reached by index; this has to be set before
  // Recompile writes the file.
  archive[0].SetWritesTypeTable(true);
  archive.Recompile((dir / "anim.big").string());
  std::printf("wrote %s\n", (dir / "anim.big").string().c_str());
  return 0;
}
