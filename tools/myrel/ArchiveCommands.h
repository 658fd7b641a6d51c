#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "myrel/archives/AssetArchive.h"
#include "tools/myrel/Output.h"

namespace Myrel::Cli {

// The archive formats `myrel big` and `myrel bbb` serve with the same verbs.
enum class ArchiveFormat { BIG, BBB };

// The document `info --json` prints: the header, each bank and each of its entries.
Json DescribeArchive(ArchiveFormat format, const Archives::AssetArchive& archive);

// Refuses (Error) a file whose first bytes show it to be another kind of file than `format`, then
// opens it.
std::unique_ptr<Archives::AssetArchive> OpenArchive(ArchiveFormat format, const std::string& path,
                                                    Archives::OpenMode mode);

// The bank that a --bank value names: a BIG bank by name first, then by index; a BBB bank by
// index. An Error names the archive when there is no such bank. An empty value (no --bank) names
// the archive's only bank; with more than one, it is a UsageError that lists them.
int32_t ResolveBankChoice(ArchiveFormat format, const Archives::AssetArchive& archive, const std::string& choice);

// The banks that repeated --bank values name (each as ResolveBankChoice finds it), in the
// archive's order and each once; every bank of the archive when no --bank is given.
std::vector<int32_t> SelectBanks(ArchiveFormat format, const Archives::AssetArchive& archive,
                                 const std::vector<std::string>& choices);

// How messages name bank `index`: as the user chose it (`choice`), else by its name, else by its
// index.
std::string BankLabel(ArchiveFormat format, const Archives::AssetArchive& archive, int32_t index,
                      const std::string& choice);

// How messages name an entry: "entry 'TEX_BANNER' (ID 7)", the symbol made printable.
std::string EntryLabel(const Archives::AssetEntry& entry);

// The entry that exactly one of --id and --symbol names, the first match in bank order. A
// UsageError unless exactly one is given; an Error naming `bankLabel` when nothing matches (with
// the symbols close to one that matched nothing).
Archives::AssetEntry& SelectEntry(const Archives::AssetBank& bank, const std::string& bankLabel,
                                  const std::optional<uint32_t>& id, const std::string& symbol);

// " (did you mean TEX_BANNER?)" when symbols of the bank are close to `symbol`, else "".
std::string SymbolSuggestion(const Archives::AssetBank& bank, const std::string& symbol);

// An item of "changed" in what writing verbs print with --json: {"bank": NAME (BIG only),
// "bankIndex", "id", "symbol", "action": `action`}.
Json EntryChange(ArchiveFormat format, const Archives::AssetEntry& entry, const char* action);

// What a verb that wrote `archive` to `output` prints with --json: {"output", "changed": [],
// "banks", "entries"}, the counts of the archive written.
Json ArchiveReport(const Archives::AssetArchive& archive, const std::string& output);

// Registers info, extract, pack, repack, add and replace on the noun.
void DefineArchiveVerbs(CLI::App& noun, ArchiveFormat format);

// One entry of one bank, as verbs over single entries choose it: --bank NAME|INDEX and exactly
// one of --id N and --symbol NAME.
struct EntryChoice {
  std::string bank;
  std::optional<uint32_t> id;
  std::string symbol;
};

// Adds --bank (needed when the archive has more than one bank), --id and --symbol to the verb.
void DefineEntryChoice(CLI::App& verb, EntryChoice& choice, ArchiveFormat format);

// The chosen entry. UsageError unless exactly one of id and symbol is given; Myrel::Error when
// the bank or the entry does not exist.
Archives::AssetEntry& ChooseEntry(ArchiveFormat format, const Archives::AssetArchive& archive,
                                  const EntryChoice& choice);

}  // namespace Myrel::Cli
