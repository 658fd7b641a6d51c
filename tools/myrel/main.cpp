#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <iostream>
#include <system_error>

#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

std::vector<Noun>& Registry() {
  static std::vector<Noun> nouns;
  return nouns;
}

std::vector<Verbs>& VerbRegistry() {
  static std::vector<Verbs> verbs;
  return verbs;
}

void DefineNoun(CLI::App& app, const Noun& noun) {
  CLI::App& defined = *app.add_subcommand(noun.name, noun.summary);
  noun.define(defined);
  for (const Verbs& verbs : VerbRegistry()) {
    if (verbs.noun == noun.name) verbs.define(defined);
  }
}

int Fail(const std::string& message, int status) {
  std::cerr << "myrel: " << message << '\n';
  return status;
}

// `myrel help`: every command, or the verbs of the noun `topic`.
void Describe(CLI::App& app, const std::string& topic) {
  if (topic.empty()) {
    // app.help() would describe the selected subcommand, which is `help` itself.
    std::cout << app.get_formatter()->make_help(&app, "myrel", CLI::AppFormatMode::Normal);
    return;
  }
  CLI::App* noun = nullptr;
  try {
    noun = app.get_subcommand(topic);
  } catch (const CLI::OptionNotFound&) {
  }
  if (noun == nullptr || noun->get_name() == "help") throw UsageError("no command named '" + topic + "'");
  std::cout << noun->help("myrel", CLI::AppFormatMode::All);
}

void DefineHelp(CLI::App& app) {
  auto [help, topic] =
      DefineVerb<std::string>(app, "help", "Describe every command, or one noun's verbs", "myrel help crc",
                              [&app](const std::string& noun) { Describe(app, noun); });
  help.add_option("noun", topic, "A noun to describe (crc, big, ...)");
}

// CLI11 would report a mistyped noun as a missing subcommand; name it instead.
void RefuseUnknownNoun(CLI::App& app, int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return;
  for (const CLI::App* noun : app.get_subcommands({})) {
    if (noun->get_name() == argv[1]) return;
  }
  throw UsageError(std::string("unknown command '") + argv[1] + "' (see 'myrel help')");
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

  std::vector<Noun> nouns = AllNouns();
  std::stable_sort(nouns.begin(), nouns.end(), [](const Noun& a, const Noun& b) { return a.order < b.order; });
  for (const Noun& noun : nouns) DefineNoun(app, noun);

  try {
    RefuseUnknownNoun(app, argc, argv);
    app.parse(argc, argv);
    return 0;
  } catch (const CLI::CallForHelp&) {
    return app.exit(CLI::CallForHelp());
  } catch (const CLI::CallForAllHelp&) {
    return app.exit(CLI::CallForAllHelp());
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return Fail(std::string(e.what()) + " (see 'myrel help')", 2);
  } catch (const UsageError& e) {
    return Fail(e.what(), 2);
  } catch (const std::exception& e) {
    return Fail(e.what(), 1);
  }
}

}  // namespace Myrel::Cli

int main(int argc, char** argv) { return Myrel::Cli::Run(argc, argv); }
