// `myrel diff`: what changed between two installations, or two files of one kind, by meaning.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/Error.h"
#include "myrel/modpackage/InstallationDiff.h"
#include "tools/myrel/FileKind.h"
#include "tools/myrel/InstallationOptions.h"
#include "tools/myrel/MessageText.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

namespace fs = std::filesystem;
using ContentManagement::Difference;
using ContentManagement::Installation;
using ContentManagement::InstallationDiff;
using ContentManagement::InstallationFile;

// Filled in by the command line parser and then handed to Diff. Both paths are kept as typed,
// because they are printed back in messages and in the JSON.
struct DiffOptions {
  std::string first, second;
  bool json = false;
};

// The file of an installation that a single file stands for: by its name when it has the name
// of one, else by its kind (and a BIG archive by its banks).
InstallationFile FileOf(const fs::path& path, FileKind kind) {
  // Empty when the file name is not that of an installation file. Comparing an empty optional with
  // a value gives false, so the == tests below need no separate check for it.
  const auto named = Installation::FileNamed(path.filename().string());
  switch (kind) {
    case FileKind::NamesTable:
      return InstallationFile::Names;
    case FileKind::GameDatabase:
      // Script and front-end databases have the same file kind as the game database, so only the
      // name tells them apart. A database called old.bin is therefore taken for the game database.
      if (named == InstallationFile::Script || named == InstallationFile::FrontEndBIN) return *named;
      return InstallationFile::Game;
    case FileKind::BBB:
      return named == InstallationFile::FinalQuorneSTB ? *named : InstallationFile::FinalQuorneWAD;
    default:
      // A name is not believed when it says names table or definition listing, since a names table
      // was already caught by its kind above. Such a file, like one with an unknown name, is
      // opened and identified by its banks.
      if (named && named != InstallationFile::Names && named != InstallationFile::Definitions) return *named;
      return Installation::FileOfBanks(Archives::BIGArchive(path.string(), Archives::OpenMode::ReadOnly));
  }
}

// A single file with what it is read with: a database with the names table, the listing and
// the other files of its folder (its links name them); a models archive with the textures of
// its folder (its materials name them).
Installation::Paths PathsForFile(const fs::path& path, InstallationFile file) {
  // A bare name such as text.big has an empty parent path, which would not serve as a folder to
  // look in, so it becomes the current folder.
  const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  Installation::Paths paths;
  if (file == InstallationFile::Game || file == InstallationFile::Script || file == InstallationFile::FrontEndBIN) {
    paths = Installation::FindFiles(dir);
  } else if (file == InstallationFile::Graphics) {
    const fs::path textures = dir / Installation::DefaultName(InstallationFile::Textures);
    if (fs::exists(textures)) paths[InstallationFile::Textures] = textures;
  }
  // Has to come after FindFiles: that may already have entered the folder's own file under this
  // key. When game-old.bin is given beside game.bin, this assignment makes game-old.bin the one
  // that is read.
  paths[file] = path;
  return paths;
}

// What Open hands to Diff: two opened installations, owned here for as long as the comparison
// runs, and the restriction on which files to compare.
struct Sides {
  std::unique_ptr<Installation> first, second;
  std::vector<InstallationFile> files;  // what to compare; all when empty
};

// Two folders are opened as whole installations. Two files are each wrapped in a small
// installation made of the file and its companions, so that one comparison serves both cases.
Sides Open(const DiffOptions& o) {
  const bool dirs = fs::is_directory(o.first) && fs::is_directory(o.second);
  if (dirs) {
    InstallOptions first, second;
    first.dir = o.first;
    second.dir = o.second;
    return {OpenInstallation(first, "diff"), OpenInstallation(second, "diff"), {}};
  }
  // Checked before the test for a folder mixed with a file, so that a mistyped path is reported as
  // missing and not as a wrong combination of arguments.
  for (const auto& path : {o.first, o.second}) {
    if (!fs::exists(path)) throw Error(path + ": no such file");
  }
  if (fs::is_directory(o.first) || fs::is_directory(o.second)) {
    throw UsageError("give two installation folders or two files of one kind");
  }
  // The kind comes from SniffFileKind for both sides, and an unknown kind is refused before the
  // two are compared. Otherwise two unknown files would count as being of one kind.
  const FileKind kind = SniffFileKind(o.first);
  const FileKind other = SniffFileKind(o.second);
  if (kind == FileKind::Unknown) throw Error(o.first + ": not a file of a known kind");
  if (other != kind) {
    throw Error(o.first + " is " + std::string(DescribeFileKind(kind)) + " and " + o.second + " " +
                std::string(DescribeFileKind(other)) + ": compare files of one kind");
  }
  // Decided from the first file alone and used for both sides, so that the two are compared as the
  // same installation file even when the second has another name.
  const InstallationFile file = FileOf(o.first, kind);
  Installation::Paths first = PathsForFile(o.first, file);
  Installation::Paths second = PathsForFile(o.second, file);
  RequireInstallationFileKinds(first, "diff");
  RequireInstallationFileKinds(second, "diff");
  // The companions are loaded to read the file with, but the list names only the file itself, so
  // differences between the two names tables or texture archives stay out of the result.
  return {std::make_unique<Installation>(first), std::make_unique<Installation>(second), {file}};
}

// These words appear both in the printed lines and as the "action" values of the JSON, so scripts
// may depend on them.
const char* ActionName(Difference::Action action) {
  switch (action) {
    case Difference::Action::Added:
      return "added";
    case Difference::Action::Removed:
      return "removed";
    default:
      return "changed";
  }
}

const char* SubjectName(Difference::Subject subject) {
  switch (subject) {
    case Difference::Subject::Bank:
      return "bank";
    case Difference::Subject::Entry:
      return "entry";
    case Difference::Subject::Record:
      return "record";
    default:
      return "name";
  }
}

// Which fields of a difference mean something depends on its subject. For a bank, id holds the
// number of entries, hence "(1 entry)" or "(12 entries)"; for an entry it is the entry's ID.
std::string Headline(const Difference& d) {
  std::string line = std::string(ActionName(d.action)) + "  " + d.fileName + "  ";
  switch (d.subject) {
    case Difference::Subject::Bank:
      return line + "bank " + Printable(d.place) + " (" + std::to_string(d.id) + (d.id == 1 ? " entry)" : " entries)");
    case Difference::Subject::Entry:
      return line + Printable(d.place) + "  " + Printable(d.name) + " (ID " + std::to_string(d.id) + ", type " +
             std::to_string(d.type) + ")";
    case Difference::Subject::Record:
      return line + (d.name.empty() ? "(unnamed)" : Printable(d.name)) + " (record " + std::to_string(d.index) + ", " +
             Printable(d.definition) + ")";
    default:
      return line + Printable(d.name);
  }
}

// With nothing before, the line shows the new value alone, as in "  Size: 4"; otherwise it shows
// both, as in "  Size: 4 -> 8".
std::string FieldLine(const Difference::Field& f) {
  if (f.before.empty()) return "  " + Printable(f.name) + ": " + Printable(f.after);
  return "  " + Printable(f.name) + ": " + Printable(f.before) + " -> " + Printable(f.after);
}

// Names and values go in as they are, without the Printable step of the text output. The keys vary
// with the subject: a bank has just its name, while an entry adds symbol, id and type.
Json DifferenceJson(const Difference& d) {
  Json item = {{"action", ActionName(d.action)}, {"subject", SubjectName(d.subject)}, {"file", d.fileName}};
  if (d.subject == Difference::Subject::Record) {
    item["database"] = d.place;
    item["name"] = d.name;
    item["index"] = d.index;
    item["definition"] = d.definition;
  } else if (d.subject == Difference::Subject::Name) {
    item["name"] = d.name;
  } else {
    item["bank"] = d.place;
    if (d.subject == Difference::Subject::Entry) {
      item["symbol"] = d.name;
      item["id"] = d.id;
      item["type"] = d.type;
    }
  }
  // Created even when there are no fields, so that a reader of the JSON finds an array on each
  // difference.
  item["fields"] = Json::array();
  for (const auto& f : d.fields) item["fields"].push_back({{"field", f.name}, {"old", f.before}, {"new", f.after}});
  return item;
}

// Finding differences is a normal result and throws nothing. Files that could not be compared are
// listed in both output forms, so "no differences" has to be read together with those lines.
void Diff(const DiffOptions& o) {
  const Sides sides = Open(o);
  const InstallationDiff::Result result = InstallationDiff::Compare(*sides.first, *sides.second, sides.files);
  if (o.json) {
    Json doc = {{"first", o.first}, {"second", o.second}, {"differences", Json::array()}};
    for (const auto& d : result.differences) doc["differences"].push_back(DifferenceJson(d));
    doc["notCompared"] = result.notCompared;
    PrintJson(doc);
    return;
  }
  for (const auto& d : result.differences) {
    std::printf("%s\n", Headline(d).c_str());
    for (const auto& f : d.fields) std::printf("%s\n", FieldLine(f).c_str());
  }
  for (const auto& file : result.notCompared) std::printf("not compared: %s\n", file.c_str());
  const size_t n = result.differences.size();
  if (n == 0) {
    std::printf("no differences\n");
  } else {
    std::printf("%zu %s\n", n, n == 1 ? "difference" : "differences");
  }
}

void DefineDiff(CLI::App& diff) {
  // The options below are bound to members of o and are filled in when the command line is parsed,
  // after this function has returned. That is why o is a reference to storage held elsewhere and
  // not a local.
  DiffOptions& o = DefineRun(diff, "myrel diff . shuffled", Diff);
  diff.footer(
      "Examples:\n"
      "  myrel sample -o shuffled --layout shuffled\n"
      "  myrel diff . shuffled\n"
      "  myrel diff text.big shuffled/text.big");
  diff.add_option("A", o.first, "The first installation's folder, or a file")->required();
  diff.add_option("B", o.second, "The second installation's folder, or a file of the same kind")->required();
  diff.add_flag("--json", o.json,
                "Print {\"first\", \"second\", \"differences\": [{\"action\", \"subject\", \"file\", \"bank\" | "
                "\"database\", \"symbol\" | \"name\", \"id\", \"type\", \"index\", \"definition\", \"fields\": "
                "[{\"field\", \"old\", \"new\"}]}], \"notCompared\"}");
}

// DefineDiff is not called here: it is handed over with the noun's name and summary when this
// object is constructed at program start.
const RegisterNoun kDiff({"diff",
                          "List what changed between two installations (or two files of one kind): entries by "
                          "symbol, records by name, names and texts",
                          85, DefineDiff});

}  // namespace

}  // namespace Myrel::Cli
