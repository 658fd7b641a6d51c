#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "myrel/modpackage/Installation.h"
#include "tools/myrel/FolderOutput.h"

namespace Myrel::Cli {

// An installation's folder and the options that name its files elsewhere (`--game`, `--names`,
// ...), for the verbs that work on a whole installation.
struct InstallOptions {
  std::string dir;
  std::string game, names, script, frontendBin, defs, graphics, textures, text, effects, frontend, wad, stb;
};

// Adds `--install DIR` (required) and the options of the files.
void AddInstallOptions(CLI::App& verb, InstallOptions& o);
// Adds only the options of the files.
void AddInstallFileOptions(CLI::App& verb, InstallOptions& o);
// Whether one of the options of the files was given.
bool NamesAnyFile(const InstallOptions& o);

// The files of the installation: those of DIR by their default names, each replaced by its
// option. A file of another kind than its place wants is refused by its bytes (`noun` runs).
ContentManagement::Installation::Paths FindInstallationFiles(const InstallOptions& o, std::string_view noun);
// Refuses a file of `paths` whose bytes say it is of another kind than its place wants.
void RequireInstallationFileKinds(const ContentManagement::Installation::Paths& paths, std::string_view noun);
std::unique_ptr<ContentManagement::Installation> OpenInstallation(const InstallOptions& o, std::string_view noun);

// Writes every file of the installation that was changed into the folder, under its own file
// name: the databases first, since saving them may add names to the names table. Returns the
// names written.
std::vector<std::string> WriteChangedFiles(const ContentManagement::Installation& install, FolderOutput& folder);

}  // namespace Myrel::Cli
