/*
 * Implements the command-line noun for inspecting and extending a names table, with one handler
 * for each of its three verbs. A static registration object hands DefineNames to the tool;
 * DefineNames ties command-line options to option structs, and the chosen handler receives its
 * filled struct. Every handler checks the file's kind before opening it as an archive, then prints
 * either text rows or JSON. Only Add changes the table, and it does so in memory until it saves to
 * the output path. Bad arguments and failed lookups leave as exceptions.
 */
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "myrel/common/Error.h"
#include "myrel/databases/NamesBINArchive.h"
#include "tools/myrel/Bytes.h"
#include "tools/myrel/EightBitText.h"
#include "tools/myrel/FileKind.h"
#include "tools/myrel/Inputs.h"
#include "tools/myrel/MessageText.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/OutputOption.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

using Archives::NamesBINArchive;
using Archives::NamesBINEntry;

// Decimal, or hexadecimal after 0x.
uint32_t ParseU32(const std::string& text, const std::string& option) {
  // The size test makes a bare "0x" count as decimal, where the character check below refuses its
  // x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  const std::string allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  // std::stoull would accept leading spaces and signs and stop quietly at trailing junk, so the
  // characters are checked first. The length limit keeps it from overflowing 64 bits; leading
  // zeros count towards it.
  if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos || digits.size() > (hex ? 8u : 10u)) {
    throw UsageError(option + ": '" + text + "' is not a 32-bit number (decimal, or hexadecimal after 0x)");
  }
  const unsigned long long value = std::stoull(digits, nullptr, hex ? 16 : 10);
  // Only decimal input can fail here: 4294967296 has ten digits and passes the length check, while
  // eight hexadecimal digits never exceed 0xFFFFFFFF.
  if (value > UINT32_MAX) throw UsageError(option + ": " + text + " does not fit 32 bits");
  return static_cast<uint32_t>(value);
}

void RequireNamesTable(const std::string& file) { RequireFileKind(file, FileKind::NamesTable, "names"); }

// The key goes out as a plain number here, whereas the text rows show it in hexadecimal.
Json EntryJson(int32_t index, const NamesBINEntry& entry) {
  return {{"index", index}, {"offset", entry.Offset()}, {"enum", entry.Enum()}, {"name", entry.Name()}};
}

void PrintEntryRows(const NamesBINArchive& names, const std::vector<int32_t>& indexes) {
  // Starts at the length of the heading "index" and grows with the longest index, so an index of
  // 123456 widens the column to 6.
  int width = 5;
  for (const int32_t i : indexes) width = std::max(width, static_cast<int>(std::to_string(i).size()));
  std::printf("%*s  %10s  %-10s  %s\n", width, "index", "offset", "enum", "name");
  for (const int32_t i : indexes) {
    const NamesBINEntry& entry = names.Entries(i);
    std::printf("%*d  %10u  0x%08X  %s\n", width, i, entry.Offset(), entry.Enum(), entry.Name().c_str());
  }
}

// The unnamed namespace keeps this type apart from the InfoOptions in shader.cpp.
struct InfoOptions {
  std::string file;
  bool json = false;
};

void PrintInfo(const InfoOptions& options) {
  RequireNamesTable(options.file);
  const NamesBINArchive names(options.file);
  const auto& header = names.Header();
  if (options.json) {
    Json list = Json::array();
    for (int32_t i = 0; i < names.EntryCount(); ++i) list.push_back(EntryJson(i, names.Entries(i)));
    PrintJson({{"entryCount", names.EntryCount()},
               {"nextOffset", header.NextOffset()},
               {"header", Hex(header.bytes)},
               {"names", std::move(list)}});
    return;
  }
  std::printf("%s: %d names, next offset %u, header %s\n", options.file.c_str(), names.EntryCount(),
              header.NextOffset(), Hex(header.bytes).c_str());
  // A list of all indexes lets the full table and a single match from Find share one row printer.
  std::vector<int32_t> all(static_cast<size_t>(names.EntryCount()));
  for (int32_t i = 0; i < names.EntryCount(); ++i) all[static_cast<size_t>(i)] = i;
  PrintEntryRows(names, all);
}

struct FindOptions {
  std::string file;
  std::optional<std::string> name;
  // Offset and key stay as text until Find runs, so ParseU32 can take both notations and name the
  // option in its error.
  std::optional<std::string> offset;
  std::optional<std::string> enumval;
  bool json = false;
};

void Find(const FindOptions& options) {
  // Each has_value() adds 0 or 1, so --name with --enum gives 2 and no option gives 0. Both are
  // refused before the file is opened. An empty --name still counts as given.
  const int given = options.name.has_value() + options.offset.has_value() + options.enumval.has_value();
  if (given != 1) throw UsageError("names find: give exactly one of --name, --offset and --enum");
  RequireNamesTable(options.file);
  const NamesBINArchive names(options.file);
  const NamesBINEntry* entry = nullptr;
  // Repeats the user's own spelling, so a failed search for 0x10 is reported as 0x10 and not as
  // 16.
  std::string what;
  if (options.name) {
    entry = names.GetEntryByName(*options.name);
    what = "the name '" + *options.name + "'";
  } else if (options.offset) {
    entry = names.GetEntryByOffset(ParseU32(*options.offset, "--offset"));
    what = "offset " + *options.offset;
  } else {
    entry = names.GetEntryByEnum(ParseU32(*options.enumval, "--enum"));
    what = "the key " + *options.enumval;
  }
  if (entry == nullptr) throw Error(options.file + " has no name with " + what);
  // The lookups return an entry pointer without its position, so the archive is asked for the
  // index separately, after the null check.
  const int32_t index = names.GetEntryIndex(entry);
  if (options.json) {
    PrintJson(EntryJson(index, *entry));
    return;
  }
  PrintEntryRows(names, {index});
}

struct AddOptions {
  std::string file;
  std::vector<std::string> names;
  std::string output;
  bool json = false;
};

void Add(const AddOptions& options) {
  Inputs().File(options.file, kInputNames).Output(options.output).Check();
  RequireNamesTable(options.file);
  NamesBINArchive names(options.file);
  Json report = Json::array();
  Json added = Json::array();
  std::vector<std::string> lines;
  // The result is unused: the call serves as a check on each name. It is a separate pass so that
  // every name is checked before the first one is added.
  for (const std::string& name : options.names) EightBitText(name, "name '" + Printable(name) + "'");
  for (const std::string& name : options.names) {
    // The lookup is repeated for each name, after the additions made for earlier ones. A name
    // already in the table is reported with its existing offset and key instead of being added.
    const NamesBINEntry* present = names.GetEntryByName(name);
    const NamesBINEntry& entry = present != nullptr ? *present : names.AddEntry(name);
    // The values are copied out at once, so nothing refers to the entry when a later AddEntry
    // changes the table.
    report.push_back(
        {{"name", name}, {"offset", entry.Offset()}, {"enum", entry.Enum()}, {"added", present == nullptr}});
    if (present == nullptr) added.push_back({{"name", name}, {"offset", entry.Offset()}, {"enum", entry.Enum()}});
    // The formatted part takes at most 31 characters and a terminator. The name, which may be any
    // length, is joined as a std::string outside the buffer.
    char line[64];
    std::snprintf(line, sizeof line, "offset %10u  0x%08X  ", entry.Offset(), entry.Enum());
    lines.push_back(std::string(present != nullptr ? "present " : "added   ") + line + name);
  }
  // Saving comes before any printing, so a failed save that throws leaves no report of a written
  // table. It also runs when every name was already present.
  names.Save(options.output);
  if (options.json) {
    Json document = WriteReport(options.output);
    // Holds just the appended names, while "names" below covers every name given, in command-line
    // order.
    document["changed"] = std::move(added);
    document["entryCount"] = names.EntryCount();
    document["names"] = std::move(report);
    PrintJson(document);
    return;
  }
  for (const auto& line : lines) std::printf("%s\n", line.c_str());
  std::printf("wrote %s: %d names\n", options.output.c_str(), names.EntryCount());
}

void DefineNames(CLI::App& names) {
  names.require_subcommand(1);
  names.footer("Example: myrel names info names.bin");

  // CLI11 keeps references to the option fields and fills them while parsing, after this function
  // has returned, so the struct must outlive the call.
  auto [info, io] = DefineVerb(names, "info", "List the header and every name with its offset and key",
                               "myrel names info names.bin --json", PrintInfo);
  info.add_option("FILE", io.file, "Names table file")->required();
  info.add_flag("--json", io.json,
                "Print {\"entryCount\", \"nextOffset\", \"header\", \"names\": [{\"index\", \"offset\", \"enum\", "
                "\"name\"}]}");

  auto [find, fo] =
      DefineVerb(names, "find", "Find the first name with a text, an offset or a key",
                 "myrel names find names.bin --name WOLF_001\n(exits 1 when the table has no such name)", Find);
  find.add_option("FILE", fo.file, "Names table file")->required();
  // None of the three search options is marked required, because the parser sees them separately;
  // Find enforces that exactly one is given.
  find.add_option("--name", fo.name, "The exact text (case-sensitive)");
  find.add_option("--offset", fo.offset, "The name's offset in the table (decimal or 0x hexadecimal)");
  find.add_option("--enum", fo.enumval, "The name's key (decimal or 0x hexadecimal)");
  find.add_flag("--json", fo.json, "Print {\"index\", \"offset\", \"enum\", \"name\"}");

  auto [add, ao] = DefineVerb(names, "add", "Append names (keyed by their name CRC) and write a new table",
                              "myrel names add names.bin MY_SWORD MY_SHIELD -o names-new.bin", Add);
  add.add_option("FILE", ao.file, "Names table file (not changed)")->required();
  add.add_option("NAME", ao.names, "Names to append; a name already present is left as it is")->required();
  DefineOutput(add, ao.output, "The table to write");
  add.add_flag("--json", ao.json,
               "Print {\"output\", \"changed\": [{\"name\", \"offset\", \"enum\"}], \"entryCount\", \"names\": "
               "[{\"name\", \"offset\", \"enum\", \"added\"}]}: the table written, the names appended, its count "
               "of names and every name given");
}

const RegisterNoun kNames({"names", "Inspect and extend the names table of records and definition types", 20,
                           DefineNames});

}  // namespace

}  // namespace Myrel::Cli
