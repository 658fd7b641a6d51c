#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace Myrel::Cli {

// A noun of `myrel <noun> <verb>`. Each noun's file registers itself with a static RegisterNoun,
// so adding a noun touches no other file of the host.
struct Noun {
  std::string name;
  std::string summary;
  int order;  // position in `myrel help`, by subsystem
  std::function<void(CLI::App& noun)> define;
};

const std::vector<Noun>& AllNouns();

struct RegisterNoun {
  explicit RegisterNoun(Noun noun);
};

}  // namespace Myrel::Cli
