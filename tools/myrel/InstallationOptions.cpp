/*
 * Turns command-line options into an opened installation and writes its changed files back. One
 * table ties each installation file to its option and to the InstallOptions member that holds the
 * value; adding, detecting and collecting the options all walk it. FindInstallationFiles passes
 * the paths given to Installation::FindFiles and checks the kinds of the result, and
 * OpenInstallation builds on that. WriteChangedFiles fills a FolderOutput but leaves Commit to its
 * caller.
 */
#include "tools/myrel/InstallationOptions.h"

#include <filesystem>

#include "tools/myrel/FileKind.h"

namespace Myrel::Cli {

namespace {

namespace fs = std::filesystem;
using ContentManagement::Installation;
using ContentManagement::InstallationFile;

// The pointer to member lets one row serve both to bind the option to an InstallOptions and to
// read its value back later.
struct FileOption {
  InstallationFile file;
  std::string InstallOptions::*option;
  const char* flag;
  const char* about;
};

// A new installation file needs a row here and a member in InstallOptions, and a case in KindOf
// unless it is a BIG archive.
const std::vector<FileOption>& FileOptions() {
  static const std::vector<FileOption> kOptions = {
      {InstallationFile::Game, &InstallOptions::game, "--game", "Main game definition database (default DIR/game.bin)"},
      {InstallationFile::Names, &InstallOptions::names, "--names", "Names table (default DIR/names.bin)"},
      {InstallationFile::Script, &InstallOptions::script, "--script", "Script database (default DIR/script.bin)"},
      {InstallationFile::FrontEndBIN, &InstallOptions::frontendBin, "--frontend-bin",
       "Front-end database (default DIR/frontend.bin)"},
      {InstallationFile::Definitions, &InstallOptions::defs, "--defs",
       "XML definition listing (default DIR/definitions.xml)"},
      {InstallationFile::Graphics, &InstallOptions::graphics, "--graphics", "Models (default DIR/graphics.big)"},
      {InstallationFile::Textures, &InstallOptions::textures, "--textures",
       "GUI and main textures (default DIR/textures.big)"},
      {InstallationFile::Text, &InstallOptions::text, "--text", "Texts (default DIR/text.big)"},
      {InstallationFile::Effects, &InstallOptions::effects, "--effects", "Effects (default DIR/effects.big)"},
      {InstallationFile::FrontEndBIG, &InstallOptions::frontend, "--frontend",
       "Front-end textures (default DIR/frontend.big)"},
      {InstallationFile::FinalQuorneWAD, &InstallOptions::wad, "--wad",
       "Level archive FinalQuorneWAD (default DIR/level.wad)"},
      {InstallationFile::FinalQuorneSTB, &InstallOptions::stb, "--stb",
       "Level archive FinalQuorneSTB (default DIR/level.stb)"},
  };
  return kOptions;
}

// Unknown means that the kind is not checked, as for the XML definitions. A file without a case of
// its own counts as BIG.
FileKind KindOf(InstallationFile file) {
  switch (file) {
    case InstallationFile::Names:
      return FileKind::NamesTable;
    case InstallationFile::Game:
    case InstallationFile::Script:
    case InstallationFile::FrontEndBIN:
      return FileKind::GameDatabase;
    case InstallationFile::FinalQuorneWAD:
    case InstallationFile::FinalQuorneSTB:
      return FileKind::BBB;
    case InstallationFile::Definitions:
      return FileKind::Unknown;
    default:
      return FileKind::BIG;
  }
}

}  // namespace

void AddInstallOptions(CLI::App& verb, InstallOptions& o) {
  verb.add_option("--install", o.dir, "The installation's folder")->required();
  AddInstallFileOptions(verb, o);
}

void AddInstallFileOptions(CLI::App& verb, InstallOptions& o) {
  // CLI11 keeps a reference to the member and fills it while parsing, so `o` must outlive the
  // parse.
  for (const FileOption& option : FileOptions()) verb.add_option(option.flag, o.*option.option, option.about);
}

bool NamesAnyFile(const InstallOptions& o) {
  for (const FileOption& option : FileOptions()) {
    // An option given with an empty value counts as not given, here as in FindInstallationFiles.
    if (!(o.*option.option).empty()) return true;
  }
  return false;
}

void RequireInstallationFileKinds(const Installation::Paths& paths, std::string_view noun) {
  for (const auto& [file, path] : paths) {
    if (KindOf(file) != FileKind::Unknown) RequireFileKind(path, KindOf(file), noun);
  }
}

Installation::Paths FindInstallationFiles(const InstallOptions& o, std::string_view noun) {
  Installation::Paths chosen;
  for (const FileOption& option : FileOptions()) {
    // Only the options given go in; a file missing from `chosen` is left to FindFiles and the
    // installation's folder.
    if (!(o.*option.option).empty()) chosen[option.file] = o.*option.option;
  }
  Installation::Paths paths = Installation::FindFiles(o.dir, chosen);
  // The kinds are checked before the paths are returned, so OpenInstallation constructs nothing
  // from a file of the wrong kind.
  RequireInstallationFileKinds(paths, noun);
  return paths;
}

std::unique_ptr<Installation> OpenInstallation(const InstallOptions& o, std::string_view noun) {
  return std::make_unique<Installation>(FindInstallationFiles(o, noun));
}

std::vector<std::string> WriteChangedFiles(const Installation& install, FolderOutput& folder) {
  std::vector<std::string> written;
  for (const auto& db : install.Databases()) {
    if (!db.database->HasBeenModified()) continue;
    // Only the last part of the path is kept: a database opened from data/script.bin is written as
    // script.bin at the top of the folder.
    const std::string name = fs::path(db.database->OriginalFileName()).filename().string();
    folder.Write(name, db.database->SaveToBytes(*install.Names()));
    written.push_back(name);
  }
  if (auto* names = install.Names(); names != nullptr && names->HasBeenModified()) {
    const std::string name = fs::path(names->OriginalFileName()).filename().string();
    folder.Write(name, names->SaveToBytes());
    written.push_back(name);
  }
  for (const auto& opened : install.Archives()) {
    if (!opened.archive->HasBeenModified()) continue;
    const std::string name = opened.path.filename().string();
    // Recompile takes a path instead of returning bytes, so an archive does not join the batch of
    // Write. File supplies the path, in the temporary folder for a new destination, or in the
    // existing folder after the check against the inputs.
    opened.archive->Recompile(folder.File(name).string());
    written.push_back(name);
  }
  return written;
}

}  // namespace Myrel::Cli
