// `myrel modpack`: build a mod package from an installation, show one, and apply one to another
// installation.
#include <cstdio>
#include <string>
#include <vector>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/LinkReferences.h"
#include "myrel/modpackage/InstallationDiff.h"
#include "myrel/modpackage/MyrelModPackage.h"
#include "myrel/modpackage/NameValueCollection.h"
#include "tools/myrel/FileKind.h"
#include "tools/myrel/FolderOutput.h"
#include "tools/myrel/Inputs.h"
#include "tools/myrel/InstallationOptions.h"
#include "tools/myrel/MessageText.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/OutputOption.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

using Archives::AssetArchive;
using Archives::AssetEntry;
using Archives::BIGArchive;
using Archives::BIGBank;
using Archives::GameBINArchive;
using ContentManagement::ModPackageReport;
using ContentManagement::MyrelModPackage;
using ContentManagement::NameValueCollection;
using ContentManagement::GameBIN::LinkReferences;

using ContentManagement::Installation;

// ---- new --------------------------------------------------------------------------------------

struct NewOptions {
  std::string output;
  InstallOptions install;
  // The first three lists hold record names, one list per database that New looks them up in. Each
  // string in assets is still the raw FILE:BANK:SYMBOL text and is split only when New reaches it.
  std::vector<std::string> records, scriptRecords, frontendRecords, assets, names;
  // Either empty or exactly two folders, because the option is declared with expected(2). New
  // treats a non-empty list as the switch to NewFromDiff, which indexes [0] and [1] without
  // checking the size.
  std::vector<std::string> fromDiff;  // ORIGINAL and MODIFIED
  bool json = false;
};

// One --asset argument split into its parts. ParseAssetChoice guarantees that file and symbol are
// not empty; bank may be a name or a decimal position and is interpreted in ChooseBank.
struct AssetChoice {
  std::string file, bank, symbol;
};

// Cuts at the first and the last colon, so a bank name may itself contain colons while the file
// and symbol may not. For graphics.big:MBANK_ALLMESHES:MESH_WOLF, first is 12 and last is 28, so
// the bank is the 15 characters from offset 13.
AssetChoice ParseAssetChoice(const std::string& text) {
  const size_t first = text.find(':');
  const size_t last = text.rfind(':');
  // Equal positions mean a single colon. The last two tests refuse an empty file and an empty
  // symbol; they also keep the substr calls below within the text.
  if (first == std::string::npos || first == last || first == 0 || last + 1 == text.size()) {
    throw UsageError("--asset " + text + ": give it as FILE:BANK:SYMBOL (graphics.big:MBANK_ALLMESHES:MESH_WOLF)");
  }
  return {text.substr(0, first), text.substr(first + 1, last - first - 1), text.substr(last + 1)};
}

// The bank of an archive named by its name (BIG) or its position counted from 0.
Archives::AssetBank& ChooseBank(AssetArchive& archive, const AssetChoice& choice) {
  // The name is tried before the position, so in a BIG archive a bank whose name is all digits
  // wins over the bank at that position. Archives of other types skip this step and can be
  // addressed by position only.
  if (auto* big = dynamic_cast<BIGArchive*>(&archive)) {
    if (BIGBank* bank = big->FindBankByName(choice.bank)) return *bank;
  }
  // The emptiness test is needed because find_first_not_of also returns npos for an empty string,
  // which would then reach stoul and throw. Signs, spaces and hex prefixes are not digits, so such
  // text falls through to the error below.
  if (!choice.bank.empty() && choice.bank.find_first_not_of("0123456789") == std::string::npos) {
    const unsigned long index = std::stoul(choice.bank);
    // With three banks, 0 to 2 are accepted and 3 falls through to the error. The bound is tested
    // before narrowing, so the cast to int32_t cannot change the value.
    if (index < static_cast<unsigned long>(archive.Count())) return archive[static_cast<int32_t>(index)];
  }
  throw Error(choice.file + ": no bank '" + choice.bank + "'");
}

// Joins a number with the right form of its noun: 1 gives "1 entry", while 0 and 2 give "0
// entries" and "2 entries".
std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One line of the report on a new package. The bank field is a label for the reader: a bank of the
// package, a database, or "names" for an appended name, in which case detail stays empty.
struct Added {
  std::string bank, name, detail;
};

// A difference that could not go into the package, with the reason the packing step gave. Only
// NewFromDiff produces these; New passes an empty list to PrintNew.
struct LeftOut {
  std::string file, place, name, reason;
};

// Shared by New and NewFromDiff, and called after the package has been saved. JSON mode prints one
// document and returns before the text lines, so the two forms never mix on standard output.
void PrintNew(const NewOptions& o, const std::vector<Added>& added, const std::vector<LeftOut>& leftOut,
              int32_t links) {
  if (o.json) {
    Json report = WriteReport(o.output);
    report["added"] = Json::array();
    for (const auto& a : added) report["added"].push_back({{"bank", a.bank}, {"name", a.name}, {"detail", a.detail}});
    // The key depends on the mode, not on the list being non-empty: a --from-diff run that left
    // nothing out still prints an empty array, while a run with --install has no such key.
    if (!o.fromDiff.empty()) {
      report["leftOut"] = Json::array();
      for (const auto& l : leftOut) {
        report["leftOut"].push_back({{"file", l.file}, {"place", l.place}, {"name", l.name}, {"reason", l.reason}});
      }
    }
    report["links"] = links;
    PrintJson(report);
    return;
  }
  for (const auto& a : added) {
    // The two separating spaces are printed only when a detail follows, so lines for plain names
    // do not end in blanks.
    std::printf("%-17s %s%s%s\n", a.bank.c_str(), Printable(a.name).c_str(), a.detail.empty() ? "" : "  ",
                a.detail.c_str());
  }
  for (const auto& l : leftOut) {
    std::printf("left out  %s  %s%s%s: %s\n", l.file.c_str(), Printable(l.place).c_str(), l.place.empty() ? "" : "  ",
                Printable(l.name).c_str(), l.reason.c_str());
  }
  std::printf("wrote %s: %s, %s recorded by name\n", o.output.c_str(), Count(added.size(), "entry", "entries").c_str(),
              Count(static_cast<size_t>(links), "link", "links").c_str());
}

// Words the detail column for one packed difference. A record gives its index, definition and link
// count; an archive entry gives something like "changed, ID 41, type 1, 2 textures by name"; any
// other subject gives an empty string.
std::string DetailOf(const ContentManagement::Difference& d, int32_t links, bool textureKeys) {
  if (d.subject == ContentManagement::Difference::Subject::Record) {
    return "record " + std::to_string(d.index) + ", " + Printable(d.definition) + ", " +
           Count(static_cast<size_t>(links), "link", "links") + " by name";
  }
  if (d.subject != ContentManagement::Difference::Subject::Entry) return "";
  std::string detail = std::string(d.action == ContentManagement::Difference::Action::Added ? "added" : "changed") +
                       ", ID " + std::to_string(d.id) + ", type " + std::to_string(d.type);
  // For an entry the link count is shown only when the caller found texture keys for it, which
  // keeps "0 textures by name" off entries that have no such keys.
  if (textureKeys) detail += ", " + Count(static_cast<size_t>(links), "texture", "textures") + " by name";
  return detail;
}

// The package of what MODIFIED added or changed against ORIGINAL, by what `diff` finds.
void NewFromDiff(const NewOptions& o) {
  // Content options are refused here because nothing below reads them; otherwise they would be
  // dropped without a word. The test comes before either installation is opened. OUT and --json
  // remain valid with --from-diff.
  if (!o.install.dir.empty() || NamesAnyFile(o.install) || !o.records.empty() || !o.scriptRecords.empty() ||
      !o.frontendRecords.empty() || !o.assets.empty() || !o.names.empty()) {
    throw UsageError(
        "--from-diff takes the package's content from the difference: give no --install, file, "
        "--record, --asset or --name options with it");
  }
  InstallOptions originalOptions, modifiedOptions;
  // Only the folder is set on these fresh options. File options apply to a single installation and
  // were refused above, so neither side can be overridden by them.
  originalOptions.dir = o.fromDiff[0];
  modifiedOptions.dir = o.fromDiff[1];
  const auto original = OpenInstallation(originalOptions, "modpack");
  const auto modified = OpenInstallation(modifiedOptions, "modpack");
  Inputs inputs;
  // Files of both installations are registered as inputs, since the path given for OUT could lie
  // in either folder.
  for (const auto* install : {original.get(), modified.get()}) {
    for (const auto& [kind, file] : install->Files()) inputs.File(file.string(), "a file of an installation");
  }
  // Checked before the comparison and the packing, so an output path that is refused ends the
  // command before that work and before anything is written.
  inputs.Output(o.output).Check();

  const auto result = ContentManagement::InstallationDiff::Compare(*original, *modified);
  MyrelModPackage package;
  std::vector<Added> added;
  std::vector<LeftOut> leftOut;
  int32_t links = 0;
  // AddDifferences runs once, before the first pass, so the package is already complete inside the
  // loop. The loop only sorts the outcomes into the two report lists and adds up the links.
  for (const auto& packed : package.AddDifferences(result.differences, *modified)) {
    const auto& d = *packed.difference;
    // A null bank marks a difference that was not packed. It goes to the left-out list with its
    // reason, and its links are not added to the total.
    if (packed.bank == nullptr) {
      leftOut.push_back({d.fileName, d.place, d.name, packed.reason});
      continue;
    }
    links += packed.links;
    // This bank may not exist in the package, hence the null test below. An entry is described as
    // having textures by name only if it lies in the graphics bank and an entry with the same
    // symbol is found here.
    const BIGBank* keys = package.Archive().FindBankByName("graphicsLinkMetaData");
    const bool textureKeys =
        packed.bank->Name() == "graphics" && keys != nullptr && keys->FindEntryBySymbolName(d.name) != nullptr;
    // A record is listed under its place in the installation, which tells the reader more than the
    // package bank it was stored in; other differences show the package bank.
    const bool record = d.subject == ContentManagement::Difference::Subject::Record;
    added.push_back({record ? d.place : packed.bank->Name(), d.name, DetailOf(d, packed.links, textureKeys)});
  }
  package.Save(o.output);
  PrintNew(o, added, leftOut, links);
}

// Builds the package in memory in a fixed order: records, then assets, then names. The function
// saves only at the end, so an unknown record, archive, bank or symbol throws before a package
// file is written.
void New(const NewOptions& o) {
  if (!o.fromDiff.empty()) return NewFromDiff(o);
  // This comes after the --from-diff branch because that mode needs no --install, which is also
  // why the option itself is not declared as required.
  if (o.install.dir.empty()) throw UsageError("name the installation with --install DIR (or give --from-diff)");
  const auto opened = OpenInstallation(o.install, "modpack");
  const Installation& install = *opened;
  Inputs inputs;
  for (const auto& [kind, file] : install.Files()) inputs.File(file.string(), "a file of the installation");
  inputs.Output(o.output).Check();

  MyrelModPackage package;
  std::vector<Added> added;
  int32_t links = 0;
  // One body serves the three databases. The last argument is a pointer to the package method that
  // packs a record of that database, called through package.*add; its return value is the number
  // of links recorded by name.
  const auto addRecords = [&](const std::vector<std::string>& names, GameBINArchive* db, const char* what, auto add) {
    for (const std::string& name : names) {
      // Tested inside the loop so that a missing database is an error only when a record of it was
      // asked for. With an empty name list the null pointer is never touched.
      if (db == nullptr) throw Error(std::string("the installation has no ") + what + " database");
      auto record = db->GetEntryByName(name);
      if (record == nullptr) throw Error(db->OriginalFileName() + ": no record named '" + name + "'");
      const int32_t keys = (package.*add)(record, install.Defs(), install.Refs());
      links += keys;
      added.push_back({what, name,
                       "record " + std::to_string(db->GetEntryIndex(record)) + ", " + Printable(record->Definition()) +
                           ", " + Count(static_cast<size_t>(keys), "link", "links") + " by name"});
    }
  };
  const LinkReferences& refs = install.Refs();
  addRecords(o.records, refs.Game(), "game", &MyrelModPackage::AddGameBINEntity);
  addRecords(o.scriptRecords, refs.Script(), "script", &MyrelModPackage::AddScriptBINEntity);
  addRecords(o.frontendRecords, refs.FrontEndBIN(), "frontend", &MyrelModPackage::AddFrontEndBINEntity);
  for (const std::string& text : o.assets) {
    const AssetChoice choice = ParseAssetChoice(text);
    AssetArchive* archive = install.ArchiveNamed(choice.file);
    if (archive == nullptr) throw Error("the installation has no archive " + choice.file);
    // ChooseBank throws rather than returning null, so the bank can be used directly. The archive
    // and the entry lookups return pointers and need their own tests.
    Archives::AssetBank& bank = ChooseBank(*archive, choice);
    AssetEntry* entry = bank.FindEntryBySymbolName(choice.symbol);
    if (entry == nullptr) throw Error(choice.file + ": bank '" + choice.bank + "' has no entry " + choice.symbol);
    // The package chooses the target bank itself and returns it. Null means that it has no bank
    // for this kind of entry, which is treated as an error here, whereas NewFromDiff lists such
    // cases and carries on.
    BIGBank* into = package.AddAssetEntry(*entry, refs);
    if (into == nullptr) throw Error(choice.file + ": bank '" + choice.bank + "' has no place in a mod package");
    std::string detail = "ID " + std::to_string(entry->ID()) + ", type " + std::to_string(entry->Type());
    // AddAssetEntry returns a bank and not a link count, so the count is read back from the
    // metadata entry stored under the same symbol. If that bank or entry is absent, the asset adds
    // no links and its detail stays at ID and type.
    if (into->Name() == "graphics") {
      if (BIGBank* keys = package.Archive().FindBankByName("graphicsLinkMetaData")) {
        if (AssetEntry* meta = keys->FindEntryBySymbolName(entry->DevSymbolName())) {
          const int32_t count = NameValueCollection::Deserialize(meta->Data()).Count();
          links += count;
          detail += ", " + Count(static_cast<size_t>(count), "texture", "textures") + " by name";
        }
      }
    }
    added.push_back({into->Name(), entry->DevSymbolName(), detail});
  }
  // Names are passed on as given, without a lookup in the installation, so a name that the
  // installation does not contain is no error here.
  for (const std::string& name : o.names) {
    package.AddName(name);
    added.push_back({"names", name, ""});
  }
  package.Save(o.output);
  PrintNew(o, added, {}, links);
}

// ---- info -------------------------------------------------------------------------------------

struct InfoOptions {
  std::string file;
  bool json = false;
};

// Matches the text anywhere in the name, so graphicsLinkMetaData qualifies. Info parses every
// entry of a matching bank as a name-value collection.
bool IsMetadataBank(const std::string& name) { return name.find("LinkMetaData") != std::string::npos; }
// The suffix is 10 characters long, so the size test demands at least one character in front of
// it: a bank called just BINEntries does not count.
bool IsRecordBank(const std::string& name) { return name.size() > 10 && name.ends_with("BINEntries"); }

// Reads the definition name from the start of an entry's sub-header. The bytes 41 42 00 43 give
// "AB": reading stops at the first zero, or at the end if there is none, so an unterminated name
// is not overrun.
std::string DefinitionOf(const AssetEntry& entry) {
  const std::vector<uint8_t> sub = entry.SubHeader();
  std::string text;
  for (const uint8_t byte : sub) {
    if (byte == 0) break;
    text.push_back(static_cast<char>(byte));
  }
  // Converted to UTF-8 before Printable, since the bytes are in the game's code page and the
  // result also goes into the JSON document.
  return Printable(CodePage::ToUtf8(text));
}

// Walks banks and entries once for both output forms. Text lines are printed as they are reached,
// while the JSON document is collected and printed at the end; each direct print is therefore
// guarded by !o.json, and a new one must be too.
void Info(const InfoOptions& o) {
  RequireFileKind(o.file, FileKind::BIG, "modpack");
  MyrelModPackage package(o.file);
  BIGArchive& archive = package.Archive();
  Json doc = {{"file", o.file}, {"banks", Json::array()}};
  int32_t entries = 0;
  // The total is counted in a pass of its own because the heading line shows it before any bank is
  // listed.
  for (int32_t b = 0; b < archive.Count(); ++b) entries += archive[b].EntryCount();
  if (!o.json)
    std::printf("%s: mod package, %d banks, %s\n", o.file.c_str(), archive.Count(),
                Count(static_cast<size_t>(entries), "entry", "entries").c_str());
  for (int32_t b = 0; b < archive.Count(); ++b) {
    BIGBank& bank = archive[b];
    const std::string name = bank.Name();
    Json bankJson = {{"id", bank.ID()}, {"name", name}, {"entries", Json::array()}};
    if (!o.json)
      std::printf("bank %u %s: %s\n", bank.ID(), Printable(name).c_str(),
                  Count(static_cast<size_t>(bank.EntryCount()), "entry", "entries").c_str());
    for (int32_t i = 0; i < bank.EntryCount(); ++i) {
      AssetEntry& entry = bank.Entries(i);
      const std::string symbol = entry.DevSymbolName();
      // JSON gets the symbol unaltered, whereas the text line passes it through Printable. The
      // same split applies to bank names and keys.
      Json entryJson = {{"id", entry.ID()}, {"symbol", symbol}, {"type", entry.Type()}, {"length", entry.Length()}};
      std::string line = "  " + Printable(symbol) + "  ID " + std::to_string(entry.ID()) + ", type " +
                         std::to_string(entry.Type()) + ", " + HumanSize(entry.Length());
      // Only in record banks is the sub-header read as a definition name, so the "definition" key
      // is missing from entries of other banks.
      if (IsRecordBank(name)) {
        entryJson["definition"] = DefinitionOf(entry);
        line += ", " + DefinitionOf(entry);
      }
      if (!o.json) std::printf("%s\n", line.c_str());
      if (IsMetadataBank(name)) {
        const auto keys = NameValueCollection::Deserialize(entry.Data(), name + " entry '" + symbol + "'");
        entryJson["keys"] = Json::array();
        for (const auto& item : keys.Items()) {
          // JSON receives the full list of values for the key; the text form prints the single
          // string that Get returns. The key was taken from this same collection, so the lookup
          // has a result to dereference.
          entryJson["keys"].push_back({{"key", item.key}, {"values", item.values}});
          if (!o.json)
            std::printf("    %s = %s\n", Printable(item.key).c_str(), Printable(*keys.Get(item.key)).c_str());
        }
      }
      // The entry is added only once its optional keys are filled in, because the move empties
      // entryJson. The bank object is handled the same way after its inner loop.
      bankJson["entries"].push_back(std::move(entryJson));
    }
    doc["banks"].push_back(std::move(bankJson));
  }
  if (o.json) PrintJson(doc);
}

// ---- apply ------------------------------------------------------------------------------------

struct ApplyOptions {
  std::string file, output;
  InstallOptions install;
  // A dry run makes the output folder optional; Apply enforces that rule.
  bool dryRun = false, json = false;
};

// Turns the apply report into JSON with no "output" or "changed" key, which lets Apply merge the
// result into a document that already holds those two.
Json ReportJson(const ModPackageReport& report) {
  Json doc;
  doc["assets"] = Json::array();
  for (const auto& a : report.Assets) {
    doc["assets"].push_back(
        {{"bank", a.PackageBank}, {"symbol", a.Symbol}, {"id", a.ID}, {"action", a.Replaced ? "replaced" : "added"}});
  }
  doc["namesAdded"] = report.NamesAdded;
  doc["records"] = Json::array();
  for (const auto& r : report.Records) {
    doc["records"].push_back({{"database", r.Database},
                              {"name", r.Name},
                              {"index", r.Index},
                              {"action", r.Replaced ? "replaced" : "added"}});
  }
  // Resolved and unresolved links have the same type, so one lambda writes both lists. The "value"
  // and "problem" keys appear only when the link has them, so readers must allow for either being
  // absent.
  const auto links = [](const std::vector<ModPackageReport::Link>& list) {
    Json out = Json::array();
    for (const auto& l : list) {
      Json item = {{"owner", l.Owner}, {"key", l.Key}, {"name", l.Name}};
      if (l.Value) item["value"] = *l.Value;
      if (!l.Problem.empty()) item["problem"] = l.Problem;
      out.push_back(std::move(item));
    }
    return out;
  };
  doc["resolved"] = links(report.Resolved);
  doc["unresolved"] = links(report.Unresolved);
  doc["skipped"] = Json::array();
  for (const auto& s : report.SkippedSteps) doc["skipped"].push_back({{"step", s.Step}, {"reason", s.Reason}});
  return doc;
}

// The text counterpart of ReportJson: one line per item in the same order of groups, followed by a
// summary line.
void PrintReport(const ModPackageReport& report) {
  for (const auto& a : report.Assets) {
    std::printf("%-8s %-17s %s (ID %u)\n", a.Replaced ? "replaced" : "added", a.PackageBank.c_str(),
                Printable(a.Symbol).c_str(), a.ID);
  }
  for (const auto& name : report.NamesAdded) std::printf("%-8s %-17s %s\n", "added", "names", Printable(name).c_str());
  for (const auto& r : report.Records) {
    // A record may have no name; the text then says "(unnamed)" and the index identifies it. The
    // JSON form keeps the empty string.
    std::printf("%-8s %-17s %s (record %d)\n", r.Replaced ? "replaced" : "added", r.Database.c_str(),
                r.Name.empty() ? "(unnamed)" : Printable(r.Name).c_str(), r.Index);
  }
  for (const auto& l : report.Resolved) {
    // Relies on every link in Resolved carrying a Value: it is dereferenced here without the test
    // that ReportJson makes.
    std::printf("resolved %s %s = %s -> %s\n", Printable(l.Owner).c_str(), Printable(l.Key).c_str(),
                Printable(l.Name).c_str(), l.Value->c_str());
  }
  for (const auto& l : report.Unresolved) {
    std::printf("unresolved %s %s = %s: %s\n", Printable(l.Owner).c_str(), Printable(l.Key).c_str(),
                Printable(l.Name).c_str(), l.Problem.c_str());
  }
  for (const auto& s : report.SkippedSteps) std::printf("skipped %s: %s\n", s.Step.c_str(), s.Reason.c_str());
  // Only replacements are counted; the number added is the list size minus that count. Three
  // assets of which one was replaced read "1 asset replaced, 2 added".
  size_t replaced = 0;
  for (const auto& a : report.Assets) replaced += a.Replaced ? 1 : 0;
  size_t recordsReplaced = 0;
  for (const auto& r : report.Records) recordsReplaced += r.Replaced ? 1 : 0;
  const std::string summary = Count(replaced, "asset", "assets") + " replaced, " +
                              std::to_string(report.Assets.size() - replaced) + " added; " +
                              Count(report.NamesAdded.size(), "name", "names") + " added; " +
                              Count(recordsReplaced, "record", "records") + " replaced, " +
                              std::to_string(report.Records.size() - recordsReplaced) + " added; " +
                              Count(report.Resolved.size(), "link", "links") + " resolved, " +
                              std::to_string(report.Unresolved.size()) + " unresolved";
  std::printf("%s\n", summary.c_str());
}

// Checks the arguments and paths, applies the package in memory, writes the changed files, and
// reports last. The report is printed only after Commit, so a failed write does not leave a
// success report on the screen.
void Apply(const ApplyOptions& o) {
  if (!o.dryRun && o.output.empty()) throw UsageError("name the folder to write with -o OUTDIR (or give --dry-run)");
  RequireFileKind(o.file, FileKind::BIG, "modpack");
  const auto opened = OpenInstallation(o.install, "modpack");
  const Installation& install = *opened;
  Inputs inputs;
  inputs.File(o.file, "the mod package");
  for (const auto& [kind, file] : install.Files()) inputs.File(file.string(), "a file of the installation");
  // Skipped in a dry run, where the output may be an empty string and no folder will be written.
  // The inputs are still checked in both modes.
  if (!o.dryRun) inputs.OutputFolder(o.output);
  inputs.Check();

  MyrelModPackage package(o.file);
  // Everything happens in memory first: a package that fails part-way writes nothing.
  const ModPackageReport report = package.Apply(install.Defs(), install.Refs());
  std::vector<std::string> written;
  if (!o.dryRun) {
    // Commit comes only after WriteChangedFiles has returned; if that call throws, Commit is not
    // reached. The list it returns feeds both the "changed" key and the file count.
    FolderOutput folder(o.output, inputs);
    written = WriteChangedFiles(install, folder);
    folder.Commit();
  }
  if (o.json) {
    // In a dry run "output" is null and "changed" an empty list, so both keys are present in
    // either mode.
    Json doc = o.dryRun ? Json{{"output", nullptr}} : WriteReport(o.output);
    doc["changed"] = written;
    // Merges at the top level, where a key of the same name would replace the one already set. New
    // keys in ReportJson must therefore avoid "output" and "changed".
    doc.update(ReportJson(report));
    PrintJson(doc);
    return;
  }
  PrintReport(report);
  if (o.dryRun) {
    std::printf("dry run: nothing written\n");
  } else {
    std::printf("wrote %s in %s\n", Count(written.size(), "file", "files").c_str(), o.output.c_str());
  }
}

// ---- The noun ---------------------------------------------------------------------------------

void DefineNew(CLI::App& noun) {
  // The options below are bound to the fields of o, so parsing fills the same structure that New
  // is given.
  auto [verb, o] = DefineVerb(noun, "new", "Build a mod package of records and assets of an installation",
                              "myrel modpack new wolf.mod --install . --record WOLF_001 --asset "
                              "graphics.big:MBANK_ALLMESHES:MESH_WOLF --asset textures.big:GBANK_MAIN_PC:TEX_ORB "
                              "--asset text.big:TEXT_ENGLISH_MAIN:TXT_LINE_0005",
                              New);
  verb.footer(
      "Examples:\n"
      "  myrel modpack new wolf.mod --install . --record WOLF_001 --asset graphics.big:MBANK_ALLMESHES:MESH_WOLF "
      "--asset textures.big:GBANK_MAIN_PC:TEX_ORB --asset text.big:TEXT_ENGLISH_MAIN:TXT_LINE_0005\n"
      "  myrel sample -o shuffled --layout shuffled\n"
      "  myrel modpack new shuffled.mod --from-diff . shuffled");
  verb.add_option("OUT", o.output, "The package file to write")->required();
  verb.add_option("--install", o.install.dir, "The installation's folder");
  AddInstallFileOptions(verb, o.install);
  // The count of two is what makes the indexing in NewFromDiff valid; change one and the other
  // must follow.
  verb.add_option("--from-diff", o.fromDiff,
                  "Pack what MODIFIED added or changed against ORIGINAL (two installation folders), as 'myrel diff' "
                  "finds it")
      ->expected(2)
      ->type_name("ORIGINAL MODIFIED");
  AddRepeatableOption(verb, "--record", o.records, "A record of the main database, by name");
  AddRepeatableOption(verb, "--script-record", o.scriptRecords, "A record of the script database, by name");
  AddRepeatableOption(verb, "--frontend-record", o.frontendRecords, "A record of the front-end database, by name");
  AddRepeatableOption(verb, "--asset", o.assets,
                      "An asset as FILE:BANK:SYMBOL: an archive of the installation by its file name, a bank by "
                      "name (or position from 0) and the entry's symbol name");
  AddRepeatableOption(verb, "--name", o.names, "A name to append to the target's names table");
  // The help text spells out the JSON layout, so it has to be kept in step with PrintNew by hand.
  verb.add_flag("--json", o.json,
                "Print {\"output\", \"changed\": [], \"added\": [{\"bank\", \"name\", \"detail\"}], \"links\"}; with "
                "--from-diff also \"leftOut\": [{\"file\", \"place\", \"name\", \"reason\"}]");
}

void DefineInfo(CLI::App& noun) {
  auto [verb, o] = DefineVerb(noun, "info", "List a package's banks, entries and link keys with their names",
                              "myrel modpack info wolf.mod", Info);
  verb.add_option("PKG", o.file, "The mod package")->required();
  // Describes the document that Info builds; "definition" and "keys" appear only on entries of
  // record banks and metadata banks respectively.
  verb.add_flag("--json", o.json,
                "Print {\"file\", \"banks\": [{\"id\", \"name\", \"entries\": [{\"id\", \"symbol\", \"type\", "
                "\"length\", \"definition\", \"keys\": [{\"key\", \"values\"}]}]}]}");
}

void DefineApply(CLI::App& noun) {
  auto [verb, o] = DefineVerb(noun, "apply", "Apply a mod package to an installation, writing the changed files",
                              "myrel modpack apply wolf.mod --install . -o modded", Apply);
  verb.add_option("PKG", o.file, "The mod package")->required();
  AddInstallOptions(verb, o.install);
  // Whether a folder was named is tested in Apply, since the answer depends on --dry-run.
  DefineOutput(verb, o.output, "The folder to write the changed files into (the installation is not changed)", "",
               false);
  verb.add_flag("--dry-run", o.dryRun, "Print the report and write nothing");
  verb.add_flag("--json", o.json,
                "Print {\"output\", \"changed\", \"assets\", \"namesAdded\", \"records\", \"resolved\", "
                "\"unresolved\", \"skipped\"}");
}

void DefineModpack(CLI::App& noun) {
  // Exactly one verb must follow the noun, so a bare "myrel modpack" is rejected by the parser.
  noun.require_subcommand(1);
  DefineNew(noun);
  DefineInfo(noun);
  DefineApply(noun);
}

// Constructing this object at program start registers the noun and hands over DefineModpack as the
// function that sets up its verbs. Nothing else in the file refers to it, yet without it the
// command would not exist.
const RegisterNoun kModpack({"modpack", "Build, show and apply mod packages that carry references by name", 80,
                             DefineModpack});

}  // namespace

}  // namespace Myrel::Cli
