/*
 * Lists, rewrites, unpacks and rebuilds game definition databases while treating the data of each
 * record as plain bytes. A database is always opened together with a names table, and the table
 * has to be loaded first because the database is constructed with it. Extract writes the records,
 * a copy of the names table and a manifest to a folder, and Pack reads that manifest back to build
 * an equivalent pair of files. Repack and Pack both finish in SaveBoth, which writes database and
 * names table together, as saving may add names.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/common/NameCRC.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "tools/myrel/Bytes.h"
#include "tools/myrel/DatabaseCommands.h"
#include "tools/myrel/EightBitText.h"
#include "tools/myrel/FileKind.h"
#include "tools/myrel/FileNames.h"
#include "tools/myrel/FolderOutput.h"
#include "tools/myrel/Inputs.h"
#include "tools/myrel/Manifest.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/OutputOption.h"
#include "tools/myrel/Progress.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

namespace fs = std::filesystem;
using Archives::GameBINArchive;
using Archives::GameBINEntry;
using Archives::NamesBINArchive;

// Used as the name of the copied file and as the manifest's "names" value. Pack takes the name
// from the manifest and not from this constant, so folders extracted earlier still pack if it
// changes.
constexpr const char* kNamesCopyName = "names.bin";

// Two digits make one byte, high digit first: "1F" gives 1 * 16 + 15 = 31. Empty text gives no
// bytes, and what says in messages where the text came from.
std::vector<uint8_t> FromHex(const std::string& text, const std::string& what) {
  const auto digit = [&](char c) {
    const int value = HexDigit(c);
    if (value < 0) throw Error(what + ": '" + text + "' is not hexadecimal");
    return value;
  };
  // Has to precede the loop, which reads text[i + 1] for each even i and would run past the last
  // digit of an odd-length text.
  if (text.size() % 2 != 0) throw Error(what + ": '" + text + "' has an odd number of hexadecimal digits");
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
  return bytes;
}

struct InfoOptions {
  std::string file;
  std::string names;
  bool json = false;
};

void PrintInfo(const InfoOptions& options) {
  // The file kinds are checked first, so that two swapped arguments are reported as such and not
  // as a parse error.
  RequireDatabaseInputs(options.file, options.names);
  NamesBINArchive names(options.names);
  const GameBINArchive db(options.file, names);
  if (options.json) {
    Json records = Json::array();
    for (int32_t i = 0; i < db.EntryCount(); ++i) {
      const auto entry = db.Entries(i);
      // Each record is given in full, with its data in hexadecimal, whereas the table below shows
      // only its length.
      records.push_back({{"index", i},
                         {"name", entry->Name()},
                         {"nameEnum", entry->NameEnum()},
                         {"definition", entry->Definition()},
                         {"length", entry->Length()},
                         {"data", Hex({entry->GetData(), static_cast<size_t>(entry->Length())})}});
    }
    PrintJson({{"platform", PlatformName(db)}, {"header", Hex(db.HeaderBytes())}, {"records", std::move(records)}});
    return;
  }
  std::printf("%s: %s database, %d records, header %s\n", options.file.c_str(), PlatformName(db), db.EntryCount(),
              Hex(db.HeaderBytes()).c_str());
  // The starting width is the length of the heading "definition". A first pass over the records
  // widens the column to the longest definition name, so that the second pass can print aligned
  // rows.
  size_t definitionWidth = 10;
  for (int32_t i = 0; i < db.EntryCount(); ++i)
    definitionWidth = std::max(definitionWidth, db.Entries(i)->Definition().size());
  // The * in the format takes the width from an argument, which has to be an int; hence the cast
  // from size_t.
  std::printf("%6s  %-*s  %-10s  %8s  %s\n", "index", static_cast<int>(definitionWidth), "definition", "name enum",
              "length", "name");
  for (int32_t i = 0; i < db.EntryCount(); ++i) {
    const auto entry = db.Entries(i);
    std::printf("%6d  %-*s  0x%08X  %8d  %s\n", i, static_cast<int>(definitionWidth), entry->Definition().c_str(),
                entry->NameEnum(), entry->Length(), entry->Name().c_str());
  }
}

struct RepackOptions {
  std::string file;
  std::string names;
  std::string output;
  std::string namesOutput;
  bool json = false;
};

// Loads both files and saves them without touching a record. The names table is not const here
// because saving the database may add names to it.
void Repack(const RepackOptions& options) {
  // Inputs and outputs are declared together and checked before either archive is loaded, so a bad
  // combination of paths ends the command before the work starts.
  Inputs()
      .File(options.file, kInputDatabase)
      .File(options.names, kInputNames)
      .Output(options.output, "-o")
      .Output(options.namesOutput, "--names-out")
      .Check();
  RequireDatabaseInputs(options.file, options.names);
  NamesBINArchive names(options.names);
  GameBINArchive db(options.file, names);
  const Json report = SaveBoth(db, names, options.output, options.namesOutput, options.json);
  if (options.json) PrintJson(report);
}

// A record's file: its index, and its name.
std::string RecordFileName(int32_t index, int32_t count, const std::string& name) {
  // Wide enough for the highest index, and at least five digits. With 12 records index 7 becomes
  // 00007; with 100001 records the highest index is 100000 and all numbers get six digits.
  const size_t width = std::max<size_t>(5, std::to_string(std::max(count - 1, 0)).size());
  std::string number = std::to_string(index);
  // Pads with zeros on the left, so that sorting by file name gives record order. The inner min
  // keeps the unsigned subtraction from wrapping if the number were ever longer than the width.
  number.insert(0, width - std::min(width, number.size()), '0');
  // The index in front keeps files apart when records share a name, or when their names become
  // equal after shortening or replacing characters.
  return SafeFileName(number, name, kRecordNameLengthInFileNames, '_') + ".bin";
}

struct ExtractOptions {
  std::string file;
  std::string names;
  std::string folder;
  bool json = false;
};

void Extract(const ExtractOptions& options) {
  Inputs inputs;
  inputs.File(options.file, kInputDatabase).File(options.names, kInputNames).OutputFolder(options.folder).Check();
  RequireDatabaseInputs(options.file, options.names);
  NamesBINArchive names(options.names);
  const GameBINArchive db(options.file, names);
  // A missing folder and an empty one are both accepted. Anything else is refused, so that files
  // of an earlier extraction cannot mix with the new ones.
  if (fs::exists(options.folder) && (!fs::is_directory(options.folder) || !fs::is_empty(options.folder))) {
    throw Error(options.folder + " exists and is not an empty folder; extract into a new folder");
  }
  FolderOutput output(options.folder, inputs);
  fs::create_directories(output.Path() / "records");  // there even when there are no records
  // The bytes of the input file are copied, not a table saved again from memory, so the copy is
  // identical to what was read.
  output.Write(kNamesCopyName, ReadWholeFile(options.names));

  Json records = Json::array();
  {
    // Lives in a block of its own, so the progress display is finished before the manifest is
    // written and the report printed.
    Progress progress("extracting record", static_cast<uint64_t>(db.EntryCount()));
    for (int32_t i = 0; i < db.EntryCount(); ++i) {
      const auto entry = db.Entries(i);
      // The path is relative to the folder and uses a forward slash. The same string goes into the
      // manifest, where Pack looks it up.
      const std::string file = "records/" + RecordFileName(i, db.EntryCount(), entry->Name());
      output.Write(file, {entry->GetData(), static_cast<size_t>(entry->Length())});
      Json record = {{"file", file}, {"name", entry->Name()}, {"definition", entry->Definition()}};
      // Written only when the stored value differs from the checksum of the name, since Pack
      // computes that checksum when the field is absent. This keeps unusual values through extract
      // and pack without cluttering the usual records.
      if (entry->NameEnum() != NameCRC(entry->Name())) record["nameEnum"] = entry->NameEnum();
      records.push_back(std::move(record));
      progress.Step();
    }
  }
  const Json manifest = {{"platform", PlatformName(db)},
                         {"header", Hex(db.HeaderBytes())},
                         {"names", kNamesCopyName},
                         {"records", std::move(records)}};
  // The replace handler puts a replacement character where a string is not valid UTF-8; the
  // default handler would throw and end the extraction.
  const std::string text = manifest.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  output.Write(Manifest::kFileName, AsBytes(text));
  // Called after the manifest, the last file, has been written. An exception from any step above
  // leaves the function without reaching it.
  output.Commit();
  if (options.json) {
    Json report = WriteReport(options.folder);
    report["platform"] = PlatformName(db);
    report["records"] = db.EntryCount();
    PrintJson(report);
    return;
  }
  std::printf("extracted %d records of %s (%s) to %s\n", db.EntryCount(), options.file.c_str(), PlatformName(db),
              options.folder.c_str());
}

struct PackOptions {
  std::string folder;
  std::string output;
  std::string namesOutput;
  bool json = false;
};

// The reverse of Extract. The manifest may have been edited by hand, so each field is checked for
// presence, type and range before it is used, and messages name the manifest and the record.
void Pack(const PackOptions& options) {
  Inputs()
      .Folder(options.folder, "the folder being packed")
      .Output(options.output, "-o")
      .Output(options.namesOutput, "--names-out")
      .Check();
  const Manifest reader(options.folder);
  const Json& manifest = reader.Object();
  const std::string& where = reader.Where();

  const std::string platform = RequiredField(manifest, "platform", Json::value_t::string, where).get<std::string>();
  if (platform != "PC" && platform != "XBox") throw Error(where + ": platform must be \"PC\" or \"XBox\"");
  const auto headerBytes =
      FromHex(RequiredField(manifest, "header", Json::value_t::string, where).get<std::string>(), where);
  GameBINArchive::Header header{};
  // The size must match before the copy below, because the destination is a fixed array and
  // std::copy does not check its end.
  if (headerBytes.size() != header.size()) throw Error(where + ": the header must be 9 bytes (18 hexadecimal digits)");
  std::copy(headerBytes.begin(), headerBytes.end(), header.begin());
  // The header and the platform field state the same fact twice. A PC manifest needs a header that
  // is not an XBox one (false == false), and changing just one of the two is refused.
  if (GameBINArchive::IsXBoxHeader(header) != (platform == "XBox")) {
    throw Error(where + ": header byte 1 does not match the platform " + platform);
  }
  const std::string namesFile = RequiredField(manifest, "names", Json::value_t::string, where).get<std::string>();
  const fs::path namesPath = reader.PlainFileInFolder(namesFile, where);
  std::vector<uint8_t> namesBytes = reader.ReadPlainFile(namesFile, where);
  RequireFileKind(namesPath, FileKind::NamesTable, "gamebin");
  // Parsed from the bytes already read, which are moved in, so namesBytes must not be used after
  // this line.
  NamesBINArchive names(std::move(namesBytes), namesPath.string());
  GameBINArchive db(header, names);
  const Json& records = RequiredField(manifest, "records", Json::value_t::array, where);
  Progress progress("reading record", records.size());
  // Records are added in the order of the manifest's array, so that order, and not the number in a
  // file name, decides their position in the new database.
  for (size_t i = 0; i < records.size(); ++i) {
    const std::string what = where + ": record " + std::to_string(i);
    const Json& record = records[i];
    if (!record.is_object()) throw Error(what + " is not an object");
    const auto file = RequiredField(record, "file", Json::value_t::string, what).get<std::string>();
    // The returned path is not needed. The call makes a bad file entry fail here, before the other
    // fields of the record are looked at.
    reader.PlainFileInFolder(file, what);
    const auto name = RequiredField(record, "name", Json::value_t::string, what).get<std::string>();
    const auto definition = RequiredField(record, "definition", Json::value_t::string, what).get<std::string>();
    // Called for the check alone, with the result dropped: the name and the definition must be
    // expressible in the database's 8-bit text.
    EightBitText(name, what + ": name");
    EightBitText(definition, what + ": definition");
    // The default when the manifest has no nameEnum, matching the condition under which Extract
    // leaves the field out.
    uint32_t nameEnum = NameCRC(name);
    if (record.contains("nameEnum")) {
      // Asking for an unsigned number refuses negative values, fractions and strings.
      const Json& value = RequiredField(record, "nameEnum", Json::value_t::number_unsigned, what);
      // Compared as 64 bits before narrowing. Read directly as 32 bits, 4294967296 would turn into
      // 0 without a message.
      if (value.get<uint64_t>() > UINT32_MAX) throw Error(what + ": nameEnum does not fit 32 bits");
      nameEnum = value.get<uint32_t>();
    }
    db.AddEntryWithEnum(name, nameEnum, definition, reader.ReadPlainFile(file, what));
    progress.Step();
  }
  // Takes the progress line off the terminal before SaveBoth reports what it wrote.
  progress.Clear();
  const Json report = SaveBoth(db, names, options.output, options.namesOutput, options.json);
  if (options.json) PrintJson(report);
}

// Shared by repack and pack, whose reports both come from SaveBoth and so have the same keys.
const char* kSavedReport =
    "Print {\"output\", \"namesOutput\", \"changed\": [], \"platform\", \"records\", \"names\", \"namesAdded\"}: "
    "the database and the names table written, the database's format and count of records, and the table's count "
    "of names and of names added";

void DefineGameBin(CLI::App& gamebin) {
  // Exactly one verb must follow the noun; without this, a bare `myrel gamebin` would be accepted
  // and do nothing.
  gamebin.require_subcommand(1);
  gamebin.footer("Example: myrel gamebin info game.bin --names names.bin --json");

  // DefineVerb gives back the verb and the options object that PrintInfo will receive. Options are
  // bound to the object's members and filled in at parse time, after this function has ended; the
  // other verbs work the same way.
  auto [info, io] = DefineVerb(gamebin, "info", "List the format, the header and every record",
                               "myrel gamebin info game.bin --names names.bin", PrintInfo);
  info.add_option("DB", io.file, "Game definition database file")->required();
  info.add_option("--names", io.names, "The names table the database refers to")->required();
  info.add_flag("--json", io.json,
                "Print {\"platform\", \"header\", \"records\": [{\"index\", \"name\", \"nameEnum\", \"definition\", "
                "\"length\", \"data\"}]} with data in hexadecimal");

  auto [repack, ro] =
      DefineVerb(gamebin, "repack", "Load a database and save it again, with its names table",
                 "myrel gamebin repack game.bin --names names.bin -o game-new.bin --names-out names-new.bin", Repack);
  repack.add_option("DB", ro.file, "Game definition database file (not changed)")->required();
  repack.add_option("--names", ro.names, "The names table the database refers to (not changed)")->required();
  DefineOutput(repack, ro.output, "The database to write");
  repack.add_option("--names-out", ro.namesOutput, "The names table to write (saving may add names)")->required();
  repack.add_flag("--json", ro.json, kSavedReport);

  auto [extract, eo] =
      DefineVerb(gamebin, "extract",
                 "Write every record to a file of its own, with the names table and a manifest.json to pack from",
                 "myrel gamebin extract game.bin --names names.bin -o game-records", Extract);
  extract.add_option("DB", eo.file, "Game definition database file")->required();
  extract.add_option("--names", eo.names, "The names table the database refers to")->required();
  DefineOutput(extract, eo.folder, "A new (or empty) folder", "DIR");
  extract.add_flag("--json", eo.json,
                   "Print {\"output\", \"changed\": [], \"platform\", \"records\"}: the folder written, the "
                   "database's format and how many records went into it");

  auto [pack, po] = DefineVerb(gamebin, "pack", "Build a database and its names table from an extracted folder",
                               "myrel gamebin pack game-records -o game-new.bin --names-out names-new.bin", Pack);
  pack.add_option("DIR", po.folder, "A folder written by 'myrel gamebin extract'")->required();
  DefineOutput(pack, po.output, "The database to write");
  pack.add_option("--names-out", po.namesOutput, "The names table to write")->required();
  pack.add_flag("--json", po.json, kSavedReport);
}

// Registers the noun and the four verbs above at program start. The verbs that decode records join
// the same noun through a registration of their own in gamebin_records.cpp.
const RegisterNoun kGameBin({"gamebin",
                             "Inspect, repack, extract, pack and edit game definition databases and their records", 21,
                             DefineGameBin});

}  // namespace

}  // namespace Myrel::Cli
