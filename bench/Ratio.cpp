#include "bench/Ratio.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace Myrel::Bench {

namespace {

// Keeps the real time per iteration of every run beside the console output; with
// --benchmark_repetitions a benchmark's time is the median of its repetitions.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Coloured only on a terminal, so that logs of `make bench` read plainly.
  RecordingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        m_Runs[run.run_name.str()].push_back(run.GetAdjustedRealTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> Times() const {
    std::map<std::string, double> times;
    for (auto [name, values] : m_Runs) {
      std::sort(values.begin(), values.end());
      const size_t middle = values.size() / 2;
      times[name] = values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }
    return times;
  }

 private:
  std::map<std::string, std::vector<double>> m_Runs;
};

}  // namespace

int RunAndCompare(int argc, char** argv, const std::vector<Comparison>& comparisons) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::map<std::string, double> times = reporter.Times();
  int status = 0;
  for (const Comparison& c : comparisons) {
    const auto ours = times.find(c.ours);
    const auto base = times.find(c.baseline);
    if (ours == times.end() || base == times.end()) {
      std::printf("ratio %s / %s: not measured\n", c.ours.c_str(), c.baseline.c_str());
      status = 1;
      continue;
    }
    const double ratio = ours->second / base->second;
    std::printf("ratio %s / %s: %.3f (target %.2f)%s\n", c.ours.c_str(), c.baseline.c_str(), ratio, c.target,
                ratio <= c.target ? "" : "  ABOVE TARGET");
  }
  benchmark::Shutdown();
  return status;
}

}  // namespace Myrel::Bench
