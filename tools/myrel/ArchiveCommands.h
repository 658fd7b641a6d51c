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

// The bank that a --bank value names: a BIG bank by name first, then by index; a BBB bank by
// index. An Error names the archive when there is no such bank.
int32_t ResolveBankChoice(ArchiveFormat format, const Archives::AssetArchive& archive, const std::string& choice);

// The entry that exactly one of --id and --symbol names, the first match in bank order. A
// UsageError unless exactly one is given; an Error naming `bankLabel` when nothing matches.
Archives::AssetEntry& SelectEntry(const Archives::AssetBank& bank, const std::string& bankLabel,
                                  const std::optional<uint32_t>& id, const std::string& symbol);

// Registers info, extract, pack, repack, add and replace on the noun.
void DefineArchiveVerbs(CLI::App& noun, ArchiveFormat format);

// One entry of one bank, as verbs over single entries choose it: --bank NAME|INDEX and exactly
// one of --id N and --symbol NAME.
struct EntryChoice {
  std::string bank;
  std::optional<uint32_t> id;
  std::string symbol;
};

// Adds --bank (required), --id and --symbol to the verb.
void DefineEntryChoice(CLI::App& verb, EntryChoice& choice, ArchiveFormat format);

// The chosen entry. UsageError unless exactly one of id and symbol is given; Myrel::Error when
// the bank or the entry does not exist.
Archives::AssetEntry& ChooseEntry(ArchiveFormat format, const Archives::AssetArchive& archive,
                                  const EntryChoice& choice);

}  // namespace Myrel::Cli
