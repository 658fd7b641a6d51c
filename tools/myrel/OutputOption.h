#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "tools/myrel/Output.h"

namespace Myrel::Cli {

// Adds -o/--output, which fills `output`, to a verb that writes a file or a folder.
//
// `positional` names the positional argument that verbs which took their output that way before
// -o (OUT, DIR) still accept; giving both forms is a usage error. `required`: one of the forms
// must be given (CLI11's "--output is required" when there is no positional form).
void DefineOutput(CLI::App& verb, std::string& output, const std::string& description,
                  const std::string& positional = "", bool required = true);

// The document a verb that writes prints with --json, {"output": PATH, "changed": []}: what it
// wrote and where, to which the verb adds what it changed (in "changed") and its counts.
Json WriteReport(const std::string& output);

}  // namespace Myrel::Cli
