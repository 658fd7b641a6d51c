#include "tools/myrel/DatabaseCommands.h"

#include <cstdio>

#include "myrel/common/Files.h"
#include "tools/myrel/FileKind.h"
#include "tools/myrel/Output.h"

namespace Myrel::Cli {

namespace fs = std::filesystem;
using Archives::GameBINArchive;
using Archives::NamesBINArchive;

const char* PlatformName(const GameBINArchive& db) { return db.IsXBox() ? "XBox" : "PC"; }

// Refuses a database or a names table that is, by its first bytes, another kind of file.
void RequireDatabaseInputs(const fs::path& db, const fs::path& names) {
  RequireFileKind(db, FileKind::GameDatabase, "gamebin");
  RequireFileKind(names, FileKind::NamesTable, "gamebin");
}

// Saves the database and the names it extends, each atomically. The names table goes first, so
// that the two files on disk are a readable pair at every moment: saving only appends names to the
// table, so the old database still reads with the new table should the process fail or be killed
// before the database is in place, whereas a new database beside the old table would point at
// names that are not there.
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
