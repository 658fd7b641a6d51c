#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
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

// The index of the bank `choice` names, as --bank takes it (a BIG bank by name first, then by
// index; a BBB bank by index); raises Myrel::Error naming the archive when there is none.
int32_t FindBankIndexByChoice(ArchiveFormat format, const Archives::AssetArchive& archive, const std::string& choice);

// The entry of `bank` that --id or --symbol names: the ID when given, else the symbol name;
// nullptr when none matches. Raises UsageError unless exactly one of them is given.
Archives::AssetEntry* FindEntryByChoice(const Archives::AssetBank& bank, const std::optional<uint32_t>& id,
                                        const std::string& symbol);

}  // namespace Myrel::Cli
