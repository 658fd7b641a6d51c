#pragma once

#include <filesystem>

#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"

namespace Myrel::Cli {

// What the `myrel gamebin` verbs that write databases share.

// "PC" or "XBox".
const char* PlatformName(const Archives::GameBINArchive& db);

// Saves the database and the names it extends, each atomically, the names table first (the pair
// on disk reads at every moment), and says what was written.
void SaveBoth(Archives::GameBINArchive& db, Archives::NamesBINArchive& names, const std::filesystem::path& outDb,
              const std::filesystem::path& outNames);

}  // namespace Myrel::Cli
