/*
 * Carries the contents of a package into the archives and databases that m_Refs reaches. Run
 * drives it all: StepBank decides whether a step can go ahead, the merge methods replace or add
 * entries, and the link methods then look names up again, because IDs and indexes in the target
 * may differ from those in the package. The merge methods return what they merged, and this is
 * what the link methods work on. Each step writes its outcome to the shared m_Report. Absent banks
 * and names that cannot be found are reported and the work goes on, while damaged metadata throws
 * out of Run.
 */
#include "myrel/modpackage/internal/PackageApplier.h"

#include <algorithm>
#include <set>

#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/gamebin/KeyPath.h"
#include "myrel/models/Model.h"
#include "myrel/modpackage/NameValueCollection.h"
#include "myrel/modpackage/internal/LinkNames.h"
#include "myrel/modpackage/internal/TextureKeys.h"

namespace Myrel::ContentManagement {

using Archives::AssetArchive;
using Archives::AssetBank;
using Archives::AssetEntry;
using Archives::BIGBank;
using Archives::GameBINArchive;
using Archives::GameBINEntry;
using GameBIN::LinkReferences;
using GameBIN::Member;

// An asset bank of the package and the bank of the target it merges into.
struct PackageApplier::AssetStep {
  const char* packageBank;
  AssetArchive* target;
  // Checked against the target's bank count in MergeAssets before it is used as an index.
  int32_t targetBank;
  const char* targetName;  // as the report names it
};

// A records bank of the package, its metadata bank and the target database.
struct PackageApplier::RecordStep {
  const char* records;
  // Its entries pair with those of the records bank by position, see ResolveRecordLinks.
  const char* metadata;
  GameBINArchive* target;
  // Used in the report, also as the front of a record's owner text, "game:" and the record's name.
  const char* database;
  bool unnamedByIndex;  // the main database finds an unnamed record by its index
};

namespace {

// Takes the bytes up to the first zero, or the whole sub-header when it has none: 'C', 'A', 0, 7
// gives "CA". An empty sub-header gives an empty definition name.
std::string DefinitionOfSubHeader(const AssetEntry& entry) {
  const std::vector<uint8_t> subHeader = entry.SubHeader();
  const auto end = std::find(subHeader.begin(), subHeader.end(), uint8_t{0});
  return CodePage::ToUtf8(std::string(subHeader.begin(), end));
}

// The bank and entry name go along as the source that a FormatError reports, so a damaged entry
// can be found in the package. The error is not caught in this class.
NameValueCollection ReadMetadata(AssetEntry& metadata, const char* bank) {
  return NameValueCollection::Deserialize(metadata.Data(),
                                          std::string(bank) + " entry '" + metadata.DevSymbolName() + "'");
}

}  // namespace

// Keeps references only: the package, the definitions and the link references have to outlive the
// applier.
PackageApplier::PackageApplier(const Archives::BIGArchive& package, const GameBIN::DefinitionDB& defs,
                               const LinkReferences& refs)
    : m_Package(package), m_Defs(defs), m_Refs(refs) {}

BIGBank* PackageApplier::PackageBank(const char* name) const { return m_Package.FindBankByName(name); }

// The order of the checks decides what is reported. An absent bank is reported, an empty one is
// passed over silently even when its target is closed, and a closed target is reported only when
// there was something to merge.
BIGBank* PackageApplier::StepBank(const char* name, bool targetOpen, const std::string& target) {
  BIGBank* bank = PackageBank(name);
  if (bank == nullptr) {
    m_Report.SkippedSteps.push_back({name, "the package has no such bank"});
    return nullptr;
  }
  if (bank->EntryCount() == 0) return nullptr;
  if (!targetOpen) {
    m_Report.SkippedSteps.push_back({name, "the installation has no " + target});
    return nullptr;
  }
  return bank;
}

ModPackageReport PackageApplier::Run() {
  // Main textures have to be merged before graphics, because the models' texture names are looked
  // up in bank 1 of the target and may name textures that this package brings.
  const AssetStep assetSteps[] = {
      {"FinalQuorneWAD", m_Refs.FinalQuorneWAD(), 0, "level archive FinalQuorneWAD"},
      {"FinalQuorneSTB", m_Refs.FinalQuorneSTB(), 0, "level archive FinalQuorneSTB"},
      {"text", m_Refs.Text(), 0, "text archive"},
      {"effects", m_Refs.Effects(), 0, "effects archive"},
      {"frontendtextures", m_Refs.FrontEndBIG(), 0, "front-end texture archive"},
      {"guitextures", m_Refs.Textures(), 0, "texture archive"},
      {"maintextures", m_Refs.Textures(), 1, "texture archive with a bank 1"},
  };
  for (const AssetStep& step : assetSteps) MergeAssets(step);
  ApplyModelTextures(MergeAssets({"graphics", m_Refs.Graphics(), 0, "graphics archive"}));
  AddNames();
  const RecordStep game{"GameBINEntries", "GameBINLinkMetaData", m_Refs.Game(), "game", true};
  const RecordStep script{"ScriptBINEntries", "ScriptBINLinkMetaData", m_Refs.Script(), "script", false};
  const RecordStep frontEnd{"FrontEndBINEntries", "FrontEndBINLinkMetaData", m_Refs.FrontEndBIN(), "frontend", false};
  // All three databases are merged before any link is resolved, so a game record can link to a
  // script record that the same package adds.
  const Records gameRecords = MergeRecords(game);
  const Records scriptRecords = MergeRecords(script);
  const Records frontEndRecords = MergeRecords(frontEnd);
  ResolveRecordLinks(game, gameRecords);
  ResolveRecordLinks(script, scriptRecords);
  ResolveRecordLinks(frontEnd, frontEndRecords);
  // The report is moved out, so an applier serves for one Run.
  return std::move(m_Report);
}

std::vector<AssetEntry*> PackageApplier::MergeAssets(const AssetStep& step) {
  std::vector<AssetEntry*> merged;
  // An archive with too few banks counts as not open: with one bank, "maintextures" asks for bank
  // 1, and the step is reported as skipped instead of indexing past the end.
  const bool open = step.target != nullptr && step.targetBank < step.target->Count();
  BIGBank* bank = StepBank(step.packageBank, open, step.targetName);
  if (bank == nullptr) return merged;
  AssetBank& target = (*step.target)[step.targetBank];
  for (int32_t i = 0; i < bank->EntryCount(); ++i) {
    // Collects the target's entries, not the package's, since the texture step must change the
    // merged copies.
    merged.push_back(&MergeEntry(bank->Entries(i), target, step.packageBank));
  }
  return merged;
}

// An entry of the same symbol name is replaced in place and keeps its ID; its sub-header is
// replaced too, since for textures and models it describes the data. Others are added with a
// fresh ID of the bank.
AssetEntry& PackageApplier::MergeEntry(AssetEntry& entry, AssetBank& target, const char* packageBank) {
  const std::string symbol = entry.DevSymbolName();
  if (AssetEntry* existing = target.FindEntryBySymbolName(symbol)) {
    existing->SetDevSymbolName(symbol);
    existing->SetDevCRC(entry.DevCRC());
    existing->SetDevFileType(entry.DevFileType());
    existing->SetDevSources(entry.DevSources());
    existing->SetType(entry.Type());
    existing->SetData(entry.Data());
    existing->SetSubHeader(entry.SubHeader());
    m_Report.Assets.push_back({packageBank, symbol, existing->ID(), true});
    return *existing;
  }
  auto copy = std::make_unique<AssetEntry>(entry, target);
  // The copy still carries its ID from the package, which another entry of the target bank may
  // already use.
  copy->SetID(target.GetNewID());
  // Taken before the move, after which copy is null and can no longer be used to reach the entry.
  AssetEntry& added = *copy;
  target.AddEntry(std::move(copy));
  m_Report.Assets.push_back({packageBank, symbol, added.ID(), false});
  return added;
}

// Metadata is asked for only when a model was merged, so a package with other graphics entries
// alone gets no report of a missing bank. A model without its own metadata entry is reported and
// keeps the texture IDs it came with.
void PackageApplier::ApplyModelTextures(const std::vector<AssetEntry*>& merged) {
  const bool anyModel =
      std::any_of(merged.begin(), merged.end(), [](const AssetEntry* e) { return IsModelType(e->Type()); });
  if (!anyModel) return;
  BIGBank* metadata = PackageBank("graphicsLinkMetaData");
  if (metadata == nullptr) {
    m_Report.SkippedSteps.push_back({"graphicsLinkMetaData", "the package has no such bank"});
    return;
  }
  for (AssetEntry* model : merged) {
    if (!IsModelType(model->Type())) continue;
    AssetEntry* keys = metadata->FindEntryBySymbolName(model->DevSymbolName());
    if (keys == nullptr) {
      m_Report.SkippedSteps.push_back({"graphicsLinkMetaData", "no texture keys for " + model->DevSymbolName()});
      continue;
    }
    ApplyTextureKeys(*model, *keys);
  }
}

// Walks every level, material and texture slot, builds the slot's key and looks the recorded name
// up among the target's main textures. A slot without a key, or whose name finds nothing, is
// passed over; the latter is reported with its key and name.
void PackageApplier::ApplyTextureKeys(AssetEntry& model, AssetEntry& metadata) {
  const NameValueCollection keys = ReadMetadata(metadata, "graphicsLinkMetaData");
  AssetBank* textures = nullptr;
  // Stays null when the archive is closed or has no bank 1. The keys are still walked then, so
  // that each one is reported as "not open".
  if (m_Refs.Textures() != nullptr && m_Refs.Textures()->Count() > 1) textures = &(*m_Refs.Textures())[1];
  Model decoded(model);
  for (uint32_t l = 0; l < decoded.LODCount(); ++l) {
    ModelLOD& lod = *decoded.LODs(static_cast<int32_t>(l));
    for (int32_t m = 0; m < lod.MaterialCount(); ++m) {
      Material material = *lod.Materials(static_cast<uint32_t>(m));
      for (const TextureSlot& slot : kTextureSlots) {
        const std::string key = TextureKey(l, static_cast<uint32_t>(m), slot);
        const auto name = keys.Get(key);
        if (!name) continue;
        const AssetEntry* texture = textures != nullptr ? textures->FindEntryBySymbolName(*name) : nullptr;
        if (texture == nullptr) {
          m_Report.Unresolved.push_back(
              {model.DevSymbolName(), key, *name, std::nullopt, textures != nullptr ? "not found" : "not open"});
          continue;
        }
        (material.*slot.set)(texture->ID());
        m_Report.Resolved.push_back({model.DevSymbolName(), key, *name, std::to_string(texture->ID()), ""});
      }
    }
  }
  // Runs once after all slots, even when no name was found.
  decoded.CompileToEntry(model);
}

void PackageApplier::AddNames() {
  BIGBank* names = StepBank("names", m_Refs.Names() != nullptr, "names table");
  if (names == nullptr) return;
  for (int32_t i = 0; i < names->EntryCount(); ++i) {
    // An entry contributes its symbol name alone; its data and ID are not read.
    const std::string name = names->Entries(i).DevSymbolName();
    m_Refs.Names()->AddEntry(name);
    m_Report.NamesAdded.push_back(name);
  }
}

// Finds each package record in the database and replaces its data, or adds it as a new record. The
// result keeps the order of the package bank with one element per entry, which ResolveRecordLinks
// relies on to pair records with metadata.
PackageApplier::Records PackageApplier::MergeRecords(const RecordStep& step) {
  Records merged;
  BIGBank* bank = StepBank(step.records, step.target != nullptr, std::string(step.database) + " database");
  if (bank == nullptr) return merged;
  GameBINArchive& database = *step.target;
  for (int32_t i = 0; i < bank->EntryCount(); ++i) {
    AssetEntry& entry = bank->Entries(i);
    const std::string name = entry.DevSymbolName();
    std::shared_ptr<GameBINEntry> record;
    // In the main database an unnamed entry is matched by its ID as an index: with 10 records, ID
    // 7 replaces record 7, while ID 12 is out of range and leads to an added record. In the other
    // databases the name is looked up even when empty.
    if (!name.empty() || !step.unnamedByIndex) {
      record = database.GetEntryByName(name);
    } else if (entry.ID() < static_cast<uint32_t>(database.EntryCount())) {
      record = database.Entries(static_cast<int32_t>(entry.ID()));
    }
    const bool replaced = record != nullptr;
    if (replaced) {
      record->SetData(entry.Data());
    } else {
      // The definition name from the sub-header is needed only here; a replaced record is given
      // new data and nothing else.
      record = database.AddEntry(name, DefinitionOfSubHeader(entry), entry.Data());
    }
    m_Report.Records.push_back({step.database, name, database.GetEntryIndex(record), replaced});
    merged.push_back(std::move(record));
  }
  return merged;
}

// The i-th metadata entry belongs to the i-th record entry; entries whose names disagree, or
// metadata past the last record, are reported and left alone.
void PackageApplier::ResolveRecordLinks(const RecordStep& step, const Records& merged) {
  // Also covers a skipped record step. Past this line the records bank is known to exist, which is
  // why its pointer is dereferenced below without a check.
  if (merged.empty()) return;
  BIGBank* metadata = PackageBank(step.metadata);
  if (metadata == nullptr) {
    m_Report.SkippedSteps.push_back({step.metadata, "the package has no such bank"});
    return;
  }
  const BIGBank& records = *PackageBank(step.records);
  // With 5 metadata entries and 3 records, 3 are paired and the other 2 are reported at the end.
  // With fewer metadata entries than records, the remaining records keep their links as merged.
  const int32_t paired = std::min(metadata->EntryCount(), static_cast<int32_t>(merged.size()));
  for (int32_t i = 0; i < paired; ++i) {
    AssetEntry& keys = metadata->Entries(i);
    const std::string recordName = records.Entries(i).DevSymbolName();
    // The name comes from the package's own record entry, so two unnamed entries agree as well.
    if (keys.DevSymbolName() != recordName) {
      m_Report.SkippedSteps.push_back({step.metadata, "entry " + std::to_string(i) + " is '" + keys.DevSymbolName() +
                                                          "' but record " + std::to_string(i) + " is '" + recordName +
                                                          "': its links are left as they are"});
      continue;
    }
    ResolveLinks(step, *merged[static_cast<size_t>(i)], keys);
  }
  if (metadata->EntryCount() > paired) {
    m_Report.SkippedSteps.push_back(
        {step.metadata, std::to_string(metadata->EntryCount() - paired) + " entries without a record"});
  }
}

// Decodes the record by its definition, visits its linked members and stores for each recorded
// name the number it has in the target, then writes the record back. Members without a key keep
// their number.
void PackageApplier::ResolveLinks(const RecordStep& step, GameBINEntry& record, Archives::AssetEntry& metadata) {
  const NameValueCollection keys = ReadMetadata(metadata, step.metadata);
  // Without keys there is nothing to renumber, and the record is left exactly as merged.
  if (keys.Count() == 0) return;
  const std::string owner = std::string(step.database) + ":" + record.Name();
  auto type = m_Defs.GetDefinition(record.Definition());
  // Without the definition the data cannot be split into members, so every key is reported and the
  // record is not written.
  if (!type) {
    for (const auto& item : keys.Items()) {
      m_Report.Unresolved.push_back({owner, item.key, *keys.Get(item.key), std::nullopt, "no definition type"});
    }
    return;
  }
  // Kept for WriteKeepingTail below, which needs the result of this very read.
  const int32_t consumed = type->ReadIn(record);
  std::set<std::string> visited;
  GameBIN::ForEachLinkedMember(*type, [&](const std::string& path, Member& member) {
    const auto name = keys.Get(path);
    if (!name) return;
    visited.insert(path);
    const NumberLookup lookup = NumberOfName(m_Refs, member.Link()->To(), *name);
    if (!lookup.number) {
      m_Report.Unresolved.push_back({owner, path, *name, std::nullopt, lookup.problem});
      return;
    }
    // A number the member cannot hold becomes a report line, so the members after it are still
    // visited.
    try {
      LinkReferences::StorePickedNumber(member, *lookup.number);
      m_Report.Resolved.push_back({owner, path, *name, member.ValueText(), ""});
    } catch (const Error&) {
      m_Report.Unresolved.push_back(
          {owner, path, *name, std::nullopt,
           "the number " + GameBIN::FormatMemberValue(*lookup.number) + " does not fit the member"});
    }
  });
  for (const auto& item : keys.Items()) {
    if (!visited.contains(item.key)) {
      m_Report.Unresolved.push_back({owner, item.key, *keys.Get(item.key), std::nullopt, "no linked member here"});
    }
  }
  // Written after all members are done, also when none of the names could be resolved.
  type->WriteKeepingTail(record, consumed);
}

}  // namespace Myrel::ContentManagement
