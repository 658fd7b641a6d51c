#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/databases/GameBINEntry.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/LinkReferences.h"
#include "myrel/modpackage/Difference.h"
#include "myrel/modpackage/Installation.h"
#include "myrel/modpackage/ModPackageReport.h"
#include "myrel/modpackage/NameValueCollection.h"

namespace Myrel::ContentManagement {

// A mod package: a BIG archive of content type 510 whose sixteen banks carry asset entries,
// database records and names copied from one installation, with every reference they make
// recorded by name (link metadata, a NameValueCollection per record or model), so that Apply can
// merge them into another installation and turn the names into its own numbers.
//
//   ID  bank                     holds
//    0  GameBINEntries           records of the main database (ID: index, sub-header: definition)
//    1  GameBINLinkMetaData      link keys of bank 0's records, one entry each, same order
//    2  ScriptBINEntries         records of the script database
//    3  ScriptBINLinkMetaData
//    4  FrontEndBINEntries       records of the front-end database
//    5  FrontEndBINLinkMetaData
//    6  names                    names to append to the names table (each entry's symbol name)
//    7  graphics                 entries of MBANK_ALLMESHES
//    8  graphicsLinkMetaData     texture keys of the models of bank 7 (LOD0.MAT1.BaseTexture)
//    9  maintextures             entries of GBANK_MAIN_PC
//   10  guitextures              entries of GBANK_GUI_PC
//   11  frontendtextures         entries of GBANK_FRONT_END_PC
//   12  effects                  entries of PARTICLE_MAIN_PC
//   13  text                     entries of TEXT_ENGLISH_MAIN
//   14  FinalQuorneWAD           entries of the level archive FinalQuorneWAD
//   15  FinalQuorneSTB           entries of the level archive FinalQuorneSTB
class MYREL_CM_API MyrelModPackage {
 public:
  static constexpr int32_t kContentType = 510;
  static constexpr std::array<const char*, 16> kBankNames = {"GameBINEntries",
                                                             "GameBINLinkMetaData",
                                                             "ScriptBINEntries",
                                                             "ScriptBINLinkMetaData",
                                                             "FrontEndBINEntries",
                                                             "FrontEndBINLinkMetaData",
                                                             "names",
                                                             "graphics",
                                                             "graphicsLinkMetaData",
                                                             "maintextures",
                                                             "guitextures",
                                                             "frontendtextures",
                                                             "effects",
                                                             "text",
                                                             "FinalQuorneWAD",
                                                             "FinalQuorneSTB"};

  // A new, empty package in memory with the sixteen banks (bank IDs 0 to 15, block size 1).
  MyrelModPackage();
  // Opens a package file. Myrel::Error "Invalid file content type." when it is a BIG archive of
  // another content type; the archive's own errors otherwise.
  explicit MyrelModPackage(const std::string& filename);
  ~MyrelModPackage();
  MyrelModPackage(const MyrelModPackage&) = delete;
  MyrelModPackage& operator=(const MyrelModPackage&) = delete;
  MyrelModPackage(MyrelModPackage&&) noexcept;
  MyrelModPackage& operator=(MyrelModPackage&&) noexcept;

  Archives::BIGArchive& Archive() const { return *m_Archive; }

  // Copies an asset entry into the bank its own bank maps to (by the BIG bank's name, or for a
  // BBB bank by the level archive of `linkrefs` it belongs to) and, for a model, adds its texture
  // keys to graphicsLinkMetaData. Returns the package bank, or nullptr when the entry has no
  // place in a package (nothing is added then).
  Archives::BIGBank* AddAssetEntry(Archives::AssetEntry& entry, const GameBIN::LinkReferences& linkrefs);

  // Copies a record of linkrefs.Game (script: linkrefs.Script, front end: linkrefs.FrontEndBIN)
  // with its link keys, and returns the number of keys recorded. The record is decoded first,
  // so a record that does not fit its definition type raises and adds nothing; one whose type
  // `defs` lacks is added with no keys. Myrel::Error when the database is not open or does not
  // list the record.
  int32_t AddGameBINEntity(const std::shared_ptr<Archives::GameBINEntry>& entry, const GameBIN::DefinitionDB& defs,
                           const GameBIN::LinkReferences& linkrefs);
  int32_t AddScriptBINEntity(const std::shared_ptr<Archives::GameBINEntry>& entry, const GameBIN::DefinitionDB& defs,
                             const GameBIN::LinkReferences& linkrefs);
  int32_t AddFrontEndBINEntity(const std::shared_ptr<Archives::GameBINEntry>& entry, const GameBIN::DefinitionDB& defs,
                               const GameBIN::LinkReferences& linkrefs);
  // Adds a name for the target's names table (bank "names").
  void AddName(const std::string& name);

  // What AddDifferences did with one difference.
  struct PackedDifference {
    const Difference* difference = nullptr;
    // The package bank it went to; nullptr when it was left out, for `reason`.
    Archives::BIGBank* bank = nullptr;
    int32_t links = 0;  // the link or texture keys recorded by name
    std::string reason;
  };
  // Adds what the differences from an installation to `modified` added or changed there: the
  // entries (from `modified`, each with its keys, as AddAssetEntry does), the records (as
  // AddGameBINEntity and its kin do) and the names added. A package only adds and replaces, so
  // what was removed is left out, as are entries of banks with no place in a package.
  std::vector<PackedDifference> AddDifferences(const std::vector<Difference>& differences,
                                               const Installation& modified);

  // Writes the package (atomically; never over the file it was opened from).
  void Save(const std::string& filename);
  void Close();

  // Merges the package into the installation of `linkrefs`, in memory only: asset banks (entries
  // matched by symbol name keep their ID, new ones get a fresh ID), model texture IDs, names,
  // records (matched by name, unnamed ones by index), then the links of the merged records.
  // Errors of the archives, databases, models and schema pass through and leave the target
  // objects part-changed: a host saves nothing unless Apply returned.
  ModPackageReport Apply(const GameBIN::DefinitionDB& defs, const GameBIN::LinkReferences& linkrefs);

 private:
  Archives::BIGBank* Bank(const char* name) const { return m_Archive->FindBankByName(name); }
  Archives::BIGBank& RequireBank(const char* name) const;

  std::unique_ptr<Archives::BIGArchive> m_Archive;
};

}  // namespace Myrel::ContentManagement
