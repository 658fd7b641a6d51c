#include "tools/myrel/DatabaseCommands.h"

#include <cstdio>

#include "myrel/common/Files.h"
#include "tools/myrel/FileKind.h"
#include "tools/myrel/Output.h"

namespace Myrel::Cli {

namespace fs = std::filesystem;
using Archives::GameBINArchive;
using Archives::NamesBINArchive;

namespace {

// Two paths that name one file, or would once written.
bool SameDestination(const fs::path& a, const fs::path& b) {
  if (IsSameFile(a, b)) return true;
  return fs::weakly_canonical(fs::absolute(a)) == fs::weakly_canonical(fs::absolute(b));
}

}  // namespace

const char* PlatformName(const GameBINArchive& db) { return db.IsXBox() ? "XBox" : "PC"; }

// The database and the names table are written to two files; writing one over the other, or over
// the input of the other kind, would destroy data the user still needs.
void RefuseCrossedOutputs(const fs::path& outDb, const fs::path& outNames, const std::vector<fs::path>& dbInputs,
                          const std::vector<fs::path>& namesInputs) {
  if (SameDestination(outDb, outNames)) throw UsageError("-o and --names-out must name two different files");
  for (const auto& input : namesInputs) {
    if (SameDestination(outDb, input)) {
      throw UsageError("-o " + outDb.string() + " would replace the names table " + input.string());
    }
  }
  for (const auto& input : dbInputs) {
    if (SameDestination(outNames, input)) {
      throw UsageError("--names-out " + outNames.string() + " would replace the database " + input.string());
    }
  }
}

// Saves the database and the names it extends. The names table goes first: should writing the
// database then fail, the table only holds a few names more, whereas a database written without
// its names would point at names that are not there.
void RequireDatabaseInputs(const fs::path& db, const fs::path& names) {
  RequireFileKind(db, FileKind::GameDatabase, "gamebin");
  RequireFileKind(names, FileKind::NamesTable, "gamebin");
}

Json SaveBoth(GameBINArchive& db, NamesBINArchive& names, const fs::path& outDb, const fs::path& outNames, bool json) {
  const int32_t before = names.EntryCount();
  const std::vector<uint8_t> image = db.SaveToBytes(names);
  names.Save(outNames);
  WriteFileAtomically(outDb, image);
  // The shape of WriteReport, with the second file written beside the first.
  Json report{{"output", outDb.string()}, {"namesOutput", outNames.string()}, {"changed", Json::array()}};
  report["platform"] = PlatformName(db);
  report["records"] = db.EntryCount();
  report["names"] = names.EntryCount();
  report["namesAdded"] = names.EntryCount() - before;
  if (json) return report;
  std::printf("wrote %s: %s database, %d records, %s\n", outDb.string().c_str(), PlatformName(db), db.EntryCount(),
              HumanSize(image.size()).c_str());
  std::printf("wrote %s: %d names (%d added)\n", outNames.string().c_str(), names.EntryCount(),
              names.EntryCount() - before);
  return report;
}

}  // namespace Myrel::Cli
