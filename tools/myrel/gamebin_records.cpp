// `myrel gamebin` verbs that decode records through the XML definition listing: show, dump, set
// and definitions.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/Error.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/gamebin/ArrayMember.h"
#include "myrel/gamebin/Control.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/KeyPath.h"
#include "myrel/gamebin/LinkReferences.h"
#include "myrel/gamebin/MemberCollection.h"
#include "myrel/gamebin/MemberType.h"
#include "myrel/gamebin/RecordError.h"
#include "tools/myrel/DatabaseCommands.h"
#include "tools/myrel/EightBitText.h"
#include "tools/myrel/FileKind.h"
#include "tools/myrel/Inputs.h"
#include "tools/myrel/MessageText.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/OutputOption.h"
#include "tools/myrel/Progress.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

using Archives::BIGArchive;
using Archives::GameBINArchive;
using Archives::GameBINEntry;
using Archives::NamesBINArchive;
using Archives::OpenMode;
using ContentManagement::GameBIN::ArrayMember;
using ContentManagement::GameBIN::Control;
using ContentManagement::GameBIN::DefinitionDB;
using ContentManagement::GameBIN::DefinitionType;
using ContentManagement::GameBIN::ForEachMember;
using ContentManagement::GameBIN::KeyPath;
using ContentManagement::GameBIN::LinkDestinationName;
using ContentManagement::GameBIN::LinkReferences;
using ContentManagement::GameBIN::Member;
using ContentManagement::GameBIN::MemberCollection;
using ContentManagement::GameBIN::MemberType;
using ContentManagement::GameBIN::MemberTypeLowerName;
using ContentManagement::GameBIN::RecordError;
using Record = std::shared_ptr<GameBINEntry>;

// ---- Inputs shared by the verbs ----------------------------------------------------------------

// The archives that link names are looked up in; each is optional.
struct LinkOptions {
  // An empty path means the archive was not given, and links into it are then shown as not open.
  std::string graphics, textures, text, effects, frontend, script, frontendBin;
};

// Used by show, dump and set, so the three take the same link options. Five of the paths are BIG
// archives and two are databases, which Session opens in different ways.
void AddLinkOptions(CLI::App& verb, LinkOptions& links) {
  verb.add_option("--graphics", links.graphics, "BIG archive for ModelID and AnimationID links");
  verb.add_option("--textures", links.textures, "BIG archive for MainTextureID and GUITextureID links");
  verb.add_option("--text", links.text, "BIG archive for TextID and TextGroupID links");
  verb.add_option("--effects", links.effects, "BIG archive for EffectID links");
  verb.add_option("--frontend", links.frontend, "BIG archive for FrontEndTextureID links");
  verb.add_option("--script", links.script, "Game definition database for ScriptBINEntryID links (same names)");
  verb.add_option("--frontend-bin", links.frontendBin,
                  "Game definition database for FrontEndBINEntryID links (same names)");
}

// The open names table, database, listing and link archives of one command.
class Session {
 public:
  // The main database is constructed with m_Names, and the link databases opened in the body use
  // that same table. Options left empty are skipped, so their setter on m_Refs is not called.
  Session(const std::string& db, const std::string& names, const std::string& defs, const LinkOptions& links)
      : m_File(db), m_Names(names), m_Game(db, m_Names), m_Defs(defs) {
    m_Refs.SetNames(&m_Names);
    m_Refs.SetGame(&m_Game);
    OpenBIG(links.graphics, m_Graphics, &LinkReferences::SetGraphics);
    OpenBIG(links.textures, m_Textures, &LinkReferences::SetTextures);
    OpenBIG(links.text, m_Text, &LinkReferences::SetText);
    OpenBIG(links.effects, m_Effects, &LinkReferences::SetEffects);
    OpenBIG(links.frontend, m_FrontEnd, &LinkReferences::SetFrontEndBIG);
    OpenDatabase(links.script, m_Script, &LinkReferences::SetScript);
    OpenDatabase(links.frontendBin, m_FrontEndBIN, &LinkReferences::SetFrontEndBIN);
  }

  const std::string& File() const { return m_File; }
  NamesBINArchive& Names() { return m_Names; }
  GameBINArchive& Game() { return m_Game; }
  const DefinitionDB& Defs() const { return m_Defs; }
  const LinkReferences& Refs() const { return m_Refs; }

 private:
  // The pointer to a member function selects the setter, so that one body serves all five
  // archives. Ownership stays with the unique_ptr of the Session, and m_Refs gets a plain pointer.
  void OpenBIG(const std::string& path, std::unique_ptr<BIGArchive>& archive,
               void (LinkReferences::*set)(BIGArchive*)) {
    if (path.empty()) return;
    // Checked before opening, so that a wrong file is reported by its kind.
    RequireFileKind(path, FileKind::BIG, "gamebin");
    archive = std::make_unique<BIGArchive>(path, OpenMode::ReadOnly);
    (m_Refs.*set)(archive.get());
  }
  void OpenDatabase(const std::string& path, std::unique_ptr<GameBINArchive>& db,
                    void (LinkReferences::*set)(GameBINArchive*)) {
    if (path.empty()) return;
    RequireFileKind(path, FileKind::GameDatabase, "gamebin");
    // Read with the names table of the main database, so --script and --frontend-bin must name
    // databases that go with that same table.
    db = std::make_unique<GameBINArchive>(path, m_Names);
    (m_Refs.*set)(db.get());
  }

  // The order of these members matters. Members are initialised from top to bottom, so m_Names is
  // ready when m_Game is constructed with it.
  std::string m_File;
  NamesBINArchive m_Names;
  GameBINArchive m_Game;
  DefinitionDB m_Defs;
  std::unique_ptr<BIGArchive> m_Graphics, m_Textures, m_Text, m_Effects, m_FrontEnd;
  std::unique_ptr<GameBINArchive> m_Script, m_FrontEndBIN;
  // Declared last and therefore destroyed first, before the archives whose addresses it was given.
  // Those addresses are of this object's members, so a Session has to stay where it was built.
  LinkReferences m_Refs;
};

// The index is optional because 0 is a valid position and could not stand for "not given". An
// empty name does mean that no name was given.
struct RecordChoice {
  std::string name;
  std::optional<int32_t> index;
};

void AddRecordChoice(CLI::App& verb, RecordChoice& choice) {
  auto* byName = verb.add_option("--record", choice.name, "The record's name");
  auto* byIndex = verb.add_option("--index", choice.index, "The record's position, counted from 0");
  // The parser refuses both options together, so Choose need not rank them. Giving neither passes
  // the parser and is refused in Choose.
  byName->excludes(byIndex);
  byIndex->excludes(byName);
}

// The index travels with the record, since messages and listings show both and an unnamed record
// has nothing else to be told by.
struct ChosenRecord {
  int32_t index;
  Record record;
};

// Returns a record that exists or throws. A wrong index or name is an error about the database,
// while giving neither is a usage error.
ChosenRecord Choose(Session& session, const RecordChoice& choice) {
  GameBINArchive& db = session.Game();
  if (choice.index) {
    const int32_t index = *choice.index;
    // With 10 records the valid positions are 0 to 9, so both -1 and 10 end here.
    if (index < 0 || index >= db.EntryCount()) {
      throw Error(session.File() + ": no record " + std::to_string(index) + " (it has " +
                  std::to_string(db.EntryCount()) + ")");
    }
    return {index, db.Entries(index)};
  }
  // An empty name is refused rather than searched for, which means that unnamed records can be
  // chosen only by their index.
  if (choice.name.empty()) throw UsageError("name the record with --record NAME or --index N");
  Record record = db.GetEntryByName(choice.name);
  if (record == nullptr) throw Error(session.File() + ": no record named '" + choice.name + "'");
  return {db.GetEntryIndex(record), record};
}

// The form used in messages, for example "record 12 (WOLF_001, CREATURE)". Names pass through
// Printable because they come from the file.
std::string Describe(const ChosenRecord& chosen) {
  const std::string name = chosen.record->Name().empty() ? "unnamed" : Printable(chosen.record->Name());
  return "record " + std::to_string(chosen.index) + " (" + name + ", " + Printable(chosen.record->Definition()) + ")";
}

// Messages of the schema break lines with CR LF ("Control ID=1A2B" CR LF the member's message);
// an error of the host is one line.
std::string OneLine(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // At the last character substr returns just that one, so looking two ahead does not run over
    // the end. "Control ID=1A2B" CR LF "too short" becomes "Control ID=1A2B: too short"; a CR or
    // LF on its own is copied.
    if (text.substr(i, 2) == "\r\n") {
      out += ": ";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A listing's lines end in CR LF; on a terminal one line feed does.
std::string PlainLines(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Drops each CR, also one without an LF after it, which is enough here because the line feeds
    // remain.
    if (c != '\r') out += c;
  }
  return out;
}

// A fresh definition type for the record; none when the listing has no type of its name.
std::unique_ptr<DefinitionType> DefinitionFor(const Session& session, const ChosenRecord& chosen) {
  // The caller owns the result. Decoding fills the type with the record's values, so each record
  // needs an object of its own.
  return session.Defs().GetDefinition(chosen.record->Definition());
}

// For show and set, which cannot go on without a definition type. Dump calls DefinitionFor itself,
// as there a missing type is something to report and count.
std::unique_ptr<DefinitionType> RequireDefinition(const Session& session, const ChosenRecord& chosen) {
  auto type = DefinitionFor(session, chosen);
  if (type == nullptr) {
    throw Error(session.File() + ": " + Describe(chosen) + ": the listing has no definition type '" +
                Printable(chosen.record->Definition()) + "'");
  }
  return type;
}

// Decodes the record; a record that does not fit raises FormatError with the offset in it.
int32_t Decode(const Session& session, const ChosenRecord& chosen, DefinitionType& type) {
  try {
    return type.ReadIn(*chosen.record);
  } catch (const RecordError& failure) {
    // Puts the file and the record in front of the message, which by itself knows only the offset.
    // Other exceptions pass through unchanged.
    throw FormatError(session.File() + ": " + Describe(chosen), static_cast<uint64_t>(failure.Offset()),
                      OneLine(failure.what()));
  }
}

// ---- What a link points at ----------------------------------------------------------------------

struct LinkView {
  std::string to;
  std::optional<std::string> target;  // none when nothing was found
  // Points at a string literal, so there is nothing to free; compare it by content and not by
  // address.
  const char* status;                 // "found", "not found" or "not open"
};

// The member must have a link: member.Link() is used without a test, and the callers check it
// first.
LinkView ViewLink(const LinkReferences& refs, const Member& member) {
  // Starts as "not open", which then stands for any status other than found and not found.
  LinkView view{LinkDestinationName(member.Link()->To()), std::nullopt, "not open"};
  using Status = LinkReferences::Resolution::Status;
  try {
    const auto resolution = refs.Resolve(member);
    if (resolution.status == Status::Found) {
      view.target = resolution.entry->ShownName();
      view.status = "found";
    } else if (resolution.status == Status::NotFound) {
      view.status = "not found";
    }
  } catch (const std::exception&) {
    // An exception while looking up one link is shown as a link without a target, so that a single
    // bad link does not stop the listing of the whole record.
    view.status = "not found";
  }
  return view;
}

// The editor's wording: "Links to (ModelID) : BLD_HOUSE".
std::string LinkLine(const LinkView& view) {
  // Found gives the entry's name and not found the error text; the next line replaces it when the
  // archive was not given.
  std::string target = view.target.value_or("(Error Finding Entry)");
  // The conversion to string_view makes this a comparison of characters. Comparing the two char
  // pointers would compare addresses.
  if (std::string_view(view.status) == "not open") target = "(Archive not Open)";
  return "Links to (" + view.to + ") : " + target;
}

// ---- Key paths ----------------------------------------------------------------------------------

// Each member's key path, as `set` takes it and mod packages record it.
class MemberPaths {
 public:
  // Walks the type once and files each path under the member's address. The map is valid only
  // while the type lives and keeps its members, so build it after decoding, when the array
  // elements exist.
  explicit MemberPaths(const DefinitionType& type) {
    ForEachMember(type, [this](const std::string& path, const Member& member) { m_Paths.emplace(&member, path); });
  }
  // Throws std::out_of_range for a member of another type object, even one with the same
  // definition.
  const std::string& Of(const Member& member) const { return m_Paths.at(&member); }

 private:
  std::unordered_map<const Member*, std::string> m_Paths;
};

// ---- Text listing -------------------------------------------------------------------------------

// The record listing, each member's key path in a column after it: what is shown is what `set`
// takes.
class RecordText {
 public:
  // The CDef listing when the type has one, then the controls.
  RecordText(const LinkReferences& refs, const DefinitionType& type) : m_Refs(refs), m_Paths(type) {
    // The path map and the references are initialised before this body runs, and the lines below
    // depend on both. A type without a CDef listing has a null pointer here.
    if (type.CDefs() != nullptr) Array(*type.CDefs(), 0);
    for (const auto& control : type.Controls()) {
      Line(0, "Control: " + Control::HexText(control->ID()) + " - " + control->Name());
      // Members stand five columns in from their control's heading.
      Items(control->Members(), 5);
    }
  }

  // The lines with the paths in one column, after the widest line that has one; a line too wide
  // for that column to stay near the text keeps its path a few blanks after it.
  std::string Text() const {
    size_t column = 0;
    for (const auto& line : m_Lines) {
      if (!line.path.empty() && line.width <= kWidestAligned) column = std::max(column, line.width);
    }
    std::string out;
    for (const auto& line : m_Lines) {
      out += line.text;
      if (!line.path.empty()) {
        // The max keeps the subtraction from going below zero for a line wider than the column;
        // such a line gets just the gap.
        out += std::string(std::max(column, line.width) - line.width + kGap, ' ') + "[" + line.path + "]";
      }
      out += "\n";
    }
    return out;
  }

 private:
  // A line wider than this does not move the common column, so one long text value cannot push all
  // the paths far to the right.
  static constexpr size_t kWidestAligned = 56;
  static constexpr size_t kGap = 3;

  struct TextLine {
    std::string text;
    // The path is appended to the end of the text, so for a value of several lines only the last
    // one decides how much padding is needed.
    size_t width;      // in characters, of the text's last line
    std::string path;  // empty on lines that show no member
  };

  // Calls Array for nested arrays, and Array calls back for each element, so the recursion follows
  // the nesting of the record.
  void Items(const MemberCollection& items, int indent) {
    for (int32_t i = 0; i < items.Count(); ++i) {
      const auto item = items.Item(i);
      // get_if returns null when the item is not a member; the std::get below then takes the
      // array, the other thing an item can be.
      if (const Member* const* member = std::get_if<const Member*>(&item)) {
        Item(**member, indent);
      } else {
        Array(*std::get<const ArrayMember*>(item), indent);
      }
    }
  }

  void Array(const ArrayMember& arr, int indent) {
    // The number in brackets counts the elements this record really has, unlike the listing of
    // definitions, which shows the declared element count.
    Line(indent, "Array: " + arr.Name() + "[" + std::to_string(arr.Elements().size()) + "]");
    for (size_t e = 0; e < arr.Elements().size(); ++e) {
      // Elements stand at the array's own column and their items one step in, as in the
      // record listing of a top-level array.
      Line(indent, "Element " + std::to_string(e));
      // For an array at column 5 the "Element" lines stand at 5 and the members at 10; an array
      // inside that element starts at 10 in turn.
      Items(*arr.Elements()[e], indent + 5);
    }
    m_Lines.push_back({"", 0, ""});  // as the record listing does after every array
  }

  void Item(const Member& member, int indent) {
    Line(indent, PlainLines(member.ToString()), m_Paths.Of(member));
    // The link line is added without a path, so it neither gets a path column nor influences where
    // that column stands.
    if (member.Link() != nullptr) Line(indent + 5, LinkLine(ViewLink(m_Refs, member)));
  }
  void Line(int indent, const std::string& text, const std::string& path = "") {
    std::string line = std::string(static_cast<size_t>(indent), ' ') + text;
    // Without a line feed rfind returns npos, and npos + 1 wraps to 0, so the whole line is
    // measured. The indent counts toward the width if the text is a single line. Characters are
    // counted, not bytes, to keep the column straight.
    const size_t width = CharacterCount(std::string_view(line).substr(line.rfind('\n') + 1));
    // The line is moved away here, so its width has to be taken before.
    m_Lines.push_back({std::move(line), width, path});
  }

  const LinkReferences& m_Refs;
  MemberPaths m_Paths;
  std::vector<TextLine> m_Lines;
};

// The three flags as numbers with blanks between them, for example "1 0 1".
std::string Flags(const DefinitionType& type) {
  return std::to_string(type.Bool1()) + " " + std::to_string(type.Bool2()) + " " + std::to_string(type.Bool3());
}

std::string ShowText(const Session& session, const ChosenRecord& chosen, const DefinitionType& type, int32_t consumed) {
  const std::string name = chosen.record->Name().empty() ? "(unnamed)" : chosen.record->Name();
  std::string heading = "Record " + std::to_string(chosen.index) + ": " + name + " (" + type.Name() + "), " +
                        std::to_string(chosen.record->Length()) + " bytes, flags " + Flags(type);
  // If a record of 120 bytes had 112 decoded, the heading ends in "8 bytes beyond the definition
  // type". Nothing is added when the type covers the record completely.
  if (consumed < chosen.record->Length()) {
    heading += ", " + std::to_string(chosen.record->Length() - consumed) + " bytes beyond the definition type";
  }
  return heading + "\n" + RecordText(session.Refs(), type).Text();
}

// ---- JSON ---------------------------------------------------------------------------------------

Json ItemsJson(const LinkReferences& refs, const MemberPaths& paths, const MemberCollection& items);

// The value is the text form that ValueText gives, whatever the member's type, and the path is
// what `set` accepts for this member.
Json MemberJson(const LinkReferences& refs, const MemberPaths& paths, const Member& member) {
  Json json = {{"name", member.Name()},
               {"type", MemberTypeLowerName(member.Type())},
               {"value", member.ValueText()},
               {"path", paths.Of(member)}};
  if (member.Link() != nullptr) {
    const LinkView view = ViewLink(refs, member);
    // A link without a target gives null, so the key is present for each link and the status tells
    // why there is no name.
    json["links"] = {{"to", view.to}, {"target", view.target ? Json(*view.target) : Json()}, {"status", view.status}};
  }
  return json;
}

// An array of arrays: each element becomes a list of its items, built by ItemsJson, which in turn
// calls this function for nested arrays.
Json ElementsJson(const LinkReferences& refs, const MemberPaths& paths, const ArrayMember& arr) {
  Json elements = Json::array();
  for (const auto& element : arr.Elements()) elements.push_back(ItemsJson(refs, paths, *element));
  return elements;
}

Json ItemsJson(const LinkReferences& refs, const MemberPaths& paths, const MemberCollection& items) {
  Json out = Json::array();
  for (int32_t i = 0; i < items.Count(); ++i) {
    const auto item = items.Item(i);
    if (const Member* const* member = std::get_if<const Member*>(&item)) {
      out.push_back(MemberJson(refs, paths, **member));
    } else {
      const ArrayMember& arr = *std::get<const ArrayMember*>(item);
      // The key "array" in place of "name" is how a reader tells an array from a member in the
      // same list. The order of the list is that of the record.
      out.push_back({{"array", arr.Name()}, {"elements", ElementsJson(refs, paths, arr)}});
    }
  }
  return out;
}

// The type must have been decoded already. The paths are collected once here and passed down, so
// they are not rebuilt for each control.
Json RecordJson(const Session& session, const ChosenRecord& chosen, const DefinitionType& type) {
  const LinkReferences& refs = session.Refs();
  const MemberPaths paths(type);
  Json controls = Json::array();
  for (const auto& control : type.Controls()) {
    controls.push_back({{"id", Control::HexText(control->ID())},
                        {"name", control->Name()},
                        {"members", ItemsJson(refs, paths, control->Members())}});
  }
  return {{"index", chosen.index},
          {"name", chosen.record->Name()},
          {"definition", chosen.record->Definition()},
          {"flags", {type.Bool1(), type.Bool2(), type.Bool3()}},
          {"cdefs", type.CDefs() != nullptr ? ElementsJson(refs, paths, *type.CDefs()) : Json::array()},
          {"controls", std::move(controls)}};
}

// ---- show ---------------------------------------------------------------------------------------

struct ShowOptions {
  std::string file, names, defs;
  RecordChoice record;
  LinkOptions links;
  bool json = false;
};

// The steps depend on each other: the chosen record names its definition type, and that type holds
// the record's values only after Decode. Both output forms read from the decoded type.
void Show(const ShowOptions& options) {
  RequireDatabaseInputs(options.file, options.names);
  Session session(options.file, options.names, options.defs, options.links);
  const ChosenRecord chosen = Choose(session, options.record);
  auto type = RequireDefinition(session, chosen);
  const int32_t consumed = Decode(session, chosen, *type);
  if (options.json) {
    PrintJson(RecordJson(session, chosen, *type));
  } else {
    // Uses fputs and not printf, because the text contains names and values from the file, in
    // which a percent sign would be taken for a format.
    std::fputs(ShowText(session, chosen, *type, consumed).c_str(), stdout);
  }
}

// ---- dump ---------------------------------------------------------------------------------------

struct DumpOptions {
  std::string file, names, defs;
  LinkOptions links;
  bool json = false;
};

// Goes through the whole database and keeps going when a record does not decode, so that one run
// shows all the records with problems.
void Dump(const DumpOptions& options) {
  RequireDatabaseInputs(options.file, options.names);
  Session session(options.file, options.names, options.defs, options.links);
  GameBINArchive& db = session.Game();
  // Each record raises one of these counts: decoded, failed to decode, or without a definition
  // type.
  int32_t decoded = 0, failed = 0, undefined = 0;
  Json records = Json::array();
  Progress progress("decoding record", static_cast<uint64_t>(db.EntryCount()));
  for (int32_t i = 0; i < db.EntryCount(); ++i) {
    const ChosenRecord chosen{i, db.Entries(i)};
    if (!options.json) progress.Clear();  // each record is printed as it is decoded
    auto type = DefinitionFor(session, chosen);
    if (type == nullptr) {
      ++undefined;
      if (options.json) {
        records.push_back({{"index", i},
                           {"name", chosen.record->Name()},
                           {"definition", chosen.record->Definition()},
                           {"status", "no definition type"}});
      } else {
        std::printf("%s: no definition type\n\n", Describe(chosen).c_str());
      }
      // The continue below skips the step at the end of the loop, so this branch has to count its
      // record itself.
      progress.Step();
      continue;
    }
    try {
      // Calls ReadIn directly and not through Decode, whose FormatError would carry the file name
      // and would not be caught below. The count after it is reached only if ReadIn succeeds.
      const int32_t consumed = type->ReadIn(*chosen.record);
      ++decoded;
      if (options.json) {
        Json record = RecordJson(session, chosen, *type);
        record["status"] = "decoded";
        records.push_back(std::move(record));
      } else {
        std::printf("%s\n", ShowText(session, chosen, *type, consumed).c_str());
      }
    } catch (const RecordError& failure) {
      ++failed;
      if (options.json) {
        records.push_back({{"index", i},
                           {"name", chosen.record->Name()},
                           {"definition", chosen.record->Definition()},
                           {"status", "failed"},
                           {"offset", failure.Offset()},
                           {"error", failure.what()}});
      } else {
        // The offset is cast to match %lld, whatever integer type the error uses. The message is
        // put on one line here, while the JSON keeps it as it was raised.
        std::printf("%s: fails at offset %lld: %s\n\n", Describe(chosen).c_str(),
                    static_cast<long long>(failure.Offset()), OneLine(failure.what()).c_str());
      }
    }
    progress.Step();
  }
  progress.Clear();
  if (options.json) {
    PrintJson(
        {{"records", std::move(records)}, {"decoded", decoded}, {"failed", failed}, {"withoutDefinition", undefined}});
  } else {
    std::printf("%d records: %d decoded, %d failed, %d without a definition type\n", db.EntryCount(), decoded, failed,
                undefined);
  }
  // Thrown after the complete report has been printed, so the output is usable even when the
  // command fails. Records without a definition type do not make it fail.
  if (failed > 0) {
    throw Error(options.file + ": " + std::to_string(failed) + " of " + std::to_string(db.EntryCount()) +
                " records do not fit their definition type");
  }
}

// ---- set ----------------------------------------------------------------------------------------

struct SetOptions {
  // The first six paths and choices are the same as for show; assignments holds each PATH=VALUE
  // argument in the order given.
  std::string file, names, defs;
  RecordChoice record;
  std::vector<std::string> assignments;
  std::string output, namesOutput;
  LinkOptions links;  // not needed to set values; accepted so that scripts give every verb the same options
  bool json = false;
};

// Decodes one record, changes members in memory, encodes the record again and saves both files.
// Nothing is saved until all assignments have been accepted, so an error in the last one leaves no
// half-changed output.
void Set(const SetOptions& options) {
  const LinkOptions& links = options.links;
  // The link archives are declared too, although set does not need them for values, so that the
  // check knows about each file the Session will open and the two outputs.
  Inputs()
      .File(options.file, kInputDatabase)
      .File(options.names, kInputNames)
      .File(options.defs, "the definition listing")
      .File(links.graphics, "the --graphics archive")
      .File(links.textures, "the --textures archive")
      .File(links.text, "the --text archive")
      .File(links.effects, "the --effects archive")
      .File(links.frontend, "the --frontend archive")
      .File(links.script, "the --script database")
      .File(links.frontendBin, "the --frontend-bin database")
      .Output(options.output, "-o")
      .Output(options.namesOutput, "--names-out")
      .Check();
  RequireDatabaseInputs(options.file, options.names);
  Session session(options.file, options.names, options.defs, options.links);
  const ChosenRecord chosen = Choose(session, options.record);
  auto type = RequireDefinition(session, chosen);
  const int32_t consumed = Decode(session, chosen, *type);

  std::vector<std::string> changes;
  Json changed = Json::array();
  for (const std::string& assignment : options.assignments) {
    // Splits at the first equals sign, so a value may contain more of them: "A.Text=x=y" sets
    // A.Text to "x=y". An empty value is passed on as it is.
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos) throw UsageError("'" + assignment + "' is not PATH=VALUE");
    const std::string path = assignment.substr(0, equals);
    const std::string value = assignment.substr(equals + 1);
    // Returns a reference into the decoded type, so a change to the member is a change to what is
    // written back below.
    Member& member = KeyPath(path).Find(*type);
    // Read before the change. If the same path is given twice, the second "was" shows the value
    // set by the first.
    const std::string before = member.ValueText();
    // Only text has to fit the 8-bit encoding; the call is made for its check and reports the path
    // that was typed.
    if (member.Type() == MemberType::STRING) EightBitText(value, path);
    try {
      member.SetValue(value);
    } catch (const Error& failure) {
      throw UsageError(path + ": " + OneLine(failure.what()));  // a value the member cannot take
    }
    // The value is read back from the member, so the report shows what was stored, which may be
    // written differently from what was typed.
    changes.push_back(path + " = " + member.ValueText() + " (was " + before + ")");
    changed.push_back({{"record", chosen.record->Name()},
                       {"index", chosen.index},
                       {"path", path},
                       {"value", member.ValueText()},
                       {"was", before}});
  }

  // The bytes after the schema are not the definition type's to drop: they go back after it.
  try {
    // consumed must be the number Decode returned for this record. With 120 bytes of which 112
    // were decoded, the last 8 are kept and follow the newly encoded part, even if that part has
    // changed its length.
    type->WriteKeepingTail(*chosen.record, consumed);
  } catch (const RecordError& failure) {
    throw Error(session.File() + ": " + Describe(chosen) + ": " + OneLine(failure.what()));
  }

  if (options.json) {
    Json report = SaveBoth(session.Game(), session.Names(), options.output, options.namesOutput, true);
    // Replaces the list in the report from SaveBoth with the members set here, which SaveBoth does
    // not know about.
    report["changed"] = std::move(changed);
    PrintJson(report);
    return;
  }
  for (const auto& change : changes) std::printf("set %s\n", change.c_str());
  // The returned report is not needed in text mode.
  SaveBoth(session.Game(), session.Names(), options.output, options.namesOutput);
}

// ---- definitions --------------------------------------------------------------------------------

Json TemplateJson(const MemberCollection& items) {
  Json out = Json::array();
  for (int32_t i = 0; i < items.Count(); ++i) {
    const auto item = items.Item(i);
    if (const Member* const* found = std::get_if<const Member*>(&item)) {
      const Member& member = **found;
      Json json = {{"name", member.Name()}, {"type", MemberTypeLowerName(member.Type())}};
      if (member.Comments()) json["comments"] = *member.Comments();
      if (member.Link() != nullptr) {
        json["link"] = {{"to", LinkDestinationName(member.Link()->To())}};
        if (member.Link()->Restriction()) json["link"]["restriction"] = *member.Link()->Restriction();
      }
      out.push_back(std::move(json));
    } else {
      const ArrayMember& arr = *std::get<const ArrayMember*>(item);
      // The element count is text from the listing and not a number of elements found.
      Json json = {{"array", arr.Name()}, {"elementcount", arr.ElementCount()}};
      if (arr.Comments()) json["comments"] = *arr.Comments();
      // The members of one element are described once, as all elements share them. Nested arrays
      // are handled by the recursion.
      json["members"] = TemplateJson(arr.ElementMembers());
      out.push_back(std::move(json));
    }
  }
  return out;
}

// The text form of TemplateJson, printed line by line as it goes. A member reads "(type)Name ->
// destination /restriction/  - comment", with the parts it lacks left out.
void TemplateText(const MemberCollection& items, int indent) {
  for (int32_t i = 0; i < items.Count(); ++i) {
    const auto item = items.Item(i);
    std::string line(static_cast<size_t>(indent), ' ');
    if (const Member* const* found = std::get_if<const Member*>(&item)) {
      const Member& member = **found;
      line += "(" + MemberTypeLowerName(member.Type()) + ")" + member.Name();
      if (member.Link() != nullptr) {
        line += " -> " + LinkDestinationName(member.Link()->To());
        if (member.Link()->Restriction()) line += " /" + *member.Link()->Restriction() + "/";
      }
      // An empty comment is skipped here so that no dash is left hanging at the end of the line;
      // the JSON form keeps it.
      if (member.Comments() && !member.Comments()->empty()) line += "  - " + *member.Comments();
      std::printf("%s\n", line.c_str());
    } else {
      const ArrayMember& arr = *std::get<const ArrayMember*>(item);
      line += "Array: " + arr.Name() + "[" + arr.ElementCount() + "]";
      if (arr.Comments() && !arr.Comments()->empty()) line += "  - " + *arr.Comments();
      std::printf("%s\n", line.c_str());
      TemplateText(arr.ElementMembers(), indent + 5);
    }
  }
}

struct DefinitionsOptions {
  std::string defs;
  bool json = false;
};

// Needs just the listing, with no database or names table. Controls come first with all their
// members, then the definition types that refer to them.
void Definitions(const DefinitionsOptions& options) {
  const DefinitionDB db(options.defs);
  if (options.json) {
    Json controls = Json::array();
    for (const Control* control : db.Controls()) {
      controls.push_back({{"id", Control::HexText(control->ID())},
                          {"name", control->Name()},
                          {"members", TemplateJson(control->Members())}});
    }
    Json types = Json::array();
    for (const DefinitionType* type : db.Definitions()) {
      Json instances = Json::array();
      // Only the ID and the name are given for a type's controls. Their members are in the
      // "controls" list, where the ID finds them.
      for (const auto& control : type->Controls())
        instances.push_back({{"id", Control::HexText(control->ID())}, {"name", control->Name()}});
      types.push_back(
          {{"name", type->Name()}, {"hasCDefListing", type->HasCDefListing()}, {"controls", std::move(instances)}});
    }
    PrintJson({{"controls", std::move(controls)}, {"definitions", std::move(types)}});
    return;
  }
  std::printf("%s: %zu controls, %zu definition types\n", options.defs.c_str(), db.Controls().size(),
              db.Definitions().size());
  for (const Control* control : db.Controls()) {
    std::printf("Control: %s - %s\n", Control::HexText(control->ID()).c_str(), control->Name().c_str());
    TemplateText(control->Members(), 5);
  }
  for (const DefinitionType* type : db.Definitions()) {
    std::printf("DefinitionType: %s%s\n", type->Name().c_str(), type->HasCDefListing() ? " (CDef listing)" : "");
    for (const auto& control : type->Controls())
      std::printf("     Control: %s - %s\n", Control::HexText(control->ID()).c_str(), control->Name().c_str());
  }
}

// ---- Verbs --------------------------------------------------------------------------------------

void AddSchemaInputs(CLI::App& verb, std::string& file, std::string& names, std::string& defs) {
  verb.add_option("DB", file, "Game definition database file (not changed)")->required();
  verb.add_option("--names", names, "The names table the database refers to")->required();
  verb.add_option("--defs", defs, "The XML definition listing")->required();
}

void DefineShow(CLI::App& noun) {
  auto [show, options] = DefineVerb(noun, "show", "Decode one record by its definition type, with what its links name",
                                    "myrel gamebin show game.bin --names names.bin --defs definitions.xml --record "
                                    "WOLF_001 --graphics graphics.big",
                                    Show);
  AddSchemaInputs(show, options.file, options.names, options.defs);
  // Show and set work on one record and offer this choice; dump has no such option because it
  // visits them all.
  AddRecordChoice(show, options.record);
  AddLinkOptions(show, options.links);
  show.add_flag("--json", options.json,
                "Print {\"index\", \"name\", \"definition\", \"flags\", \"cdefs\", \"controls\": [{\"id\", \"name\", "
                "\"members\"}]}");
}

void DefineDump(CLI::App& noun) {
  auto [dump, options] = DefineVerb(noun, "dump", "Decode every record, reporting those that do not fit their type",
                                    "myrel gamebin dump game.bin --names names.bin --defs definitions.xml", Dump);
  AddSchemaInputs(dump, options.file, options.names, options.defs);
  AddLinkOptions(dump, options.links);
  dump.add_flag("--json", options.json,
                "Print {\"records\": [... each as show prints it, with \"status\"], \"decoded\", \"failed\", "
                "\"withoutDefinition\"}");
}

void DefineSet(CLI::App& noun) {
  auto [set, options] = DefineVerb(noun, "set", "Set members of one record by their key paths and save the database",
                                   "myrel gamebin set game.bin --names names.bin --defs definitions.xml --record "
                                   "WOLF_001 CreatureBody.Health=120 -o game-new.bin --names-out names-new.bin",
                                   Set);
  AddSchemaInputs(set, options.file, options.names, options.defs);
  AddRecordChoice(set, options.record);
  // Bound to a vector, so several assignments can follow each other in one command, and required()
  // asks for at least one.
  set.add_option("PATH=VALUE", options.assignments,
                 "A member's key path, as show prints it beside the member, and its new value. The path starts "
                 "with the control: its ID in decimal (285212672), its ID in hexadecimal after 0x (0x11000000) or "
                 "its name (CreatureBody); then member and array names and element positions: "
                 "CreatureBody.Health, 0x11000000.Layers.0.Texture, .CDefs.0.CDefName")
      ->required();
  DefineOutput(set, options.output, "The database to write");
  set.add_option("--names-out", options.namesOutput, "The names table to write (saving may add names)")->required();
  AddLinkOptions(set, options.links);
  set.add_flag("--json", options.json,
               "Print {\"output\", \"namesOutput\", \"changed\": [{\"record\", \"index\", \"path\", \"value\", "
               "\"was\"}], "
               "\"platform\", \"records\", \"names\", \"namesAdded\"}: the files written, each member set with "
               "its value now and before, and the counts of the database and the names table");
}

void DefineDefinitions(CLI::App& noun) {
  auto [definitions, options] = DefineVerb(noun, "definitions", "List the controls and definition types of a listing",
                                           "myrel gamebin definitions definitions.xml --json", Definitions);
  definitions.add_option("DEFS", options.defs, "The XML definition listing")->required();
  definitions.add_flag("--json", options.json,
                       "Print {\"controls\": [{\"id\", \"name\", \"members\"}], \"definitions\": [{\"name\", "
                       "\"hasCDefListing\", \"controls\"}]}");
}

// The order of these calls is the order in which the verbs are added to the noun.
void DefineRecordVerbs(CLI::App& gamebin) {
  DefineShow(gamebin);
  DefineDump(gamebin);
  DefineSet(gamebin);
  DefineDefinitions(gamebin);
}

// Adds these verbs to the noun "gamebin", whose name must match the one registered in gamebin.cpp.
// The language does not fix the order in which objects of two source files are constructed, so
// neither registration may count on the other having run.
const RegisterVerbs kRecordVerbs({"gamebin", DefineRecordVerbs});

}  // namespace

}  // namespace Myrel::Cli
