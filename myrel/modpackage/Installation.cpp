/*
 * Locates the files of an installation, opens those present and connects them through one
 * LinkReferences object, so that records and assets can be resolved across files. FindFiles builds
 * the path map and the constructor loads from it, names table first because the databases are read
 * with it. A file missing from the map is skipped and its pointer stays null. The members own the
 * opened objects, while m_Refs and m_Archives hold plain pointers to them.
 */
#include "myrel/modpackage/Installation.h"

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

namespace fs = std::filesystem;
using Archives::BBBArchive;
using Archives::BIGArchive;
using Archives::GameBINArchive;
using Archives::NamesBINArchive;
using Archives::OpenMode;
using GameBIN::LinkReferences;

namespace {

// The listing used when the installation has none: no definition types, so records carry no links.
constexpr const char* kEmptyListing = "<MyrelExplorerDefinitionListing/>";

}  // namespace

// The one list of file kinds and their default names; lookups in both directions and the folder
// search all walk it.
const std::vector<Installation::KnownFile>& Installation::KnownFiles() {
  static const std::vector<KnownFile> kFiles = {
      {InstallationFile::Names, "names.bin"},
      {InstallationFile::Game, "game.bin"},
      {InstallationFile::Script, "script.bin"},
      {InstallationFile::FrontEndBIN, "frontend.bin"},
      {InstallationFile::Definitions, "definitions.xml"},
      {InstallationFile::Graphics, "graphics.big"},
      {InstallationFile::Textures, "textures.big"},
      {InstallationFile::Text, "text.big"},
      {InstallationFile::Effects, "effects.big"},
      {InstallationFile::FrontEndBIG, "frontend.big"},
      {InstallationFile::FinalQuorneWAD, "level.wad"},
      {InstallationFile::FinalQuorneSTB, "level.stb"},
  };
  return kFiles;
}

const char* Installation::DefaultName(InstallationFile file) {
  for (const KnownFile& known : KnownFiles()) {
    if (known.file == file) return known.name;
  }
  return "";
}

// Compares the whole string exactly, so a name with a folder or different letter case gives
// nullopt.
std::optional<InstallationFile> Installation::FileNamed(const std::string& fileName) {
  for (const KnownFile& known : KnownFiles()) {
    if (fileName == known.name) return known.file;
  }
  return std::nullopt;
}

// Tells what kind of archive this is from the banks inside it, without using its file name. The
// first bank found in table order decides, and an archive with none of them counts as Effects.
InstallationFile Installation::FileOfBanks(const BIGArchive& archive) {
  static constexpr std::pair<const char*, InstallationFile> kBanks[] = {
      {"MBANK_ALLMESHES", InstallationFile::Graphics},       {"GBANK_MAIN_PC", InstallationFile::Textures},
      {"GBANK_GUI_PC", InstallationFile::Textures},          {"TEXT_ENGLISH_MAIN", InstallationFile::Text},
      {"GBANK_FRONT_END_PC", InstallationFile::FrontEndBIG},
  };
  for (const auto& [bank, file] : kBanks) {
    if (archive.FindBankByName(bank) != nullptr) return file;
  }
  return InstallationFile::Effects;
}

Installation::Paths Installation::FindFiles(const fs::path& dir, const Paths& chosen) {
  if (!fs::is_directory(dir)) throw Error(dir.string() + ": not a folder");
  Paths paths;
  for (const KnownFile& known : KnownFiles()) {
    if (const auto it = chosen.find(known.file); it != chosen.end()) {
      // A file chosen explicitly must exist, whereas a default one that is absent from the folder
      // is simply left out of the result.
      if (!fs::exists(it->second)) throw Error(it->second.string() + ": no such file");
      paths[known.file] = it->second;
      continue;
    }
    const fs::path path = dir / known.name;
    if (fs::exists(path)) paths[known.file] = path;
  }
  return paths;
}

// The order matters: LoadDatabase needs m_Names, so the names table is opened before the three
// databases. Each step registers what it opened with m_Refs, and an error from a step ends
// construction.
Installation::Installation(const Paths& paths) : m_Paths(paths) {
  if (const auto it = m_Paths.find(InstallationFile::Names); it != m_Paths.end()) {
    m_Names = std::make_unique<NamesBINArchive>(it->second);
    m_Refs.SetNames(m_Names.get());
  }
  LoadDatabase(InstallationFile::Game, m_Game, &LinkReferences::SetGame);
  LoadDatabase(InstallationFile::Script, m_Script, &LinkReferences::SetScript);
  LoadDatabase(InstallationFile::FrontEndBIN, m_FrontEndBIN, &LinkReferences::SetFrontEndBIN);
  if (const auto it = m_Paths.find(InstallationFile::Definitions); it != m_Paths.end()) {
    m_Defs = std::make_unique<GameBIN::DefinitionDB>(it->second);
  } else {
    // Without a definitions file an empty listing stands in, so m_Defs is set on either path.
    m_Defs = GameBIN::DefinitionDB::FromText(kEmptyListing, "empty definition listing");
  }
  LoadArchive(InstallationFile::Graphics, m_Graphics, &LinkReferences::SetGraphics);
  LoadArchive(InstallationFile::Textures, m_Textures, &LinkReferences::SetTextures);
  LoadArchive(InstallationFile::Text, m_Text, &LinkReferences::SetText);
  LoadArchive(InstallationFile::Effects, m_Effects, &LinkReferences::SetEffects);
  LoadArchive(InstallationFile::FrontEndBIG, m_FrontEndBIG, &LinkReferences::SetFrontEndBIG);
  LoadArchive(InstallationFile::FinalQuorneWAD, m_Wad, &LinkReferences::SetFinalQuorneWAD);
  LoadArchive(InstallationFile::FinalQuorneSTB, m_Stb, &LinkReferences::SetFinalQuorneSTB);
}

Installation::~Installation() = default;

// Opens one database if the installation has it, stores it in the given member and passes it to
// m_Refs through the given setter. An absent file is no error, but a database without a names
// table is.
void Installation::LoadDatabase(InstallationFile file, std::unique_ptr<GameBINArchive>& db,
                                void (LinkReferences::*set)(GameBINArchive*)) {
  const auto it = m_Paths.find(file);
  if (it == m_Paths.end()) return;
  if (m_Names == nullptr) {
    throw Error(it->second.string() + ": the installation has no names table to read it with");
  }
  db = std::make_unique<GameBINArchive>(it->second, *m_Names);
  (m_Refs.*set)(db.get());
}

// Does the same for asset archives, opened read-only, and also lists each in m_Archives for lookup
// by file name. The entry borrows the pointer that the member owns, so the member must not be
// reset while the entry is in use.
template <class Archive>
void Installation::LoadArchive(InstallationFile file, std::unique_ptr<Archive>& archive,
                               void (LinkReferences::*set)(Archive*)) {
  const auto it = m_Paths.find(file);
  if (it == m_Paths.end()) return;
  archive = std::make_unique<Archive>(it->second.string(), OpenMode::ReadOnly);
  (m_Refs.*set)(archive.get());
  m_Archives.push_back({file, it->second, archive.get()});
}

std::vector<Installation::OpenDatabase> Installation::Databases() const {
  std::vector<OpenDatabase> out;
  const auto add = [&](InstallationFile file, GameBINArchive* db, const char* what) {
    // A database is non-null only if its path was found while loading, so at() finds the entry.
    if (db != nullptr) out.push_back({file, m_Paths.at(file), db, what});
  };
  add(InstallationFile::Game, m_Game.get(), "game");
  add(InstallationFile::Script, m_Script.get(), "script");
  add(InstallationFile::FrontEndBIN, m_FrontEndBIN.get(), "frontend");
  return out;
}

// Returns an empty path when the installation lacks the file.
fs::path Installation::PathOf(InstallationFile file) const {
  const auto it = m_Paths.find(file);
  return it == m_Paths.end() ? fs::path() : it->second;
}

// Accepts either the bare file name or the full path as opened. It goes by the actual name on
// disk, so a chosen file called "my.big" is not found as "textures.big". When two archives share a
// file name, the one loaded first is returned.
Archives::AssetArchive* Installation::ArchiveNamed(const std::string& file) const {
  for (const auto& opened : m_Archives) {
    if (opened.path.filename() == file || opened.path == fs::path(file)) return opened.archive;
  }
  return nullptr;
}

}  // namespace Myrel::ContentManagement
