/*
 * Turns a command line of the form noun, verb, arguments into a call of the code registered for
 * it, and every outcome into an exit status. Nouns and extra verbs are collected in two registries
 * by the constructors of RegisterNoun and RegisterVerbs, which have to run before Run reads them.
 * Run builds the CLI11 command tree from the registries, checks the noun and verb itself to give
 * better messages, then lets CLI11 parse. Errors travel as exceptions to the handlers at the end
 * of Run, which print them to stderr.
 */
#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "tools/myrel/ErrorText.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/Suggest.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

// The list is a function-local static, so it is built on first use. A RegisterNoun object with
// static storage in another source file can therefore add to it whatever the initialization order.
std::vector<Noun>& Registry() {
  static std::vector<Noun> nouns;
  return nouns;
}

std::vector<Verbs>& VerbRegistry() {
  static std::vector<Verbs> verbs;
  return verbs;
}

// The noun's own define runs first, then each registered group of verbs whose noun name matches
// exactly. A group naming a noun that was never registered is silently left out.
void DefineNoun(CLI::App& app, const Noun& noun) {
  CLI::App& defined = *app.add_subcommand(noun.name, noun.summary);
  noun.define(defined);
  for (const Verbs& verbs : VerbRegistry()) {
    if (verbs.noun == noun.name) verbs.define(defined);
  }
}

// One line for the error; a usage error adds a second one saying where the usage is described.
int Fail(const std::string& message, int status, const std::string& hint = "") {
  std::cerr << "myrel: " << WithoutLibraryTags(message) << '\n';
  if (!hint.empty()) std::cerr << hint << '\n';
  return status;
}

// The noun named by argv[1], or none.
CLI::App* NounNamed(CLI::App& app, int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return nullptr;
  // The empty filter makes CLI11 return every defined subcommand; without an argument it would
  // return just those already parsed, and this runs before parsing.
  for (CLI::App* noun : app.get_subcommands({})) {
    if (noun->get_name() == argv[1]) return noun;
  }
  return nullptr;
}

// Empty for a noun that takes its arguments directly, which callers use to tell the two kinds of
// noun apart.
std::vector<std::string> VerbNames(const CLI::App& noun) {
  std::vector<std::string> names;
  for (const CLI::App* verb : noun.get_subcommands({})) names.push_back(verb->get_name());
  return names;
}

// "run 'myrel help texture' for its verbs": where the usage of what was typed is described.
std::string UsageHint(CLI::App& app, int argc, char** argv) {
  const CLI::App* noun = NounNamed(app, argc, argv);
  if (noun == nullptr || noun->get_name() == "help") return "run 'myrel help' for the commands";
  return "run 'myrel help " + noun->get_name() + "' for its " + (VerbNames(*noun).empty() ? "arguments" : "verbs");
}

// "BEFOREdid you mean 'export'?" for a mistyped name, or nothing when no name is close.
std::string Suggestion(const std::string& typed, const std::vector<std::string>& names, const std::string& before) {
  // `before` is a separator that appears only along with a suggestion, so callers can append the
  // result to a message unconditionally.
  const auto close = ClosestNames(typed, names);
  return close.empty() ? "" : before + "did you mean " + AlternativesText(close, "'") + "?";
}

// `myrel help`: every command, or the verbs of the noun `topic`.
void Describe(CLI::App& app, const std::string& topic) {
  if (topic.empty()) {
    // app.help() would describe the selected subcommand, which is `help` itself.
    std::cout << app.get_formatter()->make_help(&app, "myrel", CLI::AppFormatMode::Normal);
    return;
  }
  CLI::App* noun = nullptr;
  // CLI11 throws for an unknown name. The exception is swallowed so that the null check below can
  // report it with suggestions.
  try {
    noun = app.get_subcommand(topic);
  } catch (const CLI::OptionNotFound&) {
  }
  if (noun == nullptr) {
    throw UsageError("no command named '" + topic + "'" + Suggestion(topic, VerbNames(app), "; "));
  }
  std::cout << noun->help("myrel", CLI::AppFormatMode::All);
}

void DefineHelp(CLI::App& app) {
  // The callback keeps a reference to `app`, so `app` must outlive parsing; it is a local of Run,
  // which parses before returning.
  auto [help, topic] =
      DefineVerb<std::string>(app, "help", "Describe every command, or one noun's verbs", "myrel help crc",
                              [&app](const std::string& noun) { Describe(app, noun); });
  help.add_option("noun", topic, "A noun to describe (crc, big, ...)");
}

// CLI11 would report a mistyped noun or verb as a missing subcommand; name it instead, with the
// names meant when they are close.
void RefuseUnknownNoun(CLI::App& app, int argc, char** argv) {
  // A leading dash means an option such as --version, which is left to CLI11, as is an empty
  // command line.
  if (argc < 2 || argv[1][0] == '-' || NounNamed(app, argc, argv) != nullptr) return;
  throw UsageError(std::string("unknown command '") + argv[1] + "'" + Suggestion(argv[1], VerbNames(app), "; "));
}

// Nouns without verbs pass, since their next word is an argument. With verbs list and export, a
// missing verb gives "needs a verb: list, export"; a mistyped one gets the close names, or that
// full list when none is close.
void RefuseUnknownVerb(CLI::App& app, int argc, char** argv) {
  const CLI::App* noun = NounNamed(app, argc, argv);
  if (noun == nullptr) return;
  const std::vector<std::string> verbs = VerbNames(*noun);
  if (verbs.empty()) return;
  std::string list;
  for (const auto& verb : verbs) list += (list.empty() ? "" : ", ") + verb;
  if (argc < 3) throw UsageError(noun->get_name() + " needs a verb: " + list);
  const std::string typed = argv[2];
  // An option right after the noun, such as --help, is left for CLI11 to handle.
  if (typed[0] == '-' || std::find(verbs.begin(), verbs.end(), typed) != verbs.end()) return;
  const std::string suggestion = Suggestion(typed, verbs, "; ");
  throw UsageError("no verb '" + typed + "' for " + noun->get_name() +
                   (suggestion.empty() ? " (its verbs: " + list + ")" : suggestion));
}

}  // namespace

const std::vector<Noun>& AllNouns() { return Registry(); }

RegisterNoun::RegisterNoun(Noun noun) { Registry().push_back(std::move(noun)); }

RegisterVerbs::RegisterVerbs(Verbs verbs) { VerbRegistry().push_back(std::move(verbs)); }

int Run(int argc, char** argv) {
  CLI::App app("myrel: open, inspect, convert, edit and repackage the game's data files", "myrel");
  app.set_version_flag("--version", "myrel " MYREL_VERSION);
  app.require_subcommand(1);
  app.footer("Run 'myrel help NOUN' or 'myrel NOUN --help' for a noun's verbs and examples.");
  DefineHelp(app);

  // Sorts a copy, as the registry is exposed as const. Nouns with equal `order` keep their
  // registration order, because the sort is stable.
  std::vector<Noun> nouns = AllNouns();
  std::stable_sort(nouns.begin(), nouns.end(), [](const Noun& a, const Noun& b) { return a.order < b.order; });
  for (const Noun& noun : nouns) DefineNoun(app, noun);

  // Needs the nouns to be defined already, since it looks up argv[1] among them, and sits outside
  // the try block so the handlers can use it.
  const std::string hint = UsageHint(app, argc, argv);
  // Handler order matters: the help and version requests derive from CLI::ParseError, and the
  // filesystem and JSON errors from std::exception, so the specific types must come first. Usage
  // mistakes return 2 with the hint; failures while doing the work return 1 without it.
  try {
    RefuseUnknownNoun(app, argc, argv);
    RefuseUnknownVerb(app, argc, argv);
    app.parse(argc, argv);
    return 0;
  } catch (const CLI::CallForHelp&) {
    return app.exit(CLI::CallForHelp());
  } catch (const CLI::CallForAllHelp&) {
    return app.exit(CLI::CallForAllHelp());
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return Fail(UsageErrorText(e.what()), 2, hint);
  } catch (const UsageError& e) {
    return Fail(e.what(), 2, hint);
  } catch (const std::filesystem::filesystem_error& e) {
    return Fail(FileSystemErrorText(e), 1);
  } catch (const nlohmann::json::exception& e) {
    return Fail(JsonErrorText(e), 1);
  } catch (const std::exception& e) {
    return Fail(e.what(), 1);
  }
}

}  // namespace Myrel::Cli

int main(int argc, char** argv) { return Myrel::Cli::Run(argc, argv); }
