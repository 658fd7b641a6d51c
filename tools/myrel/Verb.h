#pragma once

#include <CLI/CLI.hpp>

#include <concepts>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Myrel::Cli {

// A verb just defined: the command to add its arguments to, and the options they fill.
//   auto [verb, o] = DefineVerb(noun, "info", "Show ...", "myrel names info names.bin", PrintInfo);
//   verb.add_option("FILE", o.file, "Names table file")->required();
template <class Options>
struct DefinedVerb {
  CLI::App& verb;
  Options& options;
};

// Gives `command` (a verb, or a noun that takes no verb) options of its own for its arguments to
// fill, the help footer "Example: EXAMPLE", and `run`, which is called with the options once the
// command line has been parsed. The options live as long as the command.
template <class Options, std::invocable<const Options&> Run>
Options& DefineRun(CLI::App& command, const std::string& example, Run run) {
  auto options = std::make_shared<Options>();
  command.footer("Example: " + example);
  command.callback([options, run = std::move(run)] { run(*options); });
  return *options;
}

template <class Options>
Options& DefineRun(CLI::App& command, const std::string& example, void (*run)(const Options&)) {
  return DefineRun<Options, void (*)(const Options&)>(command, example, run);
}

// Adds the verb `name` with its one-line `summary` to `noun` and defines it as DefineRun does.
// Options are deduced from a function `void Run(const Options&)`; for a lambda name them:
//   DefineVerb<PackOptions>(noun, "pack", ..., [format](const PackOptions& o) { Pack(format, o); });
template <class Options, std::invocable<const Options&> Run>
DefinedVerb<Options> DefineVerb(CLI::App& noun, const std::string& name, const std::string& summary,
                                const std::string& example, Run run) {
  CLI::App& verb = *noun.add_subcommand(name, summary);
  return {verb, DefineRun<Options>(verb, example, std::move(run))};
}

template <class Options>
DefinedVerb<Options> DefineVerb(CLI::App& noun, const std::string& name, const std::string& summary,
                                const std::string& example, void (*run)(const Options&)) {
  return DefineVerb<Options, void (*)(const Options&)>(noun, name, summary, example, run);
}

// Adds an option that may be given any number of times, one value each time, so that in
// `--bank A DIR` DIR stays a positional argument (CLI11 lets an option of many values take every
// argument that follows it).
inline CLI::Option* AddRepeatableOption(CLI::App& verb, const std::string& name, std::vector<std::string>& values,
                                        const std::string& description) {
  return verb.add_option(name, values, description)->take_all()->expected(1)->allow_extra_args(false);
}

}  // namespace Myrel::Cli
