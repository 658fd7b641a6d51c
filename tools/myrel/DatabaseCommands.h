#pragma once

#include <filesystem>
#include <vector>

#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "tools/myrel/Output.h"

namespace Myrel::Cli {

// What the `myrel gamebin` verbs that write databases share.

// "PC" or "XBox".
const char* PlatformName(const Archives::GameBINArchive& db);

// The database and the names table are written to two files; writing one over the other, or over
// the input of the other kind, would destroy data the user still needs (UsageError).
void RefuseCrossedOutputs(const std::filesystem::path& outDb, const std::filesystem::path& outNames,
                          const std::vector<std::filesystem::path>& dbInputs,
                          const std::vector<std::filesystem::path>& namesInputs);

// Refuses (Error) a database or a names table that is, by its first bytes, another kind of file.
void RequireDatabaseInputs(const std::filesystem::path& db, const std::filesystem::path& names);

// Saves the database and the names it extends, each atomically, and says what was written; with
// `json` it says nothing and only returns the document the verb prints: {"output", "namesOutput",
// "changed": [], "platform", "records", "names", "namesAdded"}.
Json SaveBoth(Archives::GameBINArchive& db, Archives::NamesBINArchive& names, const std::filesystem::path& outDb,
              const std::filesystem::path& outNames, bool json = false);

}  // namespace Myrel::Cli
