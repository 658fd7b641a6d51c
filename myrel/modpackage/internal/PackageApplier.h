#pragma once

#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/LinkReferences.h"
#include "myrel/modpackage/ModPackageReport.h"

namespace Myrel::ContentManagement {

// Merges one mod package into the installation of a LinkReferences, step by step: the asset
// banks (level archives, text, effects, front-end, GUI and main textures, graphics), the texture
// IDs of the merged models, the names, the records of the three databases, then the links of
// the merged records. Assets are merged before any link is resolved and names before records,
// so that every name finds the target's current numbers.
class MYREL_CM_LOCAL PackageApplier {
 public:
  PackageApplier(const Archives::BIGArchive& package, const GameBIN::DefinitionDB& defs,
                 const GameBIN::LinkReferences& refs);
  ModPackageReport Run();

 private:
  using Records = std::vector<std::shared_ptr<Archives::GameBINEntry>>;
  struct AssetStep;
  struct RecordStep;

  Archives::BIGBank* PackageBank(const char* name) const;
  // The package bank of a step, or nullptr (reported) when the step is to be skipped.
  Archives::BIGBank* StepBank(const char* name, bool targetOpen, const std::string& target);
  std::vector<Archives::AssetEntry*> MergeAssets(const AssetStep& step);
  Archives::AssetEntry& MergeEntry(Archives::AssetEntry& entry, Archives::AssetBank& target, const char* packageBank);
  void ApplyModelTextures(const std::vector<Archives::AssetEntry*>& merged);
  void ApplyTextureKeys(Archives::AssetEntry& model, Archives::AssetEntry& metadata);
  void AddNames();
  Records MergeRecords(const RecordStep& step);
  void ResolveRecordLinks(const RecordStep& step, const Records& merged);
  void ResolveLinks(const RecordStep& step, Archives::GameBINEntry& record, Archives::AssetEntry& metadata);

  const Archives::BIGArchive& m_Package;
  const GameBIN::DefinitionDB& m_Defs;
  const GameBIN::LinkReferences& m_Refs;
  ModPackageReport m_Report;
};

}  // namespace Myrel::ContentManagement
