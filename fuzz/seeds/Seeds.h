#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Myrel::Fuzz {

using Seed = std::vector<uint8_t>;

// Registers the seeds of the fuzz target `target` (the name of its *_fuzz.cpp file).
struct RegisterSeeds {
  RegisterSeeds(std::string target, std::function<std::vector<Seed>()> make);
};

}  // namespace Myrel::Fuzz
