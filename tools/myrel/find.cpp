// `myrel find`: entries, records, names and texts of an installation by name or content, and
// everything that links to an entry or record.
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "myrel/modpackage/InstallationFinder.h"
#include "tools/myrel/InstallationOptions.h"
#include "tools/myrel/MessageText.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

using ContentManagement::InstallationFinder;
using Match = InstallationFinder::Match;
using Use = InstallationFinder::Use;

// Either text or linksTo is set, not both; Find refuses other combinations. The member content
// belongs to the flag --text, while text is the positional TEXT.
struct FindOptions {
  InstallOptions install;
  std::string text, linksTo;
  bool content = false, regex = false, json = false;
};

// Converts A to Z without consulting the locale: 'Q' is 16 past 'A' and becomes 'a' + 16, which is
// 'q'. Bytes outside that range, including those of non-ASCII characters, pass through unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// TEXT as a part of the name, ASCII letters in either case; with --regex a regular expression
// (ECMAScript) that matches a part of it.
InstallationFinder::Matcher MatcherFor(const FindOptions& o) {
  if (o.regex) {
    // Declared outside the try block so that the closure below can copy it once it has compiled.
    std::regex pattern;
    try {
      pattern = std::regex(o.text, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
      // A pattern that does not compile is a mistake on the command line, so the library's
      // exception is turned into a usage error that quotes the pattern.
      throw UsageError("--regex: '" + o.text + "' is not a regular expression: " + e.what());
    }
    // The pattern is captured by value because the matcher outlives this function. No icase flag
    // is set, so unlike the plain search a regular expression distinguishes upper and lower case.
    return [pattern](std::string_view text) { return std::regex_search(text.begin(), text.end(), pattern); };
  }
  // The needle is lowered once, when the matcher is made, and each candidate when it is tested:
  // "tex_orb" finds "TEX_ORB_01".
  return [needle = Lowered(o.text)](std::string_view text) { return Lowered(text).find(needle) != std::string::npos; };
}

const char* KindName(Match::Kind kind) {
  switch (kind) {
    case Match::Kind::Entry:
      return "entry";
    case Match::Kind::Record:
      return "record";
    case Match::Kind::Name:
      return "name";
    case Match::Kind::Text:
      return "text";
    default:
      return "member";
  }
}

// Shared by records, record members and the owners of links, so that a record looks the same on
// each kind of line. The index still identifies a record that has no name.
std::string RecordLabel(const std::string& name, int32_t index, const std::string& definition) {
  return (name.empty() ? "(unnamed)" : Printable(name)) + " (record " + std::to_string(index) + ", " +
         Printable(definition) + ")";
}

// The match fields are reused between kinds: id is an entry's or text's ID, but for a name it is
// the offset in the names table. The default case is a record member, shown with its path and
// content after the record.
std::string MatchLine(const Match& m) {
  const std::string head = std::string(KindName(m.kind)) + "  " + m.fileName + "  ";
  switch (m.kind) {
    case Match::Kind::Entry:
      return head + Printable(m.place) + "  " + Printable(m.name) + " (ID " + std::to_string(m.id) + ", type " +
             std::to_string(m.type) + ")";
    case Match::Kind::Record:
      return head + RecordLabel(m.name, m.index, m.definition);
    case Match::Kind::Name:
      return head + Printable(m.name) + " (offset " + std::to_string(m.id) + ")";
    case Match::Kind::Text:
      return head + Printable(m.place) + "  " + Printable(m.name) + " (ID " + std::to_string(m.id) +
             "): " + Printable(m.content);
    default:
      return head + RecordLabel(m.name, m.index, m.definition) + "  " + m.path + " = " + Printable(m.content);
  }
}

// A use that is not a record member is a model material, and its owner is then shown as the bank
// followed by the model.
std::string UseLine(const Use& u) {
  const std::string owner = u.kind == Use::Kind::Member ? RecordLabel(u.owner, u.index, u.definition)
                                                        : Printable(u.place) + "  " + Printable(u.owner);
  return "link  " + u.fileName + "  " + owner + "  " + u.path + " = " + Printable(u.value) + " (" + u.destination + ")";
}

// A record member is a record with two more keys, so both go through the default case. In the same
// way a text is an entry with its content added.
Json MatchJson(const Match& m) {
  Json item = {{"kind", KindName(m.kind)}, {"file", m.fileName}, {"name", m.name}};
  switch (m.kind) {
    case Match::Kind::Entry:
    case Match::Kind::Text:
      item["bank"] = m.place;
      item["id"] = m.id;
      item["type"] = m.type;
      if (m.kind == Match::Kind::Text) item["content"] = m.content;
      break;
    case Match::Kind::Name:
      item["offset"] = m.id;
      break;
    default:
      item["database"] = m.place;
      item["index"] = m.index;
      item["definition"] = m.definition;
      if (m.kind == Match::Kind::Member) {
        item["path"] = m.path;
        item["value"] = m.content;
      }
  }
  return item;
}

Json UseJson(const Use& u) {
  Json item = {{"kind", u.kind == Use::Kind::Member ? "member" : "material"}, {"file", u.fileName}};
  if (u.kind == Use::Kind::Member) {
    item["database"] = u.place;
    item["record"] = u.owner;
    item["index"] = u.index;
    item["definition"] = u.definition;
  } else {
    item["bank"] = u.place;
    item["model"] = u.owner;
  }
  item["path"] = u.path;
  item["destination"] = u.destination;
  item["value"] = u.value;
  return item;
}

// The name whose links a plain search lists: TEXT itself, when an entry or a record has it.
bool NamesAnEntryOrRecord(const std::vector<Match>& matches, const std::string& name) {
  // The comparison is exact, although the search before it ignores case. Searching for "tex_orb"
  // can list TEX_ORB as a match without listing what links to TEX_ORB.
  for (const Match& m : matches) {
    if ((m.kind == Match::Kind::Entry || m.kind == Match::Kind::Record) && m.name == name) return true;
  }
  return false;
}

void Find(const FindOptions& o) {
  // The two sides are equal when both arguments are given or when neither is, so this one test
  // refuses both mistakes. It runs before the installation is opened, which spares the user a
  // wait.
  if (o.text.empty() == o.linksTo.empty()) throw UsageError("give TEXT to find, or --links-to NAME (one of them)");
  if (!o.linksTo.empty() && (o.content || o.regex)) throw UsageError("--text and --regex go with TEXT");
  const auto install = OpenInstallation(o.install, "find");
  const InstallationFinder finder(*install);
  std::vector<Match> matches;
  if (!o.text.empty()) matches = finder.Find(MatcherFor(o), o.content);
  // The name given with --links-to comes first, then TEXT when a plain search found an entry or
  // record of exactly that name. A regular expression is not a name, so it does not bring up
  // links.
  const std::string linked = !o.linksTo.empty()                                    ? o.linksTo
                             : (!o.regex && NamesAnEntryOrRecord(matches, o.text)) ? o.text
                                                                                   : "";
  std::vector<Use> uses;
  if (!linked.empty()) uses = finder.LinksTo(linked);

  if (o.json) {
    Json doc = {{"install", o.install.dir}, {"matches", Json::array()}, {"links", Json::array()}};
    for (const auto& m : matches) doc["matches"].push_back(MatchJson(m));
    for (const auto& u : uses) doc["links"].push_back(UseJson(u));
    // Present only when links were looked up. It lets a reader tell "nothing links to this name"
    // from "links were not searched for", as "links" is an empty array in both cases.
    if (!linked.empty()) doc["linksTo"] = linked;
    PrintJson(doc);
    return;
  }
  for (const auto& m : matches) std::printf("%s\n", MatchLine(m).c_str());
  for (const auto& u : uses) std::printf("%s\n", UseLine(u).c_str());
  // Built from the parts that apply: "3 matches", "3 matches, 2 links to TEX_ORB", or just "2
  // links to TEX_ORB" after --links-to.
  std::string summary;
  if (!o.text.empty()) summary = std::to_string(matches.size()) + (matches.size() == 1 ? " match" : " matches");
  if (!linked.empty()) {
    summary += (summary.empty() ? "" : ", ") + std::to_string(uses.size()) + (uses.size() == 1 ? " link" : " links") +
               " to " + Printable(linked);
  }
  std::printf("%s\n", summary.c_str());
}

void DefineFind(CLI::App& find) {
  FindOptions& o = DefineRun(find, "myrel find . TEX_ORB", Find);
  find.add_option("DIR", o.install.dir, "The installation's folder")->required();
  find.add_option("TEXT", o.text, "What the names contain (ASCII letters in either case)");
  // Bound to content, not to text: the flag widens the search from names to contents, and the
  // words to look for still come from the positional TEXT.
  find.add_flag("--text", o.content, "Also search the content of texts and the text members of records");
  find.add_flag("--regex", o.regex, "TEXT is a regular expression (ECMAScript) that matches a part of the name");
  find.add_option("--links-to", o.linksTo, "List every record member and model material that links to NAME")
      ->type_name("NAME");
  find.add_flag("--json", o.json,
                "Print {\"install\", \"matches\": [{\"kind\", \"file\", \"name\", ...}], \"links\": [{\"kind\", "
                "\"file\", \"record\" | \"model\", \"path\", \"destination\", \"value\", ...}], \"linksTo\"}");
}

// Passes DefineFind to the registry when the program starts; the options are declared when the
// registry calls it.
const RegisterNoun kFind({"find",
                          "Find entries, records, names and texts of an installation by name or content, and what "
                          "links to them",
                          84, DefineFind});

}  // namespace

}  // namespace Myrel::Cli
