#pragma once

#include <filesystem>

#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "tools/myrel/Output.h"

namespace Myrel::Cli {

// What the `myrel gamebin` verbs that write databases share.

// "PC" or "XBox".
const char* PlatformName(const Archives::GameBINArchive& db);

// Refuses (Error) a database or a names table that is, by its first bytes, another kind of file.
void RequireDatabaseInputs(const std::filesystem::path& db, const std::filesystem::path& names);

// Saves the database and the names it extends, each atomically, the names table first (the pair
// on disk reads at every moment), and says what was written; with `json` it says nothing and only
// returns the document the verb prints: {"output", "namesOutput", "changed": [], "platform",
// "records", "names", "namesAdded"}.
Json SaveBoth(Archives::GameBINArchive& db, Archives::NamesBINArchive& names, const std::filesystem::path& outDb,
              const std::filesystem::path& outNames, bool json = false);

}  // namespace Myrel::Cli
