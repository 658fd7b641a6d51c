#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "myrel/archives/AssetArchive.h"
#include "tools/myrel/Output.h"

namespace Myrel::Cli {

// The archive formats `myrel big` and `myrel bbb` serve with the same verbs.
enum class ArchiveFormat { BIG, BBB };

std::unique_ptr<Archives::AssetArchive> OpenArchive(ArchiveFormat format, const std::string& path,
                                                    Archives::OpenMode mode);

// The document `info --json` prints: the header, each bank and each of its entries.
Json DescribeArchive(ArchiveFormat format, const Archives::AssetArchive& archive);

// Registers info, extract, pack, repack, add and replace on the noun.
void DefineArchiveVerbs(CLI::App& noun, ArchiveFormat format);

}  // namespace Myrel::Cli
