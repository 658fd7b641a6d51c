#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/BBBArchive.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/LinkReferences.h"

namespace Myrel::ContentManagement {

// The files of an installation, each of which a folder holds under the name the sample gives it.
enum class InstallationFile {
  Names,
  Game,
  Script,
  FrontEndBIN,
  Definitions,
  Graphics,
  Textures,
  Text,
  Effects,
  FrontEndBIG,
  FinalQuorneWAD,
  FinalQuorneSTB,
};

// An installation opened read-only from its folder: the names table, the three databases, the
// definition listing and the archives, with the LinkReferences that resolve links among them. A
// file it lacks is left out (its slot stays empty); without a listing the records carry no links.
// Archives are opened without reading entry data, which each entry reads on first use.
class MYREL_CM_API Installation {
 public:
  using Paths = std::map<InstallationFile, std::filesystem::path>;

  struct KnownFile {
    InstallationFile file;
    const char* name;  // in the folder: "game.bin"
  };
  // Every file an installation may hold, in the order they are opened and compared.
  static const std::vector<KnownFile>& KnownFiles();
  static const char* DefaultName(InstallationFile file);

  // The file an installation holds under the name `fileName` (game.bin), or none.
  static std::optional<InstallationFile> FileNamed(const std::string& fileName);
  // The file a BIG archive stands for by its banks: models, textures, texts, front-end textures
  // by the banks they hold; effects (entries without a kind of their own) otherwise.
  static InstallationFile FileOfBanks(const Archives::BIGArchive& archive);

  // The files of `dir` found by their default names, each replaced by the path `chosen` gives
  // it. Myrel::Error when `dir` is no folder or a chosen path does not exist.
  static Paths FindFiles(const std::filesystem::path& dir, const Paths& chosen = {});

  // Opens every file of `paths`. A database needs the names table (Myrel::Error otherwise).
  explicit Installation(const Paths& paths);
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  const GameBIN::LinkReferences& Refs() const { return m_Refs; }
  const GameBIN::DefinitionDB& Defs() const { return *m_Defs; }
  const Paths& Files() const { return m_Paths; }

  struct OpenArchive {
    InstallationFile file;
    std::filesystem::path path;
    Archives::AssetArchive* archive;
  };
  struct OpenDatabase {
    InstallationFile file;
    std::filesystem::path path;
    Archives::GameBINArchive* database;
    const char* what;  // "game", "script" or "frontend"
  };
  // The open archives and databases, in the order of KnownFiles.
  const std::vector<OpenArchive>& Archives() const { return m_Archives; }
  std::vector<OpenDatabase> Databases() const;
  Archives::NamesBINArchive* Names() const { return m_Names.get(); }
  // The path of an open file, empty when it is not open.
  std::filesystem::path PathOf(InstallationFile file) const;

  // The archive whose file is named `file` (its file name, or the path it was opened by), or nullptr.
  Archives::AssetArchive* ArchiveNamed(const std::string& file) const;

 private:
  void LoadDatabase(InstallationFile file, std::unique_ptr<Archives::GameBINArchive>& db,
                    void (GameBIN::LinkReferences::*set)(Archives::GameBINArchive*));
  template <class Archive>
  void LoadArchive(InstallationFile file, std::unique_ptr<Archive>& archive,
                   void (GameBIN::LinkReferences::*set)(Archive*));

  Paths m_Paths;
  std::unique_ptr<Archives::NamesBINArchive> m_Names;
  std::unique_ptr<Archives::GameBINArchive> m_Game, m_Script, m_FrontEndBIN;
  std::unique_ptr<GameBIN::DefinitionDB> m_Defs;
  std::unique_ptr<Archives::BIGArchive> m_Graphics, m_Textures, m_Text, m_Effects, m_FrontEndBIG;
  std::unique_ptr<Archives::BBBArchive> m_Wad, m_Stb;
  std::vector<OpenArchive> m_Archives;
  GameBIN::LinkReferences m_Refs;
};

}  // namespace Myrel::ContentManagement
