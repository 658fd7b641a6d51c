/*
 * Serves the same verbs over two archive formats: an ArchiveFormat value travels through the
 * helpers and decides which concrete archive and bank class a static_cast picks, so it must match
 * the object passed with it. Reading verbs turn an open archive into JSON or text; extract adds a
 * data file per entry and a manifest, and pack builds an archive back from those, so the keys
 * written on one side have to match those read on the other. Add and replace open their input
 * read-only, change it in memory and leave the writing to Recompile on a separate output path.
 * Paths are checked before an archive or manifest is read, and banks and entries are resolved
 * before anything is written.
 */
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
#include "tools/myrel/Bytes.h"
#include "tools/myrel/EightBitText.h"
#include "tools/myrel/ErrorText.h"
#include "tools/myrel/FileKind.h"
#include "tools/myrel/FileNames.h"
#include "tools/myrel/FolderFileData.h"
#include "tools/myrel/FolderOutput.h"
#include "tools/myrel/Inputs.h"
#include "tools/myrel/Manifest.h"
#include "tools/myrel/MessageText.h"
#include "tools/myrel/OutputOption.h"
#include "tools/myrel/Progress.h"
#include "tools/myrel/Suggest.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace fs = std::filesystem;
using namespace Myrel::Archives;

namespace {

// The upper-case name is also the manifest's "format" value, which Pack compares letter for
// letter, so changing it would make folders extracted earlier unpackable.
const char* FormatName(ArchiveFormat format) { return format == ArchiveFormat::BIG ? "BIG" : "BBB"; }
const char* NounName(ArchiveFormat format) { return format == ArchiveFormat::BIG ? "big" : "bbb"; }

// Reads back the "subHeader" text that DescribeEntry writes, two digits to a byte: "1F" gives 1 *
// 16 + 15 = 31. Empty text gives no bytes. `what` opens the error message.
std::vector<uint8_t> FromHex(const std::string& text, const std::string& what) {
  // An even length is what keeps text[i + 1] inside the string in the loop below.
  if (text.size() % 2 != 0) throw Error(what + ": hex text of odd length");
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) throw Error(what + ": '" + text.substr(i, 2) + "' is not a hex byte");
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return bytes;
}

// Takes the lowest byte as the first character: 0x44434241 yields the bytes 41 42 43 44, "ABCD".
// The bytes are then converted to UTF-8, since the result goes into JSON, which cannot hold raw
// 8-bit text.
std::string MagicText(uint32_t magic) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(magic >> (8 * i));
  return CodePage::ToUtf8(bytes);
}

// The inverse of MagicText, used when packing. The length is checked after conversion from UTF-8,
// so it counts the bytes that go into the field and not those of the manifest's text.
uint32_t MagicValue(const std::string& text) {
  const std::string bytes = CodePage::FromUtf8Exact(text, "magic");
  if (bytes.size() != 4) throw Error("magic '" + text + "' is not four characters");
  uint32_t magic = 0;
  // The cast to uint8_t comes before widening because char may be signed: a byte of 0x80 or more
  // would otherwise extend its sign and set the bits of the bytes above it.
  for (int i = 0; i < 4; ++i) magic |= uint32_t{static_cast<uint8_t>(bytes[i])} << (8 * i);
  return magic;
}

// The header fields both formats share, copied out so that callers need not know the concrete
// header type.
struct HeaderInfo {
  uint32_t magic;
  uint32_t version;
};

// The static_cast checks nothing at run time, so `format` must be the one the archive was opened
// or built with.
HeaderInfo HeaderOf(ArchiveFormat format, const AssetArchive& archive) {
  if (format == ArchiveFormat::BIG) {
    const auto& h = static_cast<const BIGArchive&>(archive).Header();
    return {h.Magic, h.Version};
  }
  const auto& h = static_cast<const BBBArchive&>(archive).Header();
  return {h.Magic, h.Version};
}

// AddEntriesFromManifest reads these keys back, so a key renamed here must be renamed there too.
// "index", "length" and "startOffset" only inform the reader: packing takes the order from the
// array and the data from the file. Extract adds one more key, "file", to each of these objects.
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

// "index" is the bank's place in the archive it came from. When extract writes only bank 2, the
// manifest says 2 although the bank is the first in the array; packing ignores the number and goes
// by array order.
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

// "banks" starts as an empty array that DescribeArchive and Extract append to. It is present even
// for an archive with no banks, which matters because ArchiveFromManifest requires the key.
Json DescribeHeader(ArchiveFormat format, const AssetArchive& archive) {
  const HeaderInfo h = HeaderOf(format, archive);
  return Json{{"format", FormatName(format)},
              {"magic", MagicText(h.magic)},
              {"version", h.version},
              {"contentType", archive.ContentType()},
              {"banks", Json::array()}};
}

// Accepts one to nine digits and no sign. The largest value, 999999999, fits in an int, so the
// std::stoi in ResolveBank cannot overflow.
bool IsIndex(const std::string& text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// BBB banks have no name and give an empty string, which callers take to mean that only the index
// can be shown.
std::string BankName(ArchiveFormat format, const AssetArchive& archive, int32_t index) {
  return format == ArchiveFormat::BIG ? static_cast<const BIGBank&>(archive[index]).Name() : std::string();
}

// The one bank of an archive, for a command given no --bank; with more banks to choose from, a
// usage error that lists them.
int32_t OnlyBank(ArchiveFormat format, const AssetArchive& archive) {
  // Index 0 is right without looking further, as it is the only one there is.
  if (archive.Count() == 1) return 0;
  if (archive.Count() == 0) throw Error(archive.OriginalFileName() + " has no banks");
  std::string banks;
  for (int32_t i = 0; i < archive.Count(); ++i) {
    const std::string name = BankName(format, archive, i);
    // Builds a list such as "0 MAIN, 1 FRONT" for BIG, or "0, 1" when the banks have no names.
    banks += (i == 0 ? "" : ", ") + std::to_string(i) + (name.empty() ? "" : " " + name);
  }
  throw UsageError(archive.OriginalFileName() + " has " + std::to_string(archive.Count()) + " banks (" + banks +
                   "): choose one with --bank " + (format == ArchiveFormat::BIG ? "NAME or --bank INDEX" : "INDEX"));
}

// " (did you mean GBANK_MAIN?)" when a bank's name is close to `choice`.
std::string CloseBankNames(ArchiveFormat format, const AssetArchive& archive, const std::string& choice) {
  // Without names there is nothing a mistyped choice could be close to.
  if (format != ArchiveFormat::BIG) return "";
  std::vector<std::string> names;
  for (int32_t i = 0; i < archive.Count(); ++i) names.push_back(BankName(format, archive, i));
  const auto close = ClosestNames(choice, names);
  return close.empty() ? "" : " (did you mean " + AlternativesText(close) + "?)";
}

// A BIG bank is chosen by name first, then by index; a BBB bank (which has no name) by index.
// No choice picks the archive's only bank.
int32_t ResolveBank(ArchiveFormat format, const AssetArchive& archive, const std::string& choice) {
  // An empty choice stands for no --bank at all, so it never reaches the name lookup below.
  if (choice.empty()) return OnlyBank(format, archive);
  if (format == ArchiveFormat::BIG) {
    const auto& big = static_cast<const BIGArchive&>(archive);
    if (const BIGBank* bank = big[choice]) {
      // The lookup by name returns a pointer, while callers work with indexes, so the index is
      // recovered by comparing addresses.
      for (int32_t i = 0; i < big.Count(); ++i) {
        if (&big[i] == bank) return i;
      }
    }
  }
  // Reached for a BIG archive only when no bank has this name, so a bank named "2" wins over the
  // bank at index 2.
  if (IsIndex(choice)) {
    const int32_t index = std::stoi(choice);
    if (index < archive.Count()) return index;
    // Digits that are out of range get a message with the bank count: in an archive of 3 banks,
    // index 3 is refused because the last is 2.
    throw Error("no bank " + choice + " in " + archive.OriginalFileName() + " (it has " +
                std::to_string(archive.Count()) + ")");
  }
  // Text that is neither a known name nor an index ends here, and so does a number of ten digits
  // or more, which IsIndex turns down.
  throw Error(std::string("no bank ") + (format == ArchiveFormat::BIG ? "named '" : "'") + choice + "' in " +
              archive.OriginalFileName() + (format == ArchiveFormat::BBB ? " (BBB banks are chosen by index)" : "") +
              CloseBankNames(format, archive, choice));
}

// Data file names come from indexes and the entry's symbol name.
std::string EntryFileName(int32_t bank, int32_t entry, const std::string& symbol) {
  // Bank 1, entry 3 with the symbol TEX_ORB becomes b1-e3-TEX_ORB.bin. The pair of indexes differs
  // for every entry of an archive, so entries that share a symbol, or have none, still get
  // separate files.
  return SafeFileName("b" + std::to_string(bank) + "-e" + std::to_string(entry), symbol, kSymbolNameLengthInFileNames) +
         ".bin";
}

// With --json the output is the document of DescribeArchive and nothing else, so that it can be
// parsed; the text form below shows fewer of an entry's fields.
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
    // A bank without entries gets its summary line but no table heading.
    if (bank.EntryCount() == 0) continue;
    std::printf("  %6s %10s %6s %10s %10s  %s\n", "index", "id", "type", "length", "offset", "symbol");
    for (int32_t e = 0; e < bank.EntryCount(); ++e) {
      const AssetEntry& entry = bank.Entries(e);
      std::printf("  %6d %10u %6u %10s %10u  %s\n", e, entry.ID(), entry.Type(), HumanSize(entry.Length()).c_str(),
                  entry.StartOffset(), entry.DevSymbolName().c_str());
    }
  }
}

// Writes the chosen banks' entries first, then the manifest that names their files, then commits.
// An exception on the way, such as an entry that cannot be read, leaves the function before Commit
// is called.
void Extract(ArchiveFormat format, const std::string& file, const std::string& dir,
             const std::vector<std::string>& bankChoices, bool json) {
  Inputs inputs;
  inputs.File(file, kInputArchive).OutputFolder(dir).Check();
  auto archive = OpenArchive(format, file, OpenMode::ReadOnly);
  // Resolved before the output folder is set up, so a mistyped --bank fails before any output is
  // begun.
  const std::vector<int32_t> banks = SelectBanks(format, *archive, bankChoices);
  FolderOutput folder(dir, inputs);
  Json manifest = DescribeHeader(format, *archive);
  size_t written = 0;
  {
    uint64_t total = 0;
    // Counts the entries of the chosen banks only, to match the one Step per entry written below.
    for (int32_t b : banks) total += static_cast<uint64_t>((*archive)[b].EntryCount());
    Progress progress("extracting entry", total);
    for (int32_t b : banks) {
      AssetBank& bank = (*archive)[b];
      // DescribeBank lists the entries in index order, which is why element e of this document can
      // be given the file name of entry e further down.
      Json bankDoc = DescribeBank(format, bank, b);
      for (int32_t e = 0; e < bank.EntryCount(); ++e) {
        AssetEntry& entry = bank.Entries(e);
        const std::string name = EntryFileName(b, e, entry.DevSymbolName());
        // The span only borrows the entry's buffer, so the write has to come before the Purge that
        // follows.
        folder.Write(name, std::span<const uint8_t>(entry.GetData(), entry.Length()));
        entry.Purge();  // keep memory flat on archives of gigabytes
        // Packing cannot do without this key: it is how the data file of an entry is found again.
        bankDoc["entries"][static_cast<size_t>(e)]["file"] = name;
        ++written;
        progress.Step();
      }
      // Appended once its entries are done, because push_back copies the document and file names
      // added later would not reach the manifest.
      manifest["banks"].push_back(bankDoc);
    }
  }
  // Written after the data files, as the file names are filled in while those are written.
  folder.Write(Manifest::kFileName, AsBytes(manifest.dump(2) + "\n"));
  folder.Commit();
  if (json) {
    Json report = WriteReport(dir);
    report["banks"] = banks.size();
    report["entries"] = written;
    PrintJson(report);
    return;
  }
  std::printf("extracted %zu entries of %zu bank%s to %s\n", written, banks.size(), banks.size() == 1 ? "" : "s",
              dir.c_str());
}

// The texts of a manifest that go into 8-bit fields, refused (naming `what`) unless they fit.
std::vector<std::string> EightBitTexts(std::vector<std::string> texts, const std::string& what) {
  // Called for its check alone: the result is dropped and the texts are returned as they came. The
  // position is added to the name, so an error can point at "bank 0 entry 2 devSources[1]".
  for (size_t i = 0; i < texts.size(); ++i) EightBitText(texts[i], what + "[" + std::to_string(i) + "]");
  return texts;
}

// Rebuilds a bank's entries in the order of the manifest's array. Most keys are read with a
// default, but "entries" and each entry's "file" are required: at() throws a Json exception when
// one is missing, and Pack turns that into an Error naming the manifest.
void AddEntriesFromManifest(AssetBank& bank, const Json& bankDoc, const fs::path& dir, const std::string& bankWhat,
                            Progress& progress) {
  const Json& entries = bankDoc.at("entries");
  for (size_t i = 0; i < entries.size(); ++i) {
    const Json& e = entries[i];
    const std::string what = bankWhat + " entry " + std::to_string(i);
    // The entry is built with a reference to the bank that will own it, then filled in completely;
    // AddEntry takes the pointer over, so `entry` must not be used after that call.
    auto entry = std::make_unique<AssetEntry>(EightBitText(Field<std::string>(e, "symbol", ""), what + " symbol"),
                                              Field<uint32_t>(e, "id", 0), Field<uint32_t>(e, "type", 0), bank);
    entry->SetMagicNumber(Field<uint32_t>(e, "magic", 0));
    entry->SetDevFileType(Field<uint32_t>(e, "devFileType", 0));
    entry->SetDevCRC(Field<uint32_t>(e, "devCRC", 0));
    entry->SetDevSources(EightBitTexts(Field<std::vector<std::string>>(e, "devSources", {}), what + " devSources"));
    // No text decodes to no bytes, so a manifest without this key gives an empty sub-header.
    entry->SetSubHeader(FromHex(Field<std::string>(e, "subHeader", ""), "subHeader"));
    entry->SetDataSource(std::make_shared<FolderFileData>(dir, e.at("file").get<std::string>(), "manifest entry file"));
    bank.AddEntry(std::move(entry));
    progress.Step();
  }
  // As in the archive the manifest was extracted from, so that packing writes what repacking it
  // would.
  bank.SetWritesTypeTable(true);
}

// A template because the setters are called on the concrete archive class. A key missing from the
// manifest leaves the value the archive was constructed with.
template <typename Archive>
void SetRecordedHeader(Archive& archive, const Json& doc) {
  if (doc.contains("magic")) archive.SetMagic(MagicValue(doc["magic"].get<std::string>()));
  if (doc.contains("version")) archive.SetVersion(doc["version"].get<uint32_t>());
}

// Entries listed in the manifest, for the progress of reading their files.
uint64_t EntriesListed(const Json& doc) {
  // Counts leniently, since the number only feeds the progress display: banks listing 3 and 2
  // entries give 5, and a bank without an entries array adds 0. A missing "entries" key is
  // reported later, when that bank is read.
  uint64_t count = 0;
  for (const Json& b : doc.at("banks")) {
    const auto entries = b.find("entries");
    if (entries != b.end() && entries->is_array()) count += entries->size();
  }
  return count;
}

// Each bank keeps a reference to its archive. The archive is on the heap from the start, so that
// reference still holds after the unique_ptr is returned and converted to the base type.
std::unique_ptr<AssetArchive> ArchiveFromManifest(ArchiveFormat format, const Json& doc, const fs::path& dir) {
  const auto type = Field<int32_t>(doc, "contentType", 0);
  const Json& banks = doc.at("banks");
  // Yields the manifest's path followed by ": bank 0", the prefix for messages about that bank's
  // texts.
  const auto bankWhat = [&](size_t b) { return (dir / Manifest::kFileName).string() + ": bank " + std::to_string(b); };
  Progress progress("reading entry", EntriesListed(doc));
  if (format == ArchiveFormat::BIG) {
    auto archive = std::make_unique<BIGArchive>(type);
    SetRecordedHeader(*archive, doc);
    for (size_t i = 0; i < banks.size(); ++i) {
      const Json& b = banks[i];
      auto bank = std::make_unique<BIGBank>(EightBitText(Field<std::string>(b, "name", ""), bankWhat(i) + " name"),
                                            Field<uint32_t>(b, "id", 0), Field<uint32_t>(b, "blockSize", 1), *archive);
      // The bank is filled before it is added because AddBank takes over the pointer, leaving
      // `bank` empty.
      AddEntriesFromManifest(*bank, b, dir, bankWhat(i), progress);
      archive->AddBank(std::move(bank));
    }
    return archive;
  }
  auto archive = std::make_unique<BBBArchive>(type);
  SetRecordedHeader(*archive, doc);
  for (size_t i = 0; i < banks.size(); ++i) {
    auto bank = std::make_unique<BBBBank>(Field<uint32_t>(banks[i], "blockSize", 1), *archive);
    // Set separately, as the constructor takes only the block size; a manifest without the key
    // gives 0.
    bank->SetReserved(Field<uint32_t>(banks[i], "reserved", 0));
    AddEntriesFromManifest(*bank, banks[i], dir, bankWhat(i), progress);
    archive->AddBank(std::move(bank));
  }
  return archive;
}

// Reads the manifest, makes sure it describes this format, builds the archive in memory and writes
// it with Recompile. A manifest of the other format is refused before any entry is looked at.
void Pack(ArchiveFormat format, const std::string& dir, const std::string& out, bool json) {
  Inputs().Folder(dir, "the folder being packed").Output(out).Check();
  const fs::path manifestPath = fs::path(dir) / "manifest.json";
  const auto text = ReadRegularFileInFolder(dir, Manifest::kFileName);
  // Only JSON exceptions are reworded here, to put the manifest's path in front of the parser's or
  // type check's message. Errors thrown by the helpers pass through with their own wording.
  try {
    const Json doc = Json::parse(text.begin(), text.end());
    // A manifest with no "format" is taken to be of the format the command was called for.
    const std::string described = Field<std::string>(doc, "format", FormatName(format));
    if (described != FormatName(format)) {
      throw Error(manifestPath.string() + " describes a " + described + " archive; pack it with 'myrel " +
                  (described == "BIG" ? "big" : "bbb") + " pack'");
    }
    auto archive = ArchiveFromManifest(format, doc, dir);
    archive->Recompile(out);
    if (json) {
      PrintJson(ArchiveReport(*archive, out));
      return;
    }
  } catch (const Json::exception& e) {
    throw Error(manifestPath.string() + ": " + JsonErrorText(e));
  }
  std::printf("packed %s into %s\n", dir.c_str(), out.c_str());
}

// No edit comes between opening and Recompile, so the report is used as ArchiveReport returns it,
// with nothing added to "changed".
void Repack(ArchiveFormat format, const std::string& in, const std::string& out, bool json) {
  Inputs().File(in, kInputArchive).Output(out).Check();
  auto archive = OpenArchive(format, in, OpenMode::ReadOnly);
  archive->Recompile(out);
  if (json) {
    PrintJson(ArchiveReport(*archive, out));
    return;
  }
  std::printf("rewrote %s as %s\n", in.c_str(), out.c_str());
}

// Shared by add and replace. An empty `bank` or `symbol` means the option was not given; `id` is
// optional instead, so that an explicit ID of 0 stays distinct from none. Only add reads `type`.
struct EditOptions {
  std::string file;
  std::string bank;
  std::string symbol;
  std::optional<uint32_t> id;
  uint32_t type = 0;
  std::string data;
  std::string output;
  bool json = false;
};

// The data file is an input just like the archive, so both are declared before the output path is
// checked.
void CheckEditOutputs(const EditOptions& o) {
  Inputs().File(o.file, kInputArchive).File(o.data, "the data file").Output(o.output).Check();
}

// The symbol, the paths, the bank, the ID and the data file are all dealt with before Recompile,
// so a refusal over one of them comes before the new archive is written.
void Add(ArchiveFormat format, const EditOptions& o) {
  EightBitText(o.symbol, "symbol");
  CheckEditOutputs(o);
  auto archive = OpenArchive(format, o.file, OpenMode::ReadOnly);
  const int32_t index = ResolveBank(format, *archive, o.bank);
  const std::string label = BankLabel(format, *archive, index, o.bank);
  AssetBank& bank = (*archive)[index];
  // An --id of 0 counts as given. GetNewID is called either way, because value_or evaluates its
  // argument first.
  const uint32_t id = o.id.value_or(bank.GetNewID());
  // Keeps IDs unique within the bank, as lookups by ID return a single entry. The same ID in
  // another bank is no obstacle.
  if (bank.FindEntryByID(id) != nullptr) {
    throw Error("bank " + label + " already has an entry with ID " + std::to_string(id) + "; choose one with --id");
  }
  auto entry = std::make_unique<AssetEntry>(o.symbol, id, o.type, bank);
  entry->SetData(ReadWholeFile(o.data));
  // AddEntry takes the pointer and returns the entry's index, which is used to get a reference to
  // the stored entry for the report below.
  AssetEntry& added = bank.Entries(bank.AddEntry(std::move(entry)));
  archive->Recompile(o.output);
  if (o.json) {
    Json report = ArchiveReport(*archive, o.output);
    report["changed"].push_back(EntryChange(format, added, "added"));
    PrintJson(report);
    return;
  }
  std::printf("added entry ID %u \"%s\" to bank %s in %s\n", id, o.symbol.c_str(), label.c_str(), o.output.c_str());
}

// Swaps only the data; the entry's ID, symbol, type and other fields are not set here.
void Replace(ArchiveFormat format, const EditOptions& o) {
  // The two sides are equal when both options are given or neither is, and both cases are refused.
  // With --id 7 alone, true is compared with false and the command goes on. SelectEntry tests the
  // same, but here the usage error comes before any file is checked or opened.
  if (o.id.has_value() == !o.symbol.empty()) throw UsageError("replace needs exactly one of --id and --symbol");
  CheckEditOutputs(o);
  auto archive = OpenArchive(format, o.file, OpenMode::ReadOnly);
  const int32_t index = ResolveBank(format, *archive, o.bank);
  // The reference points into the opened archive, so setting its data changes what Recompile
  // writes.
  AssetEntry& entry = SelectEntry((*archive)[index], BankLabel(format, *archive, index, o.bank), o.id, o.symbol);
  entry.SetData(ReadWholeFile(o.data));
  archive->Recompile(o.output);
  if (o.json) {
    Json report = ArchiveReport(*archive, o.output);
    report["changed"].push_back(EntryChange(format, entry, "replaced"));
    PrintJson(report);
    return;
  }
  std::printf("replaced the data of entry ID %u \"%s\" (%s) in %s\n", entry.ID(), entry.DevSymbolName().c_str(),
              HumanSize(entry.Length()).c_str(), o.output.c_str());
}

// The examples of the verbs' help, on archives of the sample installation; each may use what the
// examples before it wrote (replace puts back a file extract wrote).
struct ArchiveExamples {
  // One example line per verb, handed to DefineVerb as that verb's help.
  std::string info, extract, pack, repack, add, replace;
};

ArchiveExamples ExamplesFor(ArchiveFormat format) {
  if (format == ArchiveFormat::BIG) {
    return {"myrel big info --json textures.big",
            "myrel big extract textures.big -o out/textures",
            "myrel big pack out/textures -o textures-new.big",
            "myrel big repack textures.big -o textures-copy.big",
            "myrel big add textures.big --bank GBANK_MAIN_PC --symbol TEX_NOTES --type 1 README.txt -o "
            "textures-added.big",
            "myrel big replace textures.big --bank GBANK_MAIN_PC --symbol TEX_ORB out/textures/b1-e3-TEX_ORB.bin -o "
            "textures-replaced.big"};
  }
  return {"myrel bbb info --json level.wad",
          "myrel bbb extract level.stb -o out/level",
          "myrel bbb pack out/level -o level-new.stb",
          "myrel bbb repack level.stb -o level-copy.stb",
          "myrel bbb add level.stb --bank 1 --symbol LEVEL_NOTES --type 3 README.txt -o level-notes.stb",
          "myrel bbb replace level.stb --bank 0 --symbol LEVEL_WEAPONS out/level/b0-e1-LEVEL_WEAPONS.bin -o "
          "level-replaced.stb"};
}

// Each verb has its own options type, which the parser fills and the verb's handler receives.
struct InfoOptions {
  std::string file;
  bool json = false;
};

struct ExtractOptions {
  std::string file, dir;
  // Left empty when no --bank is given, which SelectBanks takes as every bank.
  std::vector<std::string> banks;
  bool json = false;
};

struct PackOptions {
  std::string dir, out;
  bool json = false;
};

struct RepackOptions {
  std::string in, out;
  bool json = false;
};

// --bank of the verbs over one bank.
std::string BankHelp(ArchiveFormat format, const std::string& what) {
  return what + (format == ArchiveFormat::BIG ? ", by name or index" : ", by index") +
         " (may be left out when the archive has one bank)";
}

// Help text for the --json of add and replace. It spells out the keys that ArchiveReport and
// EntryChange produce, so it has to change along with them.
const char* kArchiveReport =
    "Print {\"output\", \"changed\": [{\"bank\", \"bankIndex\", \"id\", \"symbol\", \"action\"}], \"banks\", "
    "\"entries\"}: the archive written, the entry changed (\"bank\", its name, for BIG only) and the archive's "
    "counts";

// Call this before adding DATAFILE: positional arguments are filled in the order they are
// registered, and FILE has to come first.
void DefineEditOptions(CLI::App& verb, EditOptions& o, ArchiveFormat format) {
  verb.add_option("FILE", o.file, "The archive to start from (not changed)")->required();
  verb.add_option("--bank", o.bank, BankHelp(format, "The bank"));
  verb.add_flag("--json", o.json, kArchiveReport);
}

}  // namespace

// The kind of file is checked before a constructor parses it, so the wrong format gets a clear
// message and not a parse error. The concrete class returned always matches `format`, which the
// static_casts elsewhere depend on.
std::unique_ptr<AssetArchive> OpenArchive(ArchiveFormat format, const std::string& path, OpenMode mode) {
  RequireFileKind(path, format == ArchiveFormat::BIG ? FileKind::BIG : FileKind::BBB, NounName(format));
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

// The set drops repeated choices and the walk over the archive restores its order: with three
// banks, choices 2, 0 and 2 give 0 and 2. A choice that matches nothing throws from ResolveBank
// and is not skipped.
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

// With --bank 1 the label is "1" even if that bank has a name, so messages repeat what the user
// typed.
std::string BankLabel(ArchiveFormat format, const AssetArchive& archive, int32_t index, const std::string& choice) {
  if (!choice.empty()) return choice;
  const std::string name = BankName(format, archive, index);
  return name.empty() ? std::to_string(index) : name;
}

std::string EntryLabel(const AssetEntry& entry) {
  return "entry '" + Printable(entry.DevSymbolName()) + "' (ID " + std::to_string(entry.ID()) + ")";
}

// The result begins with a space, or is empty, so it can be appended straight to a message.
std::string SymbolSuggestion(const AssetBank& bank, const std::string& symbol) {
  std::vector<std::string> symbols;
  for (int32_t i = 0; i < bank.EntryCount(); ++i) symbols.push_back(bank.Entries(i).DevSymbolName());
  const auto close = ClosestNames(symbol, symbols);
  return close.empty() ? "" : " (did you mean " + AlternativesText(close) + "?)";
}

// Yields an entry that can be changed although the bank is const. The entry still belongs to the
// bank, so the reference is good only as long as the archive is.
AssetEntry& SelectEntry(const AssetBank& bank, const std::string& bankLabel, const std::optional<uint32_t>& id,
                        const std::string& symbol) {
  if (id.has_value() == !symbol.empty()) throw UsageError("choose the entry with exactly one of --id and --symbol");
  // Tests whether an ID was given and not its value, so ID 0 is looked up like any other.
  AssetEntry* entry = id ? bank.FindEntryByID(*id) : bank.FindEntryBySymbolName(symbol);
  if (entry == nullptr) {
    // Near matches are offered for symbols only; a number close to the ID asked for would say
    // nothing about what was meant.
    throw Error("bank " + bankLabel + " has no entry " +
                (id ? "with ID " + std::to_string(*id) : "named '" + symbol + "'" + SymbolSuggestion(bank, symbol)));
  }
  return *entry;
}

// The entry must already be in a bank of an archive: the bank's index is found by following the
// entry's references upward and comparing addresses.
Json EntryChange(ArchiveFormat format, const AssetEntry& entry, const char* action) {
  const AssetArchive& archive = entry.Bank().Archive();
  int32_t index = 0;
  while (index < archive.Count() && &archive[index] != &entry.Bank()) ++index;
  Json change = Json::object();
  if (format == ArchiveFormat::BIG) change["bank"] = BankName(format, archive, index);
  change["bankIndex"] = index;
  change["id"] = entry.ID();
  change["symbol"] = entry.DevSymbolName();
  change["action"] = action;
  return change;
}

// Counts the archive as it stands in memory, so after add the new entry is included: a single bank
// of 4 entries reports 5. "changed" is left for the caller to fill.
Json ArchiveReport(const AssetArchive& archive, const std::string& output) {
  Json report = WriteReport(output);
  int64_t entries = 0;
  for (int32_t b = 0; b < archive.Count(); ++b) entries += archive[b].EntryCount();
  report["banks"] = archive.Count();
  report["entries"] = entries;
  return report;
}

// Both nouns get the same verbs, and `format` only alters examples, help texts and what the
// handlers do. require_subcommand(1) makes the command line name exactly one verb.
void DefineArchiveVerbs(CLI::App& noun, ArchiveFormat format) {
  noun.require_subcommand(1);
  const ArchiveExamples examples = ExamplesFor(format);
  const bool big = format == ArchiveFormat::BIG;

  // The handler runs only after parsing, when this function has long returned, so it captures
  // `format` by value. The options registered next write into the object the handler is later
  // given.
  auto [info, io] = DefineVerb<InfoOptions>(noun, "info", "Show the header, every bank and every entry", examples.info,
                                            [format](const InfoOptions& o) { PrintInfo(format, o.file, o.json); });
  info.add_option("FILE", io.file, "The archive")->required();
  info.add_flag("--json", io.json, "Print one JSON document");

  auto [extract, eo] = DefineVerb<ExtractOptions>(
      noun, "extract", "Write each entry's data to its own file, with DIR/manifest.json", examples.extract,
      [format](const ExtractOptions& o) { Extract(format, o.file, o.dir, o.banks, o.json); });
  extract.add_option("FILE", eo.file, "The archive")->required();
  DefineOutput(extract, eo.dir, "The folder to write into (created when missing)", "DIR");
  // The help differs by format because only BIG banks can be chosen by name.
  AddRepeatableOption(extract, "--bank", eo.banks,
                      big ? "Only this bank, by name or index (repeatable)" : "Only this bank, by index (repeatable)");
  extract.add_flag("--json", eo.json,
                   "Print {\"output\", \"changed\": [], \"banks\", \"entries\"}: the folder written and how many "
                   "banks and entries went into it");

  auto [pack, po] =
      DefineVerb<PackOptions>(noun, "pack", "Build an archive from a folder written by extract", examples.pack,
                              [format](const PackOptions& o) { Pack(format, o.dir, o.out, o.json); });
  pack.add_option("DIR", po.dir, "A folder holding manifest.json and the data files it names")->required();
  DefineOutput(pack, po.out, "The archive to write", "OUT");
  pack.add_flag("--json", po.json,
                "Print {\"output\", \"changed\": [], \"banks\", \"entries\"}: the archive written and its counts");

  auto [repack, ro] =
      DefineVerb<RepackOptions>(noun, "repack", "Open an archive and write it out again unchanged", examples.repack,
                                [format](const RepackOptions& o) { Repack(format, o.in, o.out, o.json); });
  repack.add_option("IN", ro.in, "The archive to read")->required();
  DefineOutput(repack, ro.out, "The archive to write (never IN itself)", "OUT");
  repack.add_flag("--json", ro.json,
                  "Print {\"output\", \"changed\": [], \"banks\", \"entries\"}: the archive written and its counts");

  auto [add, ao] = DefineVerb<EditOptions>(noun, "add", "Add an entry from a data file and write the result to OUT",
                                           examples.add, [format](const EditOptions& o) { Add(format, o); });
  DefineEditOptions(add, ao, format);
  add.add_option("--symbol", ao.symbol, "The new entry's symbol name")->required();
  add.add_option("--type", ao.type, "The new entry's type number")->required();
  add.add_option("DATAFILE", ao.data, "The file holding the entry's data")->required();
  // Bound to an optional, so that Add can tell a missing --id from a given one and pick a new ID
  // itself.
  add.add_option("--id", ao.id, "The new entry's ID (default: one more than the bank's largest)");
  DefineOutput(add, ao.output, "The archive to write");

  auto [replace, xo] =
      DefineVerb<EditOptions>(noun, "replace", "Replace an entry's data from a data file and write the result to OUT",
                              examples.replace, [format](const EditOptions& o) { Replace(format, o); });
  DefineEditOptions(replace, xo, format);
  // Neither --id nor --symbol is marked required, since the rule is exactly one of the two;
  // Replace enforces it.
  replace.add_option("--id", xo.id, "The entry, by ID");
  replace.add_option("--symbol", xo.symbol, "The entry, by symbol name");
  replace.add_option("DATAFILE", xo.data, "The file holding the new data")->required();
  DefineOutput(replace, xo.output, "The archive to write");
}

// None of these is marked required: a missing bank is settled by ResolveBank, and the choice
// between --id and --symbol by SelectEntry, both through ChooseEntry.
void DefineEntryChoice(CLI::App& verb, EntryChoice& choice, ArchiveFormat format) {
  verb.add_option("--bank", choice.bank, BankHelp(format, "The entry's bank"));
  verb.add_option("--id", choice.id, "The entry, by ID");
  verb.add_option("--symbol", choice.symbol, "The entry, by symbol name");
}

// The bank is resolved first, so a wrong --bank is reported before a missing or doubled entry
// choice. The label adds the archive's name, as in "MAIN of textures.big", so a message also tells
// which archive was searched.
AssetEntry& ChooseEntry(ArchiveFormat format, const AssetArchive& archive, const EntryChoice& choice) {
  const int32_t index = ResolveBank(format, archive, choice.bank);
  return SelectEntry(archive[index],
                     BankLabel(format, archive, index, choice.bank) + " of " + archive.OriginalFileName(), choice.id,
                     choice.symbol);
}

}  // namespace Myrel::Cli
