#pragma once

#include <filesystem>
#include <vector>

#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"

namespace Myrel::Cli {

// What the `myrel gamebin` verbs that write databases share.

// "PC" or "XBox".
const char* PlatformName(const Archives::GameBINArchive& db);

// The database and the names table are written to two files; writing one over the other, or over
// the input of the other kind, would destroy data the user still needs (UsageError).
void RefuseCrossedOutputs(const std::filesystem::path& outDb, const std::filesystem::path& outNames,
                          const std::vector<std::filesystem::path>& dbInputs,
                          const std::vector<std::filesystem::path>& namesInputs);

// Saves the database and the names it extends, each atomically, and says what was written.
void SaveBoth(Archives::GameBINArchive& db, Archives::NamesBINArchive& names, const std::filesystem::path& outDb,
              const std::filesystem::path& outNames);

}  // namespace Myrel::Cli
