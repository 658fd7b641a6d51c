/*
 * Lists, shows, edits, exports and imports the texts and text groups in one bank of a BIG archive,
 * as the verbs of the `text` noun. Each verb opens the archive read-only through OpenTextBank and
 * decodes entries into TextEntry values, which point into the open archive. The verbs that edit
 * change a decoded copy, put it back with ApplyToEntry and only then call Recompile, which writes
 * the output archive. Problems are thrown as errors, so one raised before Recompile means no
 * archive gets written. DefineText binds the options to the verbs, and the static object at the
 * end registers the noun.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/text/BIGText.h"
#include "myrel/text/BIGTextGroup.h"
#include "myrel/text/TextEntryContent.h"
#include "tools/myrel/ArchiveCommands.h"
#include "tools/myrel/Bytes.h"
#include "tools/myrel/EightBitText.h"
#include "tools/myrel/ErrorText.h"
#include "tools/myrel/Inputs.h"
#include "tools/myrel/MessageText.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/OutputOption.h"
#include "tools/myrel/Progress.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

using namespace Myrel::Archives;
using Myrel::ContentManagement::BIGText;
using Myrel::ContentManagement::BIGTextGroup;
using Myrel::ContentManagement::TextEntryContent;

// The bank of a text archive that a command works on.
struct TextBank {
  // Owns the bank that the next field points to. Moving a TextBank leaves the archive where it is,
  // so the pointer stays good for as long as this struct, or the one it was moved into, lives.
  std::unique_ptr<AssetArchive> archive;
  AssetBank* bank = nullptr;
  std::string name;   // the bank's name, or its index when it has none
  std::string label;  // "bank NAME of FILE", for messages
};

// The file is opened read-only; edits are made to the entries in memory and leave through
// Recompile under the output path. The returned label is what later messages use to name the bank.
TextBank OpenTextBank(const std::string& file, const std::string& choice) {
  TextBank text;
  text.archive = OpenArchive(ArchiveFormat::BIG, file, OpenMode::ReadOnly);
  const int32_t index = ResolveBankChoice(ArchiveFormat::BIG, *text.archive, choice);
  text.bank = &(*text.archive)[index];
  text.name = BankLabel(ArchiveFormat::BIG, *text.archive, index, "");
  text.label = text.name + " of " + file;
  return text;
}

// An entry of the bank and what its bytes hold, as TextEntryContent tells them apart.
struct TextEntry {
  // Borrowed from the bank, so a TextEntry must not outlive the TextBank it was read from.
  AssetEntry* entry = nullptr;
  int32_t index = 0;
  std::optional<BIGText> text;
  std::optional<BIGTextGroup> group;
  std::string error;    // why the entry reads as neither, naming the entry
  // Table rows and JSON items already name the entry and use this short form. Messages that stand
  // alone use `error`.
  std::string problem;  // the same, without the entry's name

  const char* Kind() const { return text ? "text" : group ? "group" : "unreadable"; }
};

TextEntry ReadTextEntry(AssetEntry& entry, int32_t index) {
  TextEntryContent content(entry);  // damage to the archive itself is fatal
  TextEntry read;
  read.entry = &entry;
  read.index = index;
  // The values are moved out of the local `content`, so its text and group must not be read again
  // after these two lines.
  read.text = std::move(content.Text());
  read.group = std::move(content.Group());
  if (const auto& failure = content.TextError()) {
    read.error = failure->what();
    read.problem = "offset " + std::to_string(failure->Offset()) + ": " + failure->Detail();
  }
  return read;
}

// Entry i of the bank lands at position i of the result. An unreadable entry keeps its place with
// its error set, so callers can count it, print it or refuse it.
std::vector<TextEntry> ReadBank(AssetBank& bank) {
  std::vector<TextEntry> entries;
  Progress progress("reading text entry", static_cast<uint64_t>(bank.EntryCount()));
  for (int32_t i = 0; i < bank.EntryCount(); ++i) {
    entries.push_back(ReadTextEntry(bank.Entries(i), i));
    progress.Step();
  }
  return entries;
}

// Text as the JSON documents carry it: content with lone surrogates (which the UTF-16 content may
// hold and JSON cannot) has them replaced, exactly as the writer of the documents does.
std::string JsonSafe(const std::string& text) {
  // Writing with the replace handler turns each invalid UTF-8 sequence into U+FFFD, where the
  // default handler would throw; parsing the result undoes the escaping. Valid text comes back
  // unchanged, so comparing a document's value with JsonSafe of the stored one shows whether
  // somebody edited it.
  return Json::parse(Json(text).dump(-1, ' ', false, Json::error_handler_t::replace)).get<std::string>();
}

std::string DumpDocument(const Json& document) {
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Without a line break find_first_of gives npos and the whole content is returned;
// "Hello\r\nthere" gives "Hello".
std::string FirstLine(const std::string& content) { return content.substr(0, content.find_first_of("\r\n")); }

// For people: each stored line feed (read as CR LF) on a line of its own.
std::string ForTerminal(const std::string& content) {
  std::string out;
  for (size_t i = 0; i < content.size(); ++i) {
    // Only a carriage return directly before a line feed is dropped, so one standing alone is
    // kept: "a\r\nb\rc" becomes "a\nb\rc".
    if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') continue;
    out += content[i];
  }
  return out;
}

std::string JoinIds(const std::vector<uint32_t>& ids) {
  std::string out;
  for (const uint32_t id : ids) out += (out.empty() ? "" : ", ") + std::to_string(id);
  return out;
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// The keys that `list` and `show` have in common. Each caller adds the fields that fit the kind of
// entry.
Json EntryKeys(const TextEntry& read) {
  return Json{{"index", read.index},
              {"id", read.entry->ID()},
              {"type", read.entry->Type()},
              {"symbol", read.entry->DevSymbolName()},
              {"kind", read.Kind()}};
}

// ---- list ----------------------------------------------------------------------------------

void PrintTable(const std::vector<std::vector<std::string>>& rows) {
  // The first pass finds the widest cell of each column and the second prints. Widths come from
  // CharacterCount and not from the byte length, so a multi-byte UTF-8 letter does not push the
  // later columns out of line.
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], CharacterCount(row[c]));
  }
  std::string line;
  for (const auto& row : rows) {
    line.clear();
    for (size_t c = 0; c < row.size(); ++c) {
      const bool last = c + 1 == row.size();
      // Numbers are right-aligned, text left-aligned; the last cell is not padded, so a row
      // costs its own characters whatever the widest last cell.
      const size_t pad = widths[c] - CharacterCount(row[c]);
      // The first two columns are the numeric ones. In a column 4 wide, the ID 5 gets three spaces
      // before it and two after it as the gap; a text cell gets its padding and the gap behind it.
      // The padding cannot go below zero, because the first pass measured these same rows.
      if (c < 2) line.append(pad, ' ');
      line += row[c];
      if (!last) line.append(c < 2 ? 2 : pad + 2, ' ');
    }
    // For a line with nothing but spaces find_last_not_of gives npos, and adding 1 wraps to 0,
    // which leaves the line empty.
    line.resize(line.find_last_not_of(' ') + 1);
    line.resize(std::min(line.size(), line.find('\0')));  // printed as a C string ever was
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

std::string Summary(const std::vector<TextEntry>& entries) {
  size_t texts = 0, groups = 0, unreadable = 0;
  // The nested conditional picks the counter itself, so the += acts on exactly one of the three
  // for each entry.
  for (const auto& read : entries) (read.text ? texts : read.group ? groups : unreadable) += 1;
  std::string summary = std::to_string(texts) + (texts == 1 ? " text, " : " texts, ") + std::to_string(groups) +
                        (groups == 1 ? " group" : " groups");
  if (unreadable != 0) summary += ", " + std::to_string(unreadable) + " unreadable";
  return summary;
}

Json ListItem(const TextEntry& read) {
  Json item = EntryKeys(read);
  if (read.text) {
    item["identifier"] = read.text->Identifier();
    // An absent speaker or sound file is shown as an empty string, so the output does not tell the
    // two apart.
    item["speaker"] = read.text->Speaker().value_or("");
    item["soundFile"] = read.text->SoundFile().value_or("");
    item["firstLine"] = FirstLine(read.text->Content());
  } else if (read.group) {
    item["entries"] = read.group->Entries();
  } else {
    item["error"] = read.problem;
  }
  return item;
}

struct ListOptions {
  std::string file;
  std::string bank;
  bool json = false;
};

void List(const ListOptions& o) {
  TextBank text = OpenTextBank(o.file, o.bank);
  // The whole bank is read before anything is printed, because the heading needs the totals and
  // the table needs the widest cell of each column.
  const std::vector<TextEntry> entries = ReadBank(*text.bank);
  if (o.json) {
    Json items = Json::array();
    for (const auto& read : entries) items.push_back(ListItem(read));
    PrintJson(Json{{"bank", text.name}, {"entries", items}});
    return;
  }
  std::printf("%s bank %s: %s\n", o.file.c_str(), text.name.c_str(), Summary(entries).c_str());
  if (entries.empty()) return;
  std::vector<std::vector<std::string>> rows = {
      {"id", "type", "symbol", "identifier", "speaker", "sound file", "content"}};
  for (const auto& read : entries) {
    std::vector<std::string> row = {std::to_string(read.entry->ID()), std::to_string(read.entry->Type()),
                                    read.entry->DevSymbolName()};
    if (read.text) {
      row.insert(row.end(), {read.text->Identifier(), read.text->Speaker().value_or(""),
                             read.text->SoundFile().value_or(""), FirstLine(read.text->Content())});
    } else if (read.group) {
      const auto ids = read.group->Entries();
      // Three empty cells stand in for identifier, speaker and sound file, so the bracketed note
      // falls under "content" and the row has seven cells like the header.
      row.insert(row.end(), {"", "", "", "[group: " + (ids.empty() ? "no entries" : JoinIds(ids)) + "]"});
    } else {
      row.insert(row.end(), {"", "", "", "[unreadable: " + read.problem + "]"});
    }
    rows.push_back(std::move(row));
  }
  PrintTable(rows);
}

// ---- show ----------------------------------------------------------------------------------

struct EntryChoice {
  std::string file;
  std::string bank;
  // Optional so that an ID of 0 can be told from no ID at all.
  std::optional<uint32_t> id;
  std::string symbol;
};

TextEntry ReadChosen(TextBank& text, const EntryChoice& o) {
  AssetEntry& entry = SelectEntry(*text.bank, text.label, o.id, o.symbol);
  for (int32_t i = 0; i < text.bank->EntryCount(); ++i) {
    // The entry is matched by address, not by ID, because a bank may hold an ID more than once and
    // the index has to be that of the entry SelectEntry chose.
    if (&text.bank->Entries(i) == &entry) return ReadTextEntry(entry, i);
  }
  throw Error("the chosen entry is not in " + text.label);  // cannot happen: SelectEntry searched the bank
}

// Once this returns, an entry without a text has a group. Show depends on that when it
// dereferences the group without testing it.
void RequireReadable(const TextEntry& read) {
  if (!read.text && !read.group) {
    throw Error(read.error + " (the entry reads as neither a text nor a text group)");
  }
}

struct ShowOptions : EntryChoice {
  bool json = false;
};

void Show(const ShowOptions& o) {
  TextBank text = OpenTextBank(o.file, o.bank);
  const TextEntry read = ReadChosen(text, o);
  RequireReadable(read);
  if (o.json) {
    Json doc = EntryKeys(read);
    if (read.text) {
      doc["identifier"] = read.text->Identifier();
      doc["speaker"] = read.text->Speaker().value_or("");
      doc["soundFile"] = read.text->SoundFile().value_or("");
      doc["modifiers"] = read.text->Modifiers();
      doc["content"] = read.text->Content();
    } else {
      doc["entries"] = read.group->Entries();
    }
    PrintJson(doc);
    return;
  }
  const AssetEntry& entry = *read.entry;
  std::printf("%s, index %d, type %u: %s\n", EntryLabel(entry).c_str(), read.index, entry.Type(), read.Kind());
  if (read.group) {
    std::printf("entries:    %s\n", JoinIds(read.group->Entries()).c_str());
    return;
  }
  std::printf("identifier: %s\n", read.text->Identifier().c_str());
  std::printf("speaker:    %s\n", read.text->Speaker().value_or("").c_str());
  std::printf("sound file: %s\n", read.text->SoundFile().value_or("").c_str());
  std::printf("modifiers:  %s\n", Join(read.text->Modifiers()).c_str());
  std::printf("content:\n%s\n", ForTerminal(read.text->Content()).c_str());
}

// ---- set -----------------------------------------------------------------------------------

struct SetOptions : EntryChoice {
  // Each is optional so that an option given as an empty string still counts as given: an empty
  // list for --modifiers removes them all, while leaving the option out keeps them.
  std::optional<std::string> content, contentFile, speaker, soundFile, identifier, modifiers;
  std::string output;
  bool json = false;
};

std::vector<std::string> SplitModifiers(const std::string& list) {
  std::vector<std::string> modifiers;
  // Without this test an empty list would come back as one empty modifier, because the loop always
  // adds the piece after the last comma.
  if (list.empty()) return modifiers;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    // At the last piece comma is npos, and the length npos - start is still more than what
    // remains, so substr takes the rest. "a,,b" gives "a", "" and "b", and "a," gives "a" and "".
    // A modifier that itself contains a comma cannot be given this way; `import` takes the
    // modifiers as a JSON list.
    modifiers.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) return modifiers;
    start = comma + 1;
  }
}

// The modifiers as EightBitText takes each; `name(i)` names modifier i in the message.
const std::vector<std::string>& EightBitModifiers(const std::vector<std::string>& modifiers,
                                                  const std::function<std::string(size_t)>& name) {
  // EightBitText is called only so that it can refuse a modifier; its result is dropped and the
  // same list is returned by reference. Callers must use that reference while their list is alive,
  // as Set does by passing the temporary list on within a single expression.
  for (size_t i = 0; i < modifiers.size(); ++i) EightBitText(modifiers[i], name(i));
  return modifiers;
}

std::string ReadTextFile(const std::string& path) {
  const auto bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

void Set(const SetOptions& o) {
  if (o.content && o.contentFile) throw UsageError("give the content with one of --content and --content-file");
  if (!o.content && !o.contentFile && !o.speaker && !o.soundFile && !o.identifier && !o.modifiers) {
    throw UsageError(
        "nothing to set: give at least one of --content, --content-file, --speaker, --sound-file, --identifier, "
        "--modifiers");
  }
  // The paths are checked before the archive is opened, so a bad choice of files ends the command
  // before any reading or editing is done.
  Inputs().File(o.file, kInputArchive).File(o.contentFile.value_or(""), "the content file").Output(o.output).Check();
  TextBank text = OpenTextBank(o.file, o.bank);
  TextEntry read = ReadChosen(text, o);
  RequireReadable(read);
  if (!read.text) throw Error(EntryLabel(*read.entry) + " is a text group, not a text; change groups with 'import'");
  // A reference into `read`, so the setters below change the decoded text only. The archive's
  // entry stays as it was until ApplyToEntry.
  BIGText& edited = *read.text;
  if (o.content) edited.SetContent(Utf8Content(*o.content, "--content"));
  if (o.contentFile) edited.SetContent(Utf8Content(ReadTextFile(*o.contentFile), *o.contentFile));
  if (o.speaker) edited.SetSpeaker(EightBitText(*o.speaker, "speaker"));
  if (o.soundFile) edited.SetSoundFile(EightBitText(*o.soundFile, "sound file"));
  if (o.identifier) edited.SetIdentifier(EightBitText(*o.identifier, "identifier"));
  if (o.modifiers) {
    edited.SetModifiers(
        EightBitModifiers(SplitModifiers(*o.modifiers), [](size_t i) { return "modifier " + std::to_string(i + 1); }));
  }
  // This must come before Recompile, which would otherwise write the entry with its old bytes. A
  // field refused above throws before either call, so a partly edited text is never written.
  edited.ApplyToEntry(*read.entry);
  text.archive->Recompile(o.output);
  if (o.json) {
    Json report = ArchiveReport(*text.archive, o.output);
    report["changed"].push_back(EntryChange(ArchiveFormat::BIG, *read.entry, "replaced"));
    PrintJson(report);
    return;
  }
  std::printf("set %s of bank %s in %s\n", EntryLabel(*read.entry).c_str(), text.name.c_str(), o.output.c_str());
}

// ---- export and import ---------------------------------------------------------------------

Json ExportText(const TextEntry& read) {
  // These are the keys that ItemEntry and ImportText read back, so renaming one here means
  // renaming it there too.
  return Json{{"id", read.entry->ID()},
              {"symbol", read.entry->DevSymbolName()},
              {"identifier", read.text->Identifier()},
              {"speaker", read.text->Speaker().value_or("")},
              {"soundFile", read.text->SoundFile().value_or("")},
              {"modifiers", read.text->Modifiers()},
              {"content", read.text->Content()}};
}

Json ExportGroup(const TextEntry& read) {
  return Json{{"id", read.entry->ID()}, {"symbol", read.entry->DevSymbolName()}, {"entries", read.group->Entries()}};
}

struct ExportOptions {
  std::string file;
  std::string bank;
  std::string output;
  bool skipDamaged = false;
  bool json = false;
};

void Export(const ExportOptions& o) {
  Inputs().File(o.file, kInputArchive).Output(o.output).Check();
  TextBank text = OpenTextBank(o.file, o.bank);
  const std::vector<TextEntry> entries = ReadBank(*text.bank);
  Json texts = Json::array(), groups = Json::array();
  size_t skipped = 0;
  for (const auto& read : entries) {
    if (read.text) texts.push_back(ExportText(read));
    if (read.group) groups.push_back(ExportGroup(read));
    // An unreadable entry goes into neither list. It is named on stderr and counted, and the
    // export continues with the next one.
    if (!read.text && !read.group) {
      ++skipped;
      std::fprintf(stderr, "myrel: skipped %s, which reads as neither a text nor a text group: %s\n",
                   EntryLabel(*read.entry).c_str(), read.error.c_str());
    }
  }
  const std::string document = DumpDocument(Json{{"bank", text.name}, {"texts", texts}, {"groups", groups}});
  WriteFileAtomically(o.output, AsBytes(document));
  if (o.json) {
    Json report = WriteReport(o.output);
    report["bank"] = text.name;
    report["texts"] = texts.size();
    report["groups"] = groups.size();
    report["skipped"] = skipped;
    PrintJson(report);
  } else {
    std::printf("exported %s of bank %s to %s\n", Summary(entries).c_str(), text.name.c_str(), o.output.c_str());
  }
  // Called last, so the document is already written and its report printed by the time skipped
  // entries can affect the outcome of the command.
  ReportSkipped(skipped, "entry", "entries", o.output, o.skipDamaged);
}

struct ImportOptions {
  std::string file;
  std::optional<std::string> bank;
  std::string input;
  std::string output;
  bool json = false;
};

uint32_t IdValue(const Json& value) {
  // The parser stores whole numbers from zero up as unsigned, so -1, 5.0 and "5" fail the first
  // test, which also keeps get from being called on a string. Of the rest, 4294967295 passes and
  // 4294967296 is refused, so the cast below loses nothing.
  if (!value.is_number_unsigned() || value.get<uint64_t>() > UINT32_MAX) {
    throw Error(value.dump() + " is not an entry ID (a whole number from 0 to 4294967295)");
  }
  return static_cast<uint32_t>(value.get<uint64_t>());
}

// The entries of the bank being imported into, reached by ID as a lookup would: the first entry
// of the bank with an ID is the only one the ID can reach.
class ImportTarget {
 public:
  explicit ImportTarget(const TextBank& text) : m_Text(text), m_Entries(ReadBank(*text.bank)) {
    // emplace leaves an existing key alone, so when two entries share an ID the one with the lower
    // index is kept.
    for (size_t i = 0; i < m_Entries.size(); ++i) m_FirstById.emplace(m_Entries[i].entry->ID(), i);
  }

  // The entry an item names by its ID, which must be unique in the document and agree with the
  // item's symbol when it has one.
  TextEntry& ItemEntry(const Json& item) {
    // An item without an "id", or one that is no object, makes at() throw a JSON exception, which
    // Import catches and reports with the item's place in the list.
    const uint32_t id = IdValue(item.at("id"));
    // One set serves both lists, so an ID that appears once under "texts" and again under "groups"
    // is refused as well.
    if (!m_Seen.insert(id).second) throw Error("the document lists entry ID " + std::to_string(id) + " twice");
    const auto found = m_FirstById.find(id);
    if (found == m_FirstById.end()) {
      throw Error("bank " + m_Text.label + " has no entry with ID " + std::to_string(id) +
                  " (import changes existing entries only)");
    }
    TextEntry& read = m_Entries[found->second];
    if (item.contains("symbol") && item["symbol"].get<std::string>() != read.entry->DevSymbolName()) {
      throw Error("entry ID " + std::to_string(id) + " of bank " + m_Text.label + " is '" +
                  Printable(read.entry->DevSymbolName()) + "', not '" + Printable(item["symbol"].get<std::string>()) +
                  "'");
    }
    return read;
  }

 private:
  // Borrowed: the TextBank must outlive this object, since the decoded entries point into its
  // archive too.
  const TextBank& m_Text;
  std::vector<TextEntry> m_Entries;
  std::unordered_map<uint32_t, size_t> m_FirstById;
  std::set<uint32_t> m_Seen;
};

// A field of the document replaces the stored one only when it says something else, so that
// what was not edited keeps its exact bytes: setting the content removes every carriage return,
// and the JSON document cannot carry a lone surrogate.
void SetChanged(const Json& item, const char* key, const std::string& stored,
                const std::function<void(const std::string&)>& set) {
  // A key missing from the item means "leave this field as it is", so an edited document may be
  // cut down to an ID and the fields that change.
  if (!item.contains(key)) return;
  const auto value = item[key].get<std::string>();
  if (value != JsonSafe(stored)) set(value);
}

bool ImportText(const Json& item, TextEntry& read) {
  if (!read.text)
    throw Error(EntryLabel(*read.entry) + " is " + (read.group ? "a text group" : "unreadable") + ", not a text");
  const BIGText& stored = *read.text;
  // The edits go to a copy because `stored` is needed unchanged for the comparisons below. The
  // decoded text in `read` is not refreshed afterwards, which does no harm because ItemEntry hands
  // out each ID only once.
  BIGText edited = stored;
  // The content needs no check of its encoding here, because the JSON parser has already refused
  // invalid UTF-8; the 8-bit fields below still have to go through EightBitText.
  SetChanged(item, "content", stored.Content(), [&](const std::string& v) { edited.SetContent(v); });
  SetChanged(item, "identifier", stored.Identifier(),
             [&](const std::string& v) { edited.SetIdentifier(EightBitText(v, "identifier")); });
  // An absent speaker is exported as an empty string and compared as one here, so importing an
  // unedited document does not turn "absent" into "empty". The sound file is treated the same way.
  SetChanged(item, "speaker", stored.Speaker().value_or(""),
             [&](const std::string& v) { edited.SetSpeaker(EightBitText(v, "speaker")); });
  SetChanged(item, "soundFile", stored.SoundFile().value_or(""),
             [&](const std::string& v) { edited.SetSoundFile(EightBitText(v, "soundFile")); });
  if (item.contains("modifiers")) {
    const auto modifiers = item["modifiers"].get<std::vector<std::string>>();
    if (modifiers != stored.Modifiers()) {
      edited.SetModifiers(
          EightBitModifiers(modifiers, [](size_t i) { return "modifiers[" + std::to_string(i) + "]"; }));
    }
  }
  // The final test is on the bytes. A stored line feed reads as CR LF, so a document with a bare
  // line feed differs as text and is set, but the setter drops carriage returns and the bytes come
  // out the same. Such an item counts as unchanged.
  if (edited.ToBytes() == stored.ToBytes()) return false;
  edited.ApplyToEntry(*read.entry);
  return true;
}

bool ImportGroup(const Json& item, TextEntry& read) {
  if (!read.group)
    throw Error(EntryLabel(*read.entry) + " is " + (read.text ? "a text" : "unreadable") + ", not a text group");
  // A group without the key is left alone, while an empty list is a real value and empties the
  // group.
  if (!item.contains("entries")) return false;
  if (!item["entries"].is_array()) throw Error("\"entries\" is not a list of IDs");
  std::vector<uint32_t> ids;
  for (const Json& id : item["entries"]) ids.push_back(IdValue(id));
  // The comparison takes order and repeats into account, so listing the same IDs in another order
  // is a change.
  if (ids == read.group->Entries()) return false;
  BIGTextGroup edited;
  edited.SetEntries(ids);
  edited.ApplyToEntry(*read.entry);
  return true;
}

std::string ItemName(const char* list, size_t index, const Json& item) {
  // Gives, for example, "texts[3] (ID 7)". The ID is dumped as it stands in the document, so one
  // of the wrong type can still be shown in the message that refuses it.
  std::string name = std::string(list) + "[" + std::to_string(index) + "]";
  if (item.is_object() && item.contains("id")) name += " (ID " + item["id"].dump() + ")";
  return name;
}

// The document `export` writes: an object with the bank's "texts", its "groups" or both (an
// edited document may leave either out). Any other JSON, a manifest of `big extract` say, would
// change nothing and still write the archive.
void RequireExportDocument(const Json& document, const std::string& path) {
  const std::string refusal = path + ": not a document written by 'myrel text export'";
  if (!document.is_object()) throw Error(refusal);
  if (!document.contains("texts") && !document.contains("groups")) {
    throw Error(refusal + " (it has neither \"texts\" nor \"groups\")");
  }
}

void Import(const ImportOptions& o) {
  Inputs().File(o.file, kInputArchive).File(o.input, "the JSON document").Output(o.output).Check();
  const std::vector<uint8_t> bytes = ReadRegularFile(o.input);
  const std::string source(bytes.begin(), bytes.end());
  Json document;
  try {
    document = Json::parse(source);
  } catch (const Json::exception& e) {
    throw Error(o.input + ": " + JsonErrorText(e));
  }
  RequireExportDocument(document, o.input);
  std::string bank = o.bank.value_or("");
  // A --bank on the command line wins over the document's own bank. When neither names one, the
  // empty choice leaves the decision to ResolveBankChoice, as in the other verbs.
  if (!o.bank && document.contains("bank") && document["bank"].is_string()) {
    bank = document["bank"].get<std::string>();
  }
  TextBank text = OpenTextBank(o.file, bank);
  ImportTarget target(text);
  size_t changed = 0, items = 0;
  Json changes = Json::array();
  // Runs one list of the document through its import function, and a missing list is simply
  // skipped. Both lists share `target` and the two counters. Any failure is thrown again with the
  // file and the item in front, which ends the whole import at the first bad item.
  const auto importAll = [&](const char* list, bool (*import)(const Json&, TextEntry&)) {
    if (!document.contains(list)) return;
    const Json& array = document.at(list);
    if (!array.is_array()) throw Error(o.input + ": \"" + list + "\" is not a list");
    Progress progress(std::string_view(list) == "texts" ? "importing text" : "importing text group", array.size());
    for (size_t i = 0; i < array.size(); ++i, progress.Step()) {
      try {
        TextEntry& read = target.ItemEntry(array[i]);
        // The function returns true only when it put new bytes into the entry, so `changed` and
        // `changes` leave out items that say what the bank already holds; `items` counts them too.
        if (import(array[i], read)) {
          ++changed;
          changes.push_back(EntryChange(ArchiveFormat::BIG, *read.entry, "replaced"));
        }
        ++items;
      } catch (const Json::exception& e) {
        throw Error(o.input + ": " + ItemName(list, i, array[i]) + ": " + e.what());
      } catch (const Error& e) {
        throw Error(o.input + ": " + ItemName(list, i, array[i]) + ": " + e.what());
      }
    }
  };
  importAll("texts", ImportText);
  importAll("groups", ImportGroup);
  // Reached only when every item of both lists was accepted, so a fault in the last one means no
  // archive is written. The archive is written even when nothing changed.
  text.archive->Recompile(o.output);
  if (o.json) {
    Json report = ArchiveReport(*text.archive, o.output);
    report["changed"] = changes;
    report["items"] = items;
    PrintJson(report);
    return;
  }
  std::printf("imported %s into bank %s: %zu of %zu entries changed, written to %s\n", o.input.c_str(),
              text.name.c_str(), changed, items, o.output.c_str());
}

// ---- the noun ------------------------------------------------------------------------------

void AddBankOption(CLI::App& verb, std::string& bank) {
  verb.add_option("--bank", bank, "The bank, by name or index (may be left out when the archive has one bank)");
}

// Left open at the end on purpose: `set` and `import` each append their remaining keys and the
// closing brace.
const char* kEntryReport =
    "Print {\"output\", \"changed\": [{\"bank\", \"bankIndex\", \"id\", \"symbol\", \"action\"}], ";

// Both verbs that work on one entry use this, since their option structs derive from EntryChoice.
// Neither --id nor --symbol is required by the parser; the choice between them is left to
// SelectEntry.
void AddEntryChoice(CLI::App& verb, EntryChoice& o) {
  verb.add_option("FILE", o.file, "The text archive (not changed)")->required();
  AddBankOption(verb, o.bank);
  verb.add_option("--id", o.id, "The entry, by ID");
  verb.add_option("--symbol", o.symbol, "The entry, by symbol name");
}

void DefineText(CLI::App& noun) {
  noun.require_subcommand(1);
  noun.footer(
      "Examples:\n"
      "  myrel text list text.big --bank TEXT_ENGLISH_MAIN\n"
      "  myrel text show text.big --symbol TXT_LINE_0001\n"
      "  myrel text set text.big --symbol TXT_LINE_0001 --speaker Ann -o text-new.big\n"
      "  myrel text export text.big -o english.json\n"
      "  myrel text import text.big english.json -o text-new.big");

  // CLI11 fills the bound fields when it parses the command line, after DefineText has returned,
  // so the option struct of each verb has to live longer than this call.
  auto [list, lo] = DefineVerb(noun, "list", "List every text and text group of a bank",
                               "myrel text list text.big --bank TEXT_ENGLISH_MAIN", List);
  list.add_option("FILE", lo.file, "The text archive")->required();
  AddBankOption(list, lo.bank);
  list.add_flag("--json", lo.json, "Print one JSON document");

  auto [show, so] = DefineVerb(noun, "show", "Show every field of one text, or the IDs of one group",
                               "myrel text show text.big --symbol TXT_LINE_0001", Show);
  AddEntryChoice(show, so);
  show.add_flag("--json", so.json, "Print one JSON document");

  auto [set, to] =
      DefineVerb(noun, "set", "Change fields of one text and write the archive to OUT",
                 "myrel text set text.big --symbol TXT_LINE_0001 --content 'Hello there' -o text-new.big", Set);
  AddEntryChoice(set, to);
  set.add_option("--content", to.content, "The new content (line breaks as typed)");
  set.add_option("--content-file", to.contentFile, "A UTF-8 file holding the new content, taken whole");
  set.add_option("--speaker", to.speaker, "The new speaker");
  set.add_option("--sound-file", to.soundFile, "The new sound file name");
  set.add_option("--identifier", to.identifier, "The new identifier");
  set.add_option("--modifiers", to.modifiers, "The new modifiers, separated by commas (\"\" for none)");
  DefineOutput(set, to.output, "The archive to write");
  set.add_flag("--json", to.json,
               std::string(kEntryReport) +
                   "\"banks\", \"entries\"}: the archive written, the entry changed and the archive's counts");

  // `export` is a reserved word in C++, so this variable cannot carry the verb's name.
  auto [exp, eo] = DefineVerb(noun, "export", "Write every text and group of a bank as one JSON document",
                              "myrel text export text.big -o english.json", Export);
  exp.add_option("FILE", eo.file, "The text archive")->required();
  DefineOutput(exp, eo.output, "The JSON document to write", "OUT");
  AddBankOption(exp, eo.bank);
  exp.add_flag("--skip-damaged", eo.skipDamaged,
               "Exit 0 when entries that read as neither a text nor a text group were left out (they are "
               "counted on stderr either way)");
  exp.add_flag("--json", eo.json,
               "Print {\"output\", \"changed\": [], \"bank\", \"texts\", \"groups\", \"skipped\"}: the document "
               "written, its bank, how many texts and groups it holds and how many unreadable entries were left out");

  auto [imp, io] = DefineVerb(noun, "import", "Apply an edited JSON document of 'export' and write the archive to OUT",
                              "myrel text import text.big english.json -o text-new.big", Import);
  imp.add_option("FILE", io.file, "The text archive to start from (not changed)")->required();
  imp.add_option("IN", io.input, "The JSON document")->required();
  // Unlike in the other verbs this field is optional, because Import has to know whether --bank
  // was given before it falls back on the document.
  imp.add_option("--bank", io.bank,
                 "The bank, by name or index (default: the document's bank; may be left out when the archive has "
                 "one bank)");
  DefineOutput(imp, io.output, "The archive to write");
  imp.add_flag("--json", io.json,
               std::string(kEntryReport) +
                   "\"items\", \"banks\", \"entries\"}: the archive written, each entry the document changed, "
                   "how many items it holds and the archive's counts");
}

// Nothing calls DefineText directly. Constructing this object during static initialization hands
// it over together with the noun's name and description.
const RegisterNoun kText({"text", "List, show, edit, export and import the texts and text groups of a text archive", 70,
                          DefineText});

}  // namespace

}  // namespace Myrel::Cli
