// Writes every registered seed to DIR/<target>/seed-<n>.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "fuzz/seeds/Seeds.h"

namespace Myrel::Fuzz {

namespace {
// A function-local static is built on first use. The registering objects live in other source
// files, whose initialization order is not fixed, so a plain global could be used before it
// exists.
std::map<std::string, std::function<std::vector<Seed>()>>& Registry() {
  static std::map<std::string, std::function<std::vector<Seed>()>> registry;
  return registry;
}
}  // namespace

// Emplace keeps the first function registered under a name; a second one with the same name is
// dropped.
RegisterSeeds::RegisterSeeds(std::string target, std::function<std::vector<Seed>()> make) {
  Registry().emplace(std::move(target), std::move(make));
}

}  // namespace Myrel::Fuzz

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const auto& [target, make] : Myrel::Fuzz::Registry()) {
    const auto folder = root / target;
    std::filesystem::create_directories(folder);
    int n = 0;
    for (const auto& seed : make()) {
      // Numbering restarts at 0 for each target, so a seed's file name follows from its position
      // in the returned list.
      std::ofstream out(folder / ("seed-" + std::to_string(n++)), std::ios::binary);
      out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
  }
  return 0;
}
