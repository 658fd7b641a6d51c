#include "tools/myrel/ArchiveCommands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "myrel/archives/BBBArchive.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/common/Files.h"

namespace Myrel::Cli {

namespace fs = std::filesystem;
using namespace Myrel::Archives;

namespace {

const char* FormatName(ArchiveFormat format) { return format == ArchiveFormat::BIG ? "BIG" : "BBB"; }
const char* NounName(ArchiveFormat format) { return format == ArchiveFormat::BIG ? "big" : "bbb"; }
const char* Extension(ArchiveFormat format) { return format == ArchiveFormat::BIG ? ".big" : ".bbb"; }

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<uint8_t> FromHex(const std::string& text, const std::string& what) {
  if (text.size() % 2 != 0) throw Error(what + ": hex text of odd length");
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) throw Error(what + ": '" + text.substr(i, 2) + "' is not a hex byte");
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return bytes;
}

std::string MagicText(uint32_t magic) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(magic >> (8 * i));
  return CodePage::ToUtf8(bytes);
}

uint32_t MagicValue(const std::string& text) {
  const std::string bytes = CodePage::FromUtf8(text);
  if (bytes.size() != 4) throw Error("magic '" + text + "' is not four characters");
  uint32_t magic = 0;
  for (int i = 0; i < 4; ++i) magic |= uint32_t{static_cast<uint8_t>(bytes[i])} << (8 * i);
  return magic;
}

struct HeaderInfo {
  uint32_t magic;
  uint32_t version;
};

HeaderInfo HeaderOf(ArchiveFormat format, const AssetArchive& archive) {
  if (format == ArchiveFormat::BIG) {
    const auto& h = static_cast<const BIGArchive&>(archive).Header();
    return {h.Magic, h.Version};
  }
  const auto& h = static_cast<const BBBArchive&>(archive).Header();
  return {h.Magic, h.Version};
}

Json DescribeEntry(const AssetEntry& entry, int32_t index) {
  Json sources = Json::array();
  for (const std::string& source : entry.DevSources()) sources.push_back(source);
  return Json{{"index", index},
              {"id", entry.ID()},
              {"type", entry.Type()},
              {"magic", entry.MagicNumber()},
              {"length", entry.Length()},
              {"startOffset", entry.StartOffset()},
              {"devFileType", entry.DevFileType()},
              {"symbol", entry.DevSymbolName()},
              {"devCRC", entry.DevCRC()},
              {"devSources", sources},
              {"subHeader", Hex(entry.SubHeader())}};
}

Json DescribeBank(ArchiveFormat format, const AssetBank& bank, int32_t index) {
  Json doc{{"index", index}};
  if (format == ArchiveFormat::BIG) {
    const auto& big = static_cast<const BIGBank&>(bank);
    doc["name"] = big.Name();
    doc["id"] = big.ID();
    doc["blockSize"] = big.BlockSize();
  } else {
    const auto& bbb = static_cast<const BBBBank&>(bank);
    doc["blockSize"] = bbb.BlockSize();
    doc["reserved"] = bbb.Reserved();
  }
  Json entries = Json::array();
  for (int32_t i = 0; i < bank.EntryCount(); ++i) entries.push_back(DescribeEntry(bank.Entries(i), i));
  doc["entries"] = entries;
  return doc;
}

Json DescribeHeader(ArchiveFormat format, const AssetArchive& archive) {
  const HeaderInfo h = HeaderOf(format, archive);
  return Json{{"format", FormatName(format)},
              {"magic", MagicText(h.magic)},
              {"version", h.version},
              {"contentType", archive.ContentType()},
              {"banks", Json::array()}};
}

bool IsIndex(const std::string& text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A BIG bank is chosen by name first, then by index; a BBB bank (which has no name) by index.
int32_t ResolveBank(ArchiveFormat format, const AssetArchive& archive, const std::string& choice) {
  if (format == ArchiveFormat::BIG) {
    const auto& big = static_cast<const BIGArchive&>(archive);
    if (const BIGBank* bank = big[choice]) {
      for (int32_t i = 0; i < big.Count(); ++i) {
        if (&big[i] == bank) return i;
      }
    }
  }
  if (IsIndex(choice)) {
    const int32_t index = std::stoi(choice);
    if (index < archive.Count()) return index;
    throw Error("no bank " + choice + " in " + archive.OriginalFileName() + " (it has " +
                std::to_string(archive.Count()) + ")");
  }
  throw Error(std::string("no bank ") + (format == ArchiveFormat::BIG ? "named '" : "'") + choice + "' in " +
              archive.OriginalFileName() + (format == ArchiveFormat::BBB ? " (BBB banks are chosen by index)" : ""));
}

std::vector<int32_t> SelectBanks(ArchiveFormat format, const AssetArchive& archive,
                                 const std::vector<std::string>& choices) {
  std::set<int32_t> chosen;
  for (const std::string& choice : choices) chosen.insert(ResolveBank(format, archive, choice));
  std::vector<int32_t> banks;
  for (int32_t i = 0; i < archive.Count(); ++i) {
    if (choices.empty() || chosen.count(i) != 0) banks.push_back(i);
  }
  return banks;
}

// Data file names come from indexes and a symbol name reduced to characters that are safe in
// any file name, so nothing inside an archive can steer a write out of the chosen folder.
std::string EntryFileName(int32_t bank, int32_t entry, const std::string& symbol) {
  std::string safe;
  for (char c : symbol) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    safe.push_back(plain ? c : '_');
    if (safe.size() == 80) break;
  }
  return "b" + std::to_string(bank) + "-e" + std::to_string(entry) + (safe.empty() ? "" : "-" + safe) + ".bin";
}

std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

void PrintInfo(ArchiveFormat format, const std::string& file, bool json) {
  auto archive = OpenArchive(format, file, OpenMode::ReadOnly);
  if (json) {
    PrintJson(DescribeArchive(format, *archive));
    return;
  }
  const HeaderInfo h = HeaderOf(format, *archive);
  std::printf("%s: %s archive, magic %s, version %u, content type %d, %d bank%s\n", file.c_str(), FormatName(format),
              MagicText(h.magic).c_str(), h.version, archive->ContentType(), archive->Count(),
              archive->Count() == 1 ? "" : "s");
  for (int32_t b = 0; b < archive->Count(); ++b) {
    const AssetBank& bank = (*archive)[b];
    if (format == ArchiveFormat::BIG) {
      const auto& big = static_cast<const BIGBank&>(bank);
      std::printf("\nbank %d \"%s\": ID %u, block size %u, %d entries\n", b, big.Name().c_str(), big.ID(),
                  big.BlockSize(), bank.EntryCount());
    } else {
      const auto& bbb = static_cast<const BBBBank&>(bank);
      std::printf("\nbank %d: block size %u, reserved %u, %d entries\n", b, bbb.BlockSize(), bbb.Reserved(),
                  bank.EntryCount());
    }
    if (bank.EntryCount() == 0) continue;
    std::printf("  %6s %10s %6s %10s %10s  %s\n", "index", "id", "type", "length", "offset", "symbol");
    for (int32_t e = 0; e < bank.EntryCount(); ++e) {
      const AssetEntry& entry = bank.Entries(e);
      std::printf("  %6d %10u %6u %10s %10u  %s\n", e, entry.ID(), entry.Type(), HumanSize(entry.Length()).c_str(),
                  entry.StartOffset(), entry.DevSymbolName().c_str());
    }
  }
}

void Extract(ArchiveFormat format, const std::string& file, const std::string& dir,
             const std::vector<std::string>& bankChoices) {
  auto archive = OpenArchive(format, file, OpenMode::ReadOnly);
  const std::vector<int32_t> banks = SelectBanks(format, *archive, bankChoices);
  fs::create_directories(dir);
  Json manifest = DescribeHeader(format, *archive);
  size_t written = 0;
  for (int32_t b : banks) {
    AssetBank& bank = (*archive)[b];
    Json bankDoc = DescribeBank(format, bank, b);
    for (int32_t e = 0; e < bank.EntryCount(); ++e) {
      AssetEntry& entry = bank.Entries(e);
      const std::string name = EntryFileName(b, e, entry.DevSymbolName());
      WriteFileAtomically(fs::path(dir) / name, std::span<const uint8_t>(entry.GetData(), entry.Length()));
      entry.Purge();  // keep memory flat on archives of gigabytes
      bankDoc["entries"][static_cast<size_t>(e)]["file"] = name;
      ++written;
    }
    manifest["banks"].push_back(bankDoc);
  }
  WriteFileAtomically(fs::path(dir) / "manifest.json", AsBytes(manifest.dump(2) + "\n"));
  std::printf("extracted %zu entries of %zu bank%s to %s\n", written, banks.size(), banks.size() == 1 ? "" : "s",
              dir.c_str());
}

// A data file named by a manifest must stay inside the manifest's folder.
fs::path DataPath(const fs::path& dir, const std::string& file) {
  const fs::path relative(file);
  bool safe = !file.empty() && relative.is_relative();
  for (const fs::path& part : relative) safe = safe && part != "..";
  if (!safe) throw Error("manifest entry file '" + file + "' must be a relative path inside " + dir.string());
  return dir / relative;
}

template <typename T>
T Field(const Json& doc, const char* key, T fallback) {
  const auto it = doc.find(key);
  return it == doc.end() ? fallback : it->get<T>();
}

void AddEntriesFromManifest(AssetBank& bank, const Json& bankDoc, const fs::path& dir) {
  for (const Json& e : bankDoc.at("entries")) {
    auto entry = std::make_unique<AssetEntry>(Field<std::string>(e, "symbol", ""), Field<uint32_t>(e, "id", 0),
                                              Field<uint32_t>(e, "type", 0), bank);
    entry->SetMagicNumber(Field<uint32_t>(e, "magic", 0));
    entry->SetDevFileType(Field<uint32_t>(e, "devFileType", 0));
    entry->SetDevCRC(Field<uint32_t>(e, "devCRC", 0));
    entry->SetDevSources(Field<std::vector<std::string>>(e, "devSources", {}));
    entry->SetSubHeader(FromHex(Field<std::string>(e, "subHeader", ""), "subHeader"));
    entry->SetData(ReadWholeFile(DataPath(dir, e.at("file").get<std::string>())));
    bank.AddEntry(std::move(entry));
  }
  // As in the archive the manifest was extracted from, so that packing writes what repacking it
  // would.
  bank.SetWritesTypeTable(true);
}

template <typename Archive>
void SetRecordedHeader(Archive& archive, const Json& doc) {
  if (doc.contains("magic")) archive.SetMagic(MagicValue(doc["magic"].get<std::string>()));
  if (doc.contains("version")) archive.SetVersion(doc["version"].get<uint32_t>());
}

std::unique_ptr<AssetArchive> ArchiveFromManifest(ArchiveFormat format, const Json& doc, const fs::path& dir) {
  const auto type = Field<int32_t>(doc, "contentType", 0);
  if (format == ArchiveFormat::BIG) {
    auto archive = std::make_unique<BIGArchive>(type);
    SetRecordedHeader(*archive, doc);
    for (const Json& b : doc.at("banks")) {
      auto bank = std::make_unique<BIGBank>(Field<std::string>(b, "name", ""), Field<uint32_t>(b, "id", 0),
                                            Field<uint32_t>(b, "blockSize", 1), *archive);
      AddEntriesFromManifest(*bank, b, dir);
      archive->AddBank(std::move(bank));
    }
    return archive;
  }
  auto archive = std::make_unique<BBBArchive>(type);
  SetRecordedHeader(*archive, doc);
  for (const Json& b : doc.at("banks")) {
    auto bank = std::make_unique<BBBBank>(Field<uint32_t>(b, "blockSize", 1), *archive);
    bank->SetReserved(Field<uint32_t>(b, "reserved", 0));
    AddEntriesFromManifest(*bank, b, dir);
    archive->AddBank(std::move(bank));
  }
  return archive;
}

void Pack(ArchiveFormat format, const std::string& dir, const std::string& out) {
  const fs::path manifestPath = fs::path(dir) / "manifest.json";
  const auto text = ReadWholeFile(manifestPath);
  try {
    const Json doc = Json::parse(text.begin(), text.end());
    const std::string described = Field<std::string>(doc, "format", FormatName(format));
    if (described != FormatName(format)) {
      throw Error(manifestPath.string() + " describes a " + described + " archive; pack it with 'myrel " +
                  (described == "BIG" ? "big" : "bbb") + " pack'");
    }
    ArchiveFromManifest(format, doc, dir)->Recompile(out);
  } catch (const Json::exception& e) {
    throw Error(manifestPath.string() + ": " + e.what());
  }
  std::printf("packed %s into %s\n", dir.c_str(), out.c_str());
}

void Repack(ArchiveFormat format, const std::string& in, const std::string& out) {
  auto archive = OpenArchive(format, in, OpenMode::ReadOnly);
  archive->Recompile(out);
  std::printf("rewrote %s as %s\n", in.c_str(), out.c_str());
}

struct EditOptions {
  std::string file;
  std::string bank;
  std::string symbol;
  std::optional<uint32_t> id;
  uint32_t type = 0;
  std::string data;
  std::string output;
};

void Add(ArchiveFormat format, const EditOptions& o) {
  auto archive = OpenArchive(format, o.file, OpenMode::ReadOnly);
  AssetBank& bank = (*archive)[ResolveBank(format, *archive, o.bank)];
  const uint32_t id = o.id.value_or(bank.GetNewID());
  if (bank.FindEntryByID(id) != nullptr) {
    throw Error("bank " + o.bank + " already has an entry with ID " + std::to_string(id) + "; choose one with --id");
  }
  auto entry = std::make_unique<AssetEntry>(o.symbol, id, o.type, bank);
  entry->SetData(ReadWholeFile(o.data));
  bank.AddEntry(std::move(entry));
  archive->Recompile(o.output);
  std::printf("added entry ID %u \"%s\" to bank %s in %s\n", id, o.symbol.c_str(), o.bank.c_str(), o.output.c_str());
}

void Replace(ArchiveFormat format, const EditOptions& o) {
  if (o.id.has_value() == !o.symbol.empty()) throw UsageError("replace needs exactly one of --id and --symbol");
  auto archive = OpenArchive(format, o.file, OpenMode::ReadOnly);
  AssetBank& bank = (*archive)[ResolveBank(format, *archive, o.bank)];
  AssetEntry* entry = o.id ? bank.FindEntryByID(*o.id) : bank.FindEntryBySymbolName(o.symbol);
  if (entry == nullptr) {
    throw Error("bank " + o.bank + " has no entry " +
                (o.id ? "with ID " + std::to_string(*o.id) : "named '" + o.symbol + "'"));
  }
  entry->SetData(ReadWholeFile(o.data));
  archive->Recompile(o.output);
  std::printf("replaced the data of entry ID %u \"%s\" (%s) in %s\n", entry->ID(), entry->DevSymbolName().c_str(),
              HumanSize(entry->Length()).c_str(), o.output.c_str());
}

std::string Example(ArchiveFormat format, const std::string& rest) {
  return std::string("Example: myrel ") + NounName(format) + " " + rest;
}

void DefineEditOptions(CLI::App& verb, EditOptions& o, ArchiveFormat format) {
  verb.add_option("FILE", o.file, "The archive to start from (not changed)")->required();
  verb.add_option("--bank", o.bank, format == ArchiveFormat::BIG ? "The bank, by name or index" : "The bank, by index")
      ->required();
}

}  // namespace

std::unique_ptr<AssetArchive> OpenArchive(ArchiveFormat format, const std::string& path, OpenMode mode) {
  if (format == ArchiveFormat::BIG) return std::make_unique<BIGArchive>(path, mode);
  return std::make_unique<BBBArchive>(path, mode);
}

Json DescribeArchive(ArchiveFormat format, const AssetArchive& archive) {
  Json doc = DescribeHeader(format, archive);
  for (int32_t b = 0; b < archive.Count(); ++b) doc["banks"].push_back(DescribeBank(format, archive[b], b));
  return doc;
}

int32_t ResolveBankChoice(ArchiveFormat format, const AssetArchive& archive, const std::string& choice) {
  return ResolveBank(format, archive, choice);
}

AssetEntry& SelectEntry(const AssetBank& bank, const std::string& bankLabel, const std::optional<uint32_t>& id,
                        const std::string& symbol) {
  if (id.has_value() == !symbol.empty()) throw UsageError("choose the entry with exactly one of --id and --symbol");
  AssetEntry* entry = id ? bank.FindEntryByID(*id) : bank.FindEntryBySymbolName(symbol);
  if (entry == nullptr) {
    throw Error("bank " + bankLabel + " has no entry " +
                (id ? "with ID " + std::to_string(*id) : "named '" + symbol + "'"));
  }
  return *entry;
}

void DefineArchiveVerbs(CLI::App& noun, ArchiveFormat format) {
  noun.require_subcommand(1);
  const std::string ext = Extension(format);

  auto* info = noun.add_subcommand("info", "Show the header, every bank and every entry");
  auto infoFile = std::make_shared<std::string>();
  auto infoJson = std::make_shared<bool>(false);
  info->add_option("FILE", *infoFile, "The archive")->required();
  info->add_flag("--json", *infoJson, "Print one JSON document");
  info->footer(Example(format, "info --json main" + ext));
  info->callback([=] { PrintInfo(format, *infoFile, *infoJson); });

  auto* extract = noun.add_subcommand("extract", "Write each entry's data to its own file, with DIR/manifest.json");
  struct ExtractOptions {
    std::string file, dir;
    std::vector<std::string> banks;
  };
  auto eo = std::make_shared<ExtractOptions>();
  extract->add_option("FILE", eo->file, "The archive")->required();
  extract->add_option("DIR", eo->dir, "The folder to write into (created when missing)")->required();
  extract->add_option("--bank", eo->banks,
                      format == ArchiveFormat::BIG ? "Only this bank, by name or index (repeatable)"
                                                   : "Only this bank, by index (repeatable)");
  extract->footer(Example(format, "extract main" + ext + " out/main"));
  extract->callback([=] { Extract(format, eo->file, eo->dir, eo->banks); });

  auto* pack = noun.add_subcommand("pack", "Build an archive from a folder written by extract");
  auto po = std::make_shared<std::pair<std::string, std::string>>();
  pack->add_option("DIR", po->first, "A folder holding manifest.json and the data files it names")->required();
  pack->add_option("OUT", po->second, "The archive to write")->required();
  pack->footer(Example(format, "pack out/main main-new" + ext));
  pack->callback([=] { Pack(format, po->first, po->second); });

  auto* repack = noun.add_subcommand("repack", "Open an archive and write it out again unchanged");
  auto ro = std::make_shared<std::pair<std::string, std::string>>();
  repack->add_option("IN", ro->first, "The archive to read")->required();
  repack->add_option("OUT", ro->second, "The archive to write (never IN itself)")->required();
  repack->footer(Example(format, "repack main" + ext + " main-copy" + ext));
  repack->callback([=] { Repack(format, ro->first, ro->second); });

  auto* add = noun.add_subcommand("add", "Add an entry from a data file and write the result to OUT");
  auto ao = std::make_shared<EditOptions>();
  DefineEditOptions(*add, *ao, format);
  add->add_option("--symbol", ao->symbol, "The new entry's symbol name")->required();
  add->add_option("--type", ao->type, "The new entry's type number")->required();
  add->add_option("DATAFILE", ao->data, "The file holding the entry's data")->required();
  add->add_option("--id", ao->id, "The new entry's ID (default: one more than the bank's largest)");
  add->add_option("-o,--output", ao->output, "The archive to write")->required();
  add->footer(Example(format, std::string("add main") + ext + " --bank " +
                                  (format == ArchiveFormat::BIG ? "GBANK_MAIN" : "0") +
                                  " --symbol TEX_NEW --type 1 new.dat -o main-new" + ext));
  add->callback([=] { Add(format, *ao); });

  auto* replace =
      noun.add_subcommand("replace", "Replace an entry's data from a data file and write the result to OUT");
  auto xo = std::make_shared<EditOptions>();
  DefineEditOptions(*replace, *xo, format);
  replace->add_option("--id", xo->id, "The entry, by ID");
  replace->add_option("--symbol", xo->symbol, "The entry, by symbol name");
  replace->add_option("DATAFILE", xo->data, "The file holding the new data")->required();
  replace->add_option("-o,--output", xo->output, "The archive to write")->required();
  replace->footer(Example(format, std::string("replace main") + ext + " --bank " +
                                      (format == ArchiveFormat::BIG ? "GBANK_MAIN" : "0") +
                                      " --symbol TEX_OLD new.dat -o main-new" + ext));
  replace->callback([=] { Replace(format, *xo); });
}

void DefineEntryChoice(CLI::App& verb, EntryChoice& choice, ArchiveFormat format) {
  verb.add_option("--bank", choice.bank,
                  format == ArchiveFormat::BIG ? "The entry's bank, by name or index" : "The entry's bank, by index")
      ->required();
  verb.add_option("--id", choice.id, "The entry, by ID");
  verb.add_option("--symbol", choice.symbol, "The entry, by symbol name");
}

AssetEntry& ChooseEntry(ArchiveFormat format, const AssetArchive& archive, const EntryChoice& choice) {
  const AssetBank& bank = archive[ResolveBank(format, archive, choice.bank)];
  return SelectEntry(bank, choice.bank + " of " + archive.OriginalFileName(), choice.id, choice.symbol);
}

}  // namespace Myrel::Cli
