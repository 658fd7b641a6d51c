#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace Myrel::Bench {

// Which time of a benchmark a comparison divides: the wall-clock time, or the CPU time, which is
// that of every thread of the process for benchmarks registered with MeasureProcessCPUTime()
// (the main thread's alone otherwise).
enum class Measure { RealTime, CpuTime };

// A pair of benchmarks to compare: ours, and the baseline doing the same physical work. Each is
// named as registered ("OpenArchive/text") or as reported ("OpenArchive/text/real_time").
struct Comparison {
  std::string ours;
  std::string baseline;
  double target;  // the ratio ours / baseline we aim to stay under
  Measure measure = Measure::RealTime;
};

// Runs every registered benchmark (honouring the usual --benchmark_* flags), then prints one
// line per comparison:
//   ratio <ours> / <baseline>: 1.040 (target 1.25, real time; median of 3) ours 10.4 ms, baseline 10.0 ms,
//   cpu ratio 1.02
// from the medians of the repetitions where there are several (also when only their aggregates
// are reported), from the one run otherwise. The goal of each of ours also stands beside its
// figure in the table of times. Returns non-zero only when a benchmark of a comparison did not
// run.
int RunAndCompare(int argc, char** argv, const std::vector<Comparison>& comparisons);

}  // namespace Myrel::Bench
