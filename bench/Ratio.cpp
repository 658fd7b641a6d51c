#include "bench/Ratio.h"

#include <cstdio>
#include <map>

namespace Myrel::Bench {

namespace {

// Keeps the real time per iteration of every run beside the console output.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        m_Times[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& Times() const { return m_Times; }

 private:
  std::map<std::string, double> m_Times;
};

}  // namespace

int RunAndCompare(int argc, char** argv, const std::vector<Comparison>& comparisons) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  int status = 0;
  for (const Comparison& c : comparisons) {
    const auto ours = reporter.Times().find(c.ours);
    const auto base = reporter.Times().find(c.baseline);
    if (ours == reporter.Times().end() || base == reporter.Times().end()) {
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
