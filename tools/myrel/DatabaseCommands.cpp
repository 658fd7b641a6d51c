#include "tools/myrel/DatabaseCommands.h"

#include <cstdio>

#include "myrel/common/Files.h"
#include "tools/myrel/Output.h"

namespace Myrel::Cli {

namespace fs = std::filesystem;
using Archives::GameBINArchive;
using Archives::NamesBINArchive;

const char* PlatformName(const GameBINArchive& db) { return db.IsXBox() ? "XBox" : "PC"; }

// Saves the database and the names it extends, each atomically. The names table goes first, so
// that the two files on disk are a readable pair at every moment: saving only appends names to the
// table, so the old database still reads with the new table should the process fail or be killed
// before the database is in place, whereas a new database beside the old table would point at
// names that are not there.
void SaveBoth(GameBINArchive& db, NamesBINArchive& names, const fs::path& outDb, const fs::path& outNames) {
  const int32_t before = names.EntryCount();
  const std::vector<uint8_t> image = db.SaveToBytes(names);
  names.Save(outNames);
  WriteFileAtomically(outDb, image);
  std::printf("wrote %s: %s database, %d records, %s\n", outDb.string().c_str(), PlatformName(db), db.EntryCount(),
              HumanSize(image.size()).c_str());
  std::printf("wrote %s: %d names (%d added)\n", outNames.string().c_str(), names.EntryCount(),
              names.EntryCount() - before);
}

}  // namespace Myrel::Cli
