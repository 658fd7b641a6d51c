#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace Myrel::Cli {

// JSON documents keep their keys in the order they were added.
using Json = nlohmann::ordered_json;

// Prints one JSON document on stdout; text that is not UTF-8 is replaced, never fatal.
void PrintJson(const Json& document);

// "1.5 MiB", "312 B": sizes for people.
std::string HumanSize(uint64_t bytes);

// True when stderr is a terminal, the only time progress is shown (see Progress).
bool ShowProgress();

// Said once a verb's output is written without the damaged items it had to leave out ("2 damaged
// entries left out of english.json"): an Error unless the user accepted that with --skip-damaged,
// so that a script never takes a partial result for the whole; one line on stderr otherwise.
// `items` is the plural of what was left out ("entries", "textures").
void ReportSkipped(size_t skipped, const std::string& item, const std::string& items, const std::string& output,
                   bool accepted);

// A usage error (exit status 2) found after parsing, such as a combination of options.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace Myrel::Cli
