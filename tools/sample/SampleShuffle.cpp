// The shuffled layout: the sample's content with every asset ID, record position and names offset
// changed, as another installation of the same game would have them. Every reference is
// renumbered to match, so that the same names still lead to the same things.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "myrel/archives/BBBArchive.h"
#include "myrel/archives/BBBBank.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/common/NameCRC.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/KeyPath.h"
#include "myrel/models/Model.h"
#include "myrel/text/BIGTextGroup.h"
#include "tools/sample/SampleWriters.h"

namespace Myrel::Samples {

namespace {

namespace fs = std::filesystem;
using Archives::AssetArchive;
using Archives::AssetBank;
using Archives::AssetEntry;
using Archives::BBBArchive;
using Archives::BBBBank;
using Archives::BIGArchive;
using Archives::BIGBank;
using Archives::GameBINArchive;
using Archives::NamesBINArchive;
using ContentManagement::BIGTextGroup;
using ContentManagement::Model;
using ContentManagement::GameBIN::DefinitionDB;
using ContentManagement::GameBIN::LinkDestination;
using ContentManagement::GameBIN::Member;

// Old ID -> new ID of one bank.
using IDMap = std::map<uint32_t, uint32_t>;

// Copies the entries of `from` into `to` in reverse order, numbered upwards from one past the
// highest old ID, so that no entry keeps its ID or its position.
IDMap CopyReversed(AssetBank& from, AssetBank& to) {
  // Stays 0 for an empty bank, which then copies nothing and returns an empty map.
  uint32_t highest = 0;
  for (int32_t i = 0; i < from.EntryCount(); ++i) highest = std::max(highest, from.Entries(i).ID());
  IDMap ids;
  for (int32_t i = from.EntryCount() - 1; i >= 0; --i) {
    AssetEntry& entry = from.Entries(i);
    auto copy = std::make_unique<AssetEntry>(entry, to);
    // With old IDs 1, 2 and 3 the highest is 3, so the last entry goes first as 4, then 2 becomes
    // 5 and 1 becomes 6. New IDs lie above the old ones, so none is also a key of the map, and
    // renumbering a reference twice does no more than doing it once.
    const uint32_t id = highest + 1 + static_cast<uint32_t>(from.EntryCount() - 1 - i);
    ids[entry.ID()] = id;
    copy->SetID(id);
    to.AddEntry(std::move(copy));
  }
  return ids;
}

// Writes the new archive over the old file: a recompile may not write its own source, so it
// goes beside it first.
template <class Archive>
void Replace(Archive& shuffled, AssetArchive& old, const fs::path& path) {
  const fs::path beside = path.string() + ".shuffled";
  SaveWithTypeTables(shuffled, beside);
  // The old archive stays open until the new one is saved, and is closed before the rename because
  // some platforms refuse to replace a file that is still open.
  old.Close();
  fs::rename(beside, path);
}

// One archive between copying and replacing. The old one is kept open beside its copy, so that
// references in the copy can be renumbered before Replace writes it out.
struct BIGShuffle {
  std::unique_ptr<BIGArchive> old;
  std::unique_ptr<BIGArchive> shuffled;
  std::vector<IDMap> ids;  // by bank
};

BIGShuffle ShuffleBIG(const fs::path& path) {
  BIGShuffle result;
  result.old = std::make_unique<BIGArchive>(path.string(), Archives::OpenMode::ReadOnly);
  // Content type, magic and version are carried over, as are each bank's name, ID and block size
  // below, so that the copy differs in its entries and not in its kind.
  result.shuffled = std::make_unique<BIGArchive>(result.old->ContentType());
  result.shuffled->SetMagic(result.old->Magic());
  result.shuffled->SetVersion(result.old->Version());
  for (int32_t b = 0; b < result.old->Count(); ++b) {
    BIGBank& from = (*result.old)[b];
    BIGBank& to = AddBank(*result.shuffled, from.Name(), from.ID());
    to.SetBlockSize(from.BlockSize());
    // Pushed once per bank in bank order, so ids[b] belongs to bank b; ShuffleLayout picks its
    // maps by that index.
    result.ids.push_back(CopyReversed(from, to));
  }
  return result;
}

// Does copying and replacing in one go, unlike ShuffleBIG: the maps CopyReversed returns are
// dropped, because ShuffleLayout renumbers no reference to a level entry.
void ShuffleBBB(const fs::path& path) {
  BBBArchive old(path.string(), Archives::OpenMode::ReadOnly);
  BBBArchive shuffled(old.ContentType());
  shuffled.SetMagic(old.Magic());
  shuffled.SetVersion(old.Version());
  for (int32_t b = 0; b < old.Count(); ++b) {
    BBBBank& from = old[b];
    BBBBank& to = shuffled[shuffled.AddBank(std::make_unique<BBBBank>(from.BlockSize(), shuffled))];
    to.SetReserved(from.Reserved());
    CopyReversed(from, to);
  }
  Replace(shuffled, old, path);
}

// An ID the map does not hold comes back unchanged, so a reference to nothing in the bank stays as
// it was.
uint32_t Renumbered(const IDMap& ids, uint32_t id) {
  const auto found = ids.find(id);
  return found != ids.end() ? found->second : id;
}

// Text groups list the IDs of their texts.
void RenumberTextGroups(BIGArchive& text, const IDMap& ids) {
  // The map passed in must be the one made from this first bank, since groups and the texts they
  // list share its IDs.
  AssetBank& bank = text[0];
  for (int32_t i = 0; i < bank.EntryCount(); ++i) {
    AssetEntry& entry = bank.Entries(i);
    if (entry.Type() != kTextGroupType) continue;
    BIGTextGroup group(entry);
    std::vector<uint32_t> members = group.Entries();
    for (uint32_t& id : members) id = Renumbered(ids, id);
    group.SetEntries(members);
    group.ApplyToEntry(entry);
  }
}

// Model materials name their textures by the IDs of the main texture bank.
void RenumberModelTextures(BIGArchive& graphics, const IDMap& mainTextures) {
  AssetBank& bank = graphics[0];
  for (int32_t i = 0; i < bank.EntryCount(); ++i) {
    AssetEntry& entry = bank.Entries(i);
    const uint32_t type = entry.Type();
    // Entries of other types are not opened as models and keep their data as copied.
    if (type != 1 && type != 2 && type != 4 && type != 5) continue;
    Model model(entry);
    for (uint32_t l = 0; l < model.LODCount(); ++l) {
      auto& lod = *model.LODs(static_cast<int32_t>(l));
      for (int32_t m = 0; m < lod.MaterialCount(); ++m) {
        auto material = *lod.Materials(static_cast<uint32_t>(m));
        material.SetBASE_Texture_ID(Renumbered(mainTextures, material.BASE_Texture_ID()));
        material.SetBUMPMAP_Texture_ID(Renumbered(mainTextures, material.BUMPMAP_Texture_ID()));
        material.SetREFLECT_Texture_ID(Renumbered(mainTextures, material.REFLECT_Texture_ID()));
      }
    }
    // Written back once, after the materials of each level of detail have been changed.
    model.CompileToEntry(entry);
  }
}

// Old record position -> new one: each database turned round by half its length.
std::vector<uint32_t> RecordOrder(int32_t count) {
  // For five records the shift is 3, giving 3, 4, 0, 1, 2: old record 0 moves to position 3 and
  // old record 2 to the front. From two records up the shift is at least 1 and less than the
  // count, so none stays in place. With no records the loop never reaches the modulo by zero.
  std::vector<uint32_t> order(static_cast<size_t>(count));
  const uint32_t n = static_cast<uint32_t>(count);
  for (uint32_t i = 0; i < n; ++i) order[i] = (i + (n + 1) / 2) % n;
  return order;
}

// What each kind of link's numbers become.
struct Renumbering {
  // Assets map an old ID to a new one, records are indexed by old position, and name offsets have
  // a table of their own. ShuffleLayout fills these before the first database is rewritten,
  // because links cross from one database to another.
  std::map<LinkDestination, IDMap> assets;
  std::map<LinkDestination, std::vector<uint32_t>> records;
  std::map<uint32_t, uint32_t> nameOffsets;

  // Rewrites the number of a linked member according to what its link points to. The member must
  // have a link, and its value text must start with a number, or std::stoll throws. Destinations
  // in none of the tables leave the value alone.
  void Apply(Member& member) const {
    const LinkDestination to = member.Link()->To();
    const long long value = std::stoll(member.ValueText());
    // Negative values are no ID or position, and the casts to unsigned below would turn them into
    // large numbers.
    if (value < 0) return;
    // Kept apart from a plain number because 0 is a valid result: among four records, old position
    // 2 becomes 0.
    std::optional<uint32_t> renumbered;
    if (const auto a = assets.find(to); a != assets.end()) {
      renumbered = Renumbered(a->second, static_cast<uint32_t>(value));
    } else if (const auto r = records.find(to); r != records.end()) {
      // A position past the end of the database has no new place and is left as it stands.
      if (static_cast<size_t>(value) < r->second.size()) renumbered = r->second[static_cast<size_t>(value)];
    } else if (to == LinkDestination::NamesBINOffset) {
      if (const auto n = nameOffsets.find(static_cast<uint32_t>(value)); n != nameOffsets.end()) renumbered = n->second;
    }
    if (renumbered) member.SetValue(std::to_string(*renumbered));
  }
};

// The names again in reverse order after one name of the layout's own, so that every offset moves.
std::unique_ptr<NamesBINArchive> ShuffledNames(const NamesBINArchive& old, std::map<uint32_t, uint32_t>& offsets) {
  const std::string first = "LAYOUT_SHUFFLED";
  // Builds a names table in memory with a single name, for the constructor below to read. The
  // length comes to 4 + 15 + 5 = 24 for the 15 letters, which matches the bytes after it: two
  // four-byte numbers, the letters and the closing zero.
  std::vector<uint8_t> image(8, 0);
  AppendU32(image, 1);
  AppendU32(image, 4 + static_cast<uint32_t>(first.size()) + 5);
  AppendU32(image, 0);
  AppendU32(image, NameCRC(first));
  image.insert(image.end(), first.begin(), first.end());
  image.push_back(0);
  auto names = std::make_unique<NamesBINArchive>(image, "shuffled names table");
  for (int32_t i = old.EntryCount() - 1; i >= 0; --i) {
    const auto& entry = old.Entries(i);
    // Records where each name moved, keyed by its old offset, for Apply to look up in links that
    // hold name offsets.
    offsets[entry.Offset()] = names->AddEntry(entry.Name()).Offset();
  }
  return names;
}

// Decodes each record through the listing, renumbers its links and writes it into a fresh archive
// that reuses the old header. The order must have one element per record of this database.
void ShuffleDatabase(const fs::path& path, NamesBINArchive& oldNames, NamesBINArchive& names,
                     const DefinitionDB& listing, const Renumbering& renumbering, const std::vector<uint32_t>& order) {
  GameBINArchive old(path, oldNames);
  GameBINArchive shuffled(old.HeaderBytes(), names);
  std::vector<int32_t> byNewPosition(order.size());
  // Turns the old-to-new order round, since records are appended in their new sequence: 3, 4, 0,
  // 1, 2 becomes 2, 3, 4, 0, 1, so old record 2 is written first.
  for (size_t i = 0; i < order.size(); ++i) byNewPosition[order[i]] = static_cast<int32_t>(i);
  for (const int32_t i : byNewPosition) {
    const auto record = old.Entries(i);
    auto type = listing.GetDefinition(record->Definition());
    // Without its type a record's links cannot be found, and copying it as it is would leave them
    // pointing at old numbers.
    if (!type) throw std::logic_error("the sample listing has no definition type " + record->Definition());
    type->ReadIn(*record);
    ContentManagement::GameBIN::ForEachLinkedMember(
        *type, [&](const std::string&, Member& member) { renumbering.Apply(member); });
    shuffled.AddEntryWithEnum(record->Name(), record->NameEnum(), record->Definition(), type->Write(old.IsXBox()));
  }
  shuffled.Save(path, names);
}

}  // namespace

// Copies the asset archives first, because their ID maps feed the text groups, the materials and
// the database links. The databases follow once the renumbering is complete, then the names, and
// the asset files are replaced near the end.
void ShuffleLayout(const fs::path& dir) {
  BIGShuffle textures = ShuffleBIG(dir / "textures.big");
  BIGShuffle text = ShuffleBIG(dir / "text.big");
  BIGShuffle graphics = ShuffleBIG(dir / "graphics.big");
  BIGShuffle shaders = ShuffleBIG(dir / "shaders.big");
  RenumberTextGroups(*text.shuffled, text.ids[0]);
  RenumberModelTextures(*graphics.shuffled, textures.ids[1]);

  NamesBINArchive oldNames(dir / "names.bin");
  Renumbering renumbering;
  // Models and animations sit in the same bank and so share one map; texts and text groups do
  // likewise.
  renumbering.assets[LinkDestination::ModelID] = graphics.ids[0];
  renumbering.assets[LinkDestination::AnimationID] = graphics.ids[0];
  renumbering.assets[LinkDestination::GUITextureID] = textures.ids[0];
  renumbering.assets[LinkDestination::MainTextureID] = textures.ids[1];
  renumbering.assets[LinkDestination::TextID] = text.ids[0];
  renumbering.assets[LinkDestination::TextGroupID] = text.ids[0];
  const auto countOf = [&](const char* file) { return GameBINArchive(dir / file, oldNames).EntryCount(); };
  const std::vector<uint32_t> gameOrder = RecordOrder(countOf("game.bin"));
  renumbering.records[LinkDestination::GameBINEntryID] = gameOrder;
  renumbering.records[LinkDestination::ScriptBINEntryID] = RecordOrder(countOf("script.bin"));
  renumbering.records[LinkDestination::FrontEndBINEntryID] = RecordOrder(countOf("frontend.bin"));
  // Also fills the name offsets, so it has to run before the first ShuffleDatabase call.
  auto names = ShuffledNames(oldNames, renumbering.nameOffsets);

  const auto listing = std::make_unique<DefinitionDB>(dir / "definitions.xml");
  ShuffleDatabase(dir / "game.bin", oldNames, *names, *listing, renumbering, gameOrder);
  // Uses the order of game.bin, so both files must hold the same number of records; links to game
  // records then mean the same position in either.
  ShuffleDatabase(dir / "game_xbox.bin", oldNames, *names, *listing, renumbering, gameOrder);
  ShuffleDatabase(dir / "script.bin", oldNames, *names, *listing, renumbering,
                  renumbering.records[LinkDestination::ScriptBINEntryID]);
  ShuffleDatabase(dir / "frontend.bin", oldNames, *names, *listing, renumbering,
                  renumbering.records[LinkDestination::FrontEndBINEntryID]);
  // Saved after the databases, which are built with this table, so that a name added on their
  // behalf would not be missed.
  names->Save(dir / "names.bin");

  for (BIGShuffle* shuffle : {&textures, &text, &graphics, &shaders}) {
    Replace(*shuffle->shuffled, *shuffle->old, shuffle->old->OriginalFileName());
  }
  ShuffleBBB(dir / "level.wad");
  ShuffleBBB(dir / "level.stb");
}

}  // namespace Myrel::Samples
