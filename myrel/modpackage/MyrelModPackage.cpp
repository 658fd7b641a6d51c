/*
 * Copies entries, records and names out of one installation into the banks of a package archive,
 * and stores beside them the names behind the numbers they use. Asset entries are routed by the
 * bank they come from, records by their database, and each record or model gets a metadata entry
 * under its own name. AddDifferences drives these same steps from a comparison result. Metadata is
 * worked out before a copy is added, so an item that cannot be decoded leaves nothing behind.
 * Apply hands the finished archive to PackageApplier, which merges it into a target.
 */
#include "myrel/modpackage/MyrelModPackage.h"

#include <algorithm>

#include "myrel/archives/BBBBank.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/gamebin/KeyPath.h"
#include "myrel/models/Model.h"
#include "myrel/modpackage/internal/LinkNames.h"
#include "myrel/modpackage/internal/PackageApplier.h"
#include "myrel/modpackage/internal/TextureKeys.h"

namespace Myrel::ContentManagement {

using Archives::AssetBank;
using Archives::AssetEntry;
using Archives::BBBBank;
using Archives::BIGArchive;
using Archives::BIGBank;
using Archives::GameBINArchive;
using Archives::GameBINEntry;
using GameBIN::DefinitionDB;
using GameBIN::DefinitionType;
using GameBIN::LinkReferences;
using GameBIN::Member;

namespace {

// The two banks of one database's records: the records and their link metadata.
struct RecordBanks {
  const char* records;
  const char* metadata;
  const char* database;  // as reports name it
};

// The bank names have to match kBankNames: they are looked up by name, and RequireBank throws on
// one that is not found.
constexpr RecordBanks kGameBanks{"GameBINEntries", "GameBINLinkMetaData", "game"};
constexpr RecordBanks kScriptBanks{"ScriptBINEntries", "ScriptBINLinkMetaData", "script"};
constexpr RecordBanks kFrontEndBanks{"FrontEndBINEntries", "FrontEndBINLinkMetaData", "frontend"};

// The package bank that entries of the BIG bank `name` go to, or none.
const char* PackageBankOfBIGBank(const std::string& name) {
  // Names are compared exactly. A bank that is not in this table has no route, and AddAssetEntry
  // then adds nothing from it.
  static constexpr std::pair<const char*, const char*> kRoutes[] = {
      {"MBANK_ALLMESHES", "graphics"},   {"GBANK_GUI_PC", "guitextures"},
      {"GBANK_MAIN_PC", "maintextures"}, {"GBANK_FRONT_END_PC", "frontendtextures"},
      {"TEXT_ENGLISH_MAIN", "text"},     {"PARTICLE_MAIN_PC", "effects"},
  };
  for (const auto& [bank, package] : kRoutes) {
    if (name == bank) return package;
  }
  return nullptr;
}

// The main textures are the second bank of the textures archive, hence the need for at least two
// banks.
AssetBank* MainTextures(const LinkReferences& refs) {
  BIGArchive* textures = refs.Textures();
  if (textures == nullptr || textures->Count() < 2) return nullptr;
  return &(*textures)[1];
}

// Null means that the type is unknown. A record that does not fit a known type throws instead, and
// the caller passes that on.
std::unique_ptr<DefinitionType> DecodedDefinition(const DefinitionDB& defs, const GameBINEntry& record) {
  auto type = defs.GetDefinition(record.Definition());
  if (type) type->ReadIn(record);
  return type;
}

// The try block surrounds a single member, so one unusable number costs one key and the other
// links of the record are still recorded.
NameValueCollection RecordLinkKeys(DefinitionType& type, const LinkReferences& refs) {
  NameValueCollection keys;
  GameBIN::ForEachLinkedMember(type, [&](const std::string& path, Member& member) {
    try {
      if (const auto name = NameOfLinkedNumber(refs, member)) keys.Add(path, *name);
    } catch (const std::exception&) {
      // A member whose number names nothing usable is left without a key.
    }
  });
  return keys;
}

// The definition name in the code page's bytes with a closing zero: "CREATURE" becomes nine bytes.
std::vector<uint8_t> DefinitionSubHeader(const std::string& definition) {
  const std::string bytes = CodePage::FromUtf8(definition);
  std::vector<uint8_t> subHeader(bytes.begin(), bytes.end());
  subHeader.push_back(0);
  return subHeader;
}

// The entry carries the name of the record or model it describes, which is how AddDifferences
// finds it again. An empty collection is stored as well.
void AddMetadata(BIGBank& bank, const std::string& name, const NameValueCollection& collection) {
  auto entry = std::make_unique<AssetEntry>(name, bank.GetNewID(), 0, bank);
  entry->SetData(collection.Serialize());
  bank.AddEntry(std::move(entry));
}

NameValueCollection TextureKeys(AssetEntry& model, const LinkReferences& linkrefs) {
  NameValueCollection keys;
  // Loaded before the check for textures, so a model that does not load throws even when there are
  // no main textures.
  Model decoded(model);
  AssetBank* textures = MainTextures(linkrefs);
  if (textures == nullptr) return keys;
  ForEachMaterialTexture(decoded, [&](const std::string& key, uint32_t id) {
    // A texture ID without an entry in the main textures has no name to record and gets no key.
    if (const AssetEntry* texture = textures->FindEntryByID(id)) keys.Add(key, texture->DevSymbolName());
  });
  return keys;
}

// Adds one entry to each of the two banks per record, so position n in the metadata belongs to
// position n in the records. All checks and the decoding come first; returns the number of link
// keys.
int32_t AddRecord(BIGBank& records, BIGBank& metadata, const RecordBanks& banks, GameBINArchive* database,
                  const std::shared_ptr<GameBINEntry>& entry, const DefinitionDB& defs,
                  const LinkReferences& linkrefs) {
  if (entry == nullptr) throw Error("no record to add to the mod package");
  if (database == nullptr) throw Error("the " + std::string(banks.database) + " database is not open");
  const int32_t index = database->GetEntryIndex(entry);
  if (index < 0) {
    throw Error("the record '" + entry->Name() + "' is not in the " + std::string(banks.database) + " database");
  }
  // Decoded before anything is added, so that the two banks stay in step when it fails.
  auto type = DecodedDefinition(defs, *entry);
  // A record of unknown type gets an empty collection, and its metadata entry is still written to
  // keep the banks in step.
  const NameValueCollection keys = type ? RecordLinkKeys(*type, linkrefs) : NameValueCollection{};

  // The record's index becomes the entry's ID, so a record at position 4 is stored under ID 4. An
  // unnamed record can be matched only by this number.
  auto copy = std::make_unique<AssetEntry>(entry->Name(), static_cast<uint32_t>(index), 0, records);
  copy->SetDevSymbolName(entry->Name());
  copy->SetData(entry->Data());
  copy->SetSubHeader(DefinitionSubHeader(entry->Definition()));
  records.AddEntry(std::move(copy));
  AddMetadata(metadata, entry->Name(), keys);
  return keys.Count();
}

}  // namespace

MyrelModPackage::MyrelModPackage() : m_Archive(std::make_unique<BIGArchive>(kContentType)) {
  // Bank IDs follow the position in kBankNames, so "names" gets ID 6. Reordering that array would
  // change the IDs in new packages.
  for (uint32_t id = 0; id < kBankNames.size(); ++id) {
    m_Archive->AddBank(std::make_unique<BIGBank>(kBankNames[id], id, 1, *m_Archive));
  }
}

MyrelModPackage::MyrelModPackage(const std::string& filename)
    : m_Archive(std::make_unique<BIGArchive>(filename, Archives::OpenMode::ReadOnly)) {
  // The content type is known only once the archive is open, so a wrong one is closed again before
  // the throw.
  if (m_Archive->ContentType() != kContentType) {
    m_Archive->Close();
    throw Error("Invalid file content type.");
  }
}

MyrelModPackage::~MyrelModPackage() = default;
// A package that was moved from has no archive left and may only be destroyed or assigned to.
MyrelModPackage::MyrelModPackage(MyrelModPackage&&) noexcept = default;
MyrelModPackage& MyrelModPackage::operator=(MyrelModPackage&&) noexcept = default;

// Picks the target bank from where the entry lives now, copies the entry into it and, for a model,
// records its texture names.
BIGBank* MyrelModPackage::AddAssetEntry(AssetEntry& entry, const LinkReferences& linkrefs) {
  const char* target = nullptr;
  if (const auto* big = dynamic_cast<const BIGBank*>(&entry.Bank())) {
    target = PackageBankOfBIGBank(big->Name());
  } else if (dynamic_cast<const BBBBank*>(&entry.Bank()) != nullptr) {
    const Archives::AssetArchive* archive = &entry.Bank().Archive();
    // Level archives are told apart by object and not by name, so `linkrefs` must belong to the
    // installation that the entry comes from.
    if (archive == linkrefs.FinalQuorneWAD()) {
      target = "FinalQuorneWAD";
    } else if (archive == linkrefs.FinalQuorneSTB()) {
      target = "FinalQuorneSTB";
    }
  }
  BIGBank* bank = target != nullptr ? Bank(target) : nullptr;
  if (bank == nullptr) return nullptr;
  auto copy = std::make_unique<AssetEntry>(entry, *bank);
  // Stays valid when the pointer is moved into the bank below, because the entry itself does not
  // move.
  AssetEntry& added = *copy;
  // The keys are read before the copy is added, so that a model that does not load adds nothing.
  std::optional<NameValueCollection> keys;
  // An unset value means "not a model", while a model without textures gets an empty collection
  // and so still a metadata entry. The string_view makes this a comparison of text and not of
  // pointers.
  if (std::string_view(target) == "graphics" && IsModelType(added.Type())) keys = TextureKeys(added, linkrefs);
  bank->AddEntry(std::move(copy));
  if (keys) {
    if (BIGBank* metadata = Bank("graphicsLinkMetaData")) AddMetadata(*metadata, added.DevSymbolName(), *keys);
  }
  return bank;
}

int32_t MyrelModPackage::AddGameBINEntity(const std::shared_ptr<GameBINEntry>& entry, const DefinitionDB& defs,
                                          const LinkReferences& linkrefs) {
  return AddRecord(RequireBank(kGameBanks.records), RequireBank(kGameBanks.metadata), kGameBanks, linkrefs.Game(),
                   entry, defs, linkrefs);
}

int32_t MyrelModPackage::AddScriptBINEntity(const std::shared_ptr<GameBINEntry>& entry, const DefinitionDB& defs,
                                            const LinkReferences& linkrefs) {
  return AddRecord(RequireBank(kScriptBanks.records), RequireBank(kScriptBanks.metadata), kScriptBanks,
                   linkrefs.Script(), entry, defs, linkrefs);
}

int32_t MyrelModPackage::AddFrontEndBINEntity(const std::shared_ptr<GameBINEntry>& entry, const DefinitionDB& defs,
                                              const LinkReferences& linkrefs) {
  return AddRecord(RequireBank(kFrontEndBanks.records), RequireBank(kFrontEndBanks.metadata), kFrontEndBanks,
                   linkrefs.FrontEndBIN(), entry, defs, linkrefs);
}

// A package opened from a file is checked for its content type only, so a bank can be missing and
// is checked for at each use.
BIGBank& MyrelModPackage::RequireBank(const char* name) const {
  BIGBank* bank = Bank(name);
  if (bank == nullptr) throw Error(std::string("the mod package has no bank ") + name);
  return *bank;
}

// The name travels as the symbol name of an entry without data.
void MyrelModPackage::AddName(const std::string& name) {
  BIGBank& names = RequireBank("names");
  names.AddEntry(std::make_unique<AssetEntry>(name, names.GetNewID(), 0, names));
}

namespace {

// A bank index of 0 or more selects the bank by position; a negative one means a BIG bank found by
// name. Null when the archive, the bank or the entry is not found.
AssetEntry* ModifiedEntry(const Difference& d, const Installation& modified) {
  for (const auto& opened : modified.Archives()) {
    if (opened.file != d.file) continue;
    Archives::AssetBank* bank = nullptr;
    if (d.bankIndex >= 0) {
      if (d.bankIndex < opened.archive->Count()) bank = &(*opened.archive)[d.bankIndex];
    } else if (auto* big = dynamic_cast<BIGArchive*>(opened.archive)) {
      bank = big->FindBankByName(d.place);
    }
    return bank != nullptr ? bank->FindEntryBySymbolName(d.name) : nullptr;
  }
  return nullptr;
}

}  // namespace

// Gives one result per difference, in the same order. Each result points into `differences`, so
// that vector must outlive the returned one. When a step throws, what was packed before it stays
// in the package.
std::vector<MyrelModPackage::PackedDifference> MyrelModPackage::AddDifferences(
    const std::vector<Difference>& differences, const Installation& modified) {
  std::vector<PackedDifference> packed;
  const LinkReferences& refs = modified.Refs();
  for (const Difference& d : differences) {
    PackedDifference p{&d, nullptr, 0, ""};
    // Tested before the subject, since it holds for every subject: a removed name would otherwise
    // be added.
    if (d.action == Difference::Action::Removed) {
      p.reason = "removed: a package only adds and replaces";
    } else if (d.subject == Difference::Subject::Bank) {
      p.reason = "a new bank: a package adds to the banks the target has";
    } else if (d.subject == Difference::Subject::Name) {
      AddName(d.name);
      p.bank = &RequireBank("names");
    } else if (d.subject == Difference::Subject::Entry) {
      AssetEntry* entry = ModifiedEntry(d, modified);
      if (entry == nullptr) throw Error(d.fileName + ": bank '" + d.place + "' has no entry " + d.name);
      // Noted before AddAssetEntry, which may load the data to copy it, so that only data loaded
      // for this copy is purged.
      const bool held = entry->HoldsData();
      p.bank = AddAssetEntry(*entry, refs);
      if (!held) entry->Purge();
      if (p.bank == nullptr) {
        p.reason = "bank '" + d.place + "' has no place in a mod package";
      } else if (p.bank->Name() == "graphics") {
        // AddAssetEntry returns only the bank, so the number of keys is read back from the
        // metadata just stored. An entry that is not a model has none and keeps 0.
        if (AssetEntry* keys = RequireBank("graphicsLinkMetaData").FindEntryBySymbolName(d.name)) {
          p.links = NameValueCollection::Deserialize(keys->Data()).Count();
        }
      }
    } else {
      const bool game = d.place == kGameBanks.database;
      const bool script = d.place == kScriptBanks.database;
      // A place other than "game" or "script" is taken as the front-end database.
      const RecordBanks& banks = game ? kGameBanks : script ? kScriptBanks : kFrontEndBanks;
      GameBINArchive* database = game ? refs.Game() : script ? refs.Script() : refs.FrontEndBIN();
      // The index is a position in the modified installation, not in the one it was compared with.
      // Without a database the record is null, and AddRecord throws before adding anything.
      const auto record = database != nullptr ? database->Entries(d.index) : nullptr;
      p.links = AddRecord(RequireBank(banks.records), RequireBank(banks.metadata), banks, database, record,
                          modified.Defs(), refs);
      p.bank = &RequireBank(banks.records);
    }
    packed.push_back(std::move(p));
  }
  return packed;
}

void MyrelModPackage::Save(const std::string& filename) { m_Archive->Recompile(filename); }

void MyrelModPackage::Close() { m_Archive->Close(); }

// The applier is built for this one run and works on the package's own archive; its errors pass
// through to the caller.
ModPackageReport MyrelModPackage::Apply(const DefinitionDB& defs, const LinkReferences& linkrefs) {
  return PackageApplier(*m_Archive, defs, linkrefs).Run();
}

}  // namespace Myrel::ContentManagement
