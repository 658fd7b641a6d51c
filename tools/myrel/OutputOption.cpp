/*
 * Binds the option and its positional form to one string and checks their use after parsing.
 */
#include "tools/myrel/OutputOption.h"

namespace Myrel::Cli {

void DefineOutput(CLI::App& verb, std::string& output, const std::string& description, const std::string& positional,
                  bool required) {
  CLI::Option* option = verb.add_option("-o,--output", output, description);
  if (positional.empty()) {
    if (required) option->required();
    return;
  }
  CLI::Option* alias = verb.add_option(positional, output, description + " (the same as -o)");
  // Either form may satisfy `required`, so neither option is marked as such and the counts are
  // compared here. The strings are captured by value because the callback outlives this call.
  verb.parse_complete_callback([option, alias, positional, required] {
    if (option->count() > 0 && alias->count() > 0) {
      throw UsageError("give the output once: with -o or as " + positional + ", not both");
    }
    if (required && option->count() == 0 && alias->count() == 0) {
      throw UsageError("--output is required (or give it as " + positional + ")");
    }
  });
}

Json WriteReport(const std::string& output) { return Json{{"output", output}, {"changed", Json::array()}}; }

}  // namespace Myrel::Cli
