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

// Verbs that a further file adds to a noun registered elsewhere, so that a noun with many verbs
// can be split over files. They are defined after the noun's own verbs.
struct Verbs {
  std::string noun;
  std::function<void(CLI::App& noun)> define;
};

struct RegisterVerbs {
  explicit RegisterVerbs(Verbs verbs);
};

}  // namespace Myrel::Cli
