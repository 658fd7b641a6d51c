#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace Myrel::Bench {

// A pair of benchmarks to compare: ours, and the baseline doing the same physical work.
struct Comparison {
  std::string ours;
  std::string baseline;
  double target;  // the ratio ours / baseline we aim to stay under
};

// Runs every registered benchmark (honouring the usual --benchmark_* flags), then prints one
// line per comparison: "ratio <ours> / <baseline>: 1.04 (target 1.25)". Returns non-zero only
// when a benchmark of a comparison did not run.
int RunAndCompare(int argc, char** argv, const std::vector<Comparison>& comparisons);

}  // namespace Myrel::Bench
