#pragma once

#include <cstdint>
#include <filesystem>

namespace Myrel::Bench {

// Takes `--scale=N` or `--scale N` out of the arguments (before Google Benchmark sees them) and
// returns N, or `fallback` when it is not given. Exits with a message when N is not a number of
// 1 or more.
uint32_t TakeScale(int& argc, char** argv, uint32_t fallback);

// The sample installation at `scale`, written once per program into a fresh folder (in memory
// under /dev/shm where there is one) that is removed at exit. The time it took is printed on
// stderr.
const std::filesystem::path& SampleInstallation(uint32_t scale);

}  // namespace Myrel::Bench
