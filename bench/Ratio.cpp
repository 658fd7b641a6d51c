/*
 * Runs the registered Google Benchmark benchmarks and prints how the time of one compares with
 * that of another. RunAndCompare hands the library a RecordingReporter, which files the times of
 * single runs and of median aggregates under the names they answer to, adds the goals to the
 * labels and passes the runs on to the console. Once the library is done, RunAndCompare looks up
 * both sides of each comparison and prints a ratio line. The lookups must follow the run, as the
 * reporter's maps are filled only while results are reported.
 */
#include "bench/Ratio.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace Myrel::Bench {

namespace {

using Run = benchmark::BenchmarkReporter::Run;

// A benchmark's time per iteration in seconds, and how many runs it was taken from.
struct Figure {
  double real = 0;
  double cpu = 0;
  size_t runs = 0;
};

// Adjusted times are per iteration and already scaled to the benchmark's display unit, so dividing
// undoes the scale: 10.4 in milliseconds over a multiplier of 1000 gives 0.0104 s. Pairs shown in
// different units can then be divided.
double Seconds(double adjusted, benchmark::TimeUnit unit) { return adjusted / benchmark::GetTimeUnitMultiplier(unit); }

// Sorts its own copy. The list must not be empty, which holds for the lists FigureOf builds. {3,
// 1, 2} gives 2 and {1, 2, 3, 4} gives 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The names a run answers to: as reported, and without its time type ("/real_time",
// "/process_time/real_time"), as it was registered.
std::vector<std::string> NamesOf(const Run& run) {
  benchmark::BenchmarkName registered = run.run_name;
  registered.time_type.clear();
  // A name listed twice would make ReportRuns file the same run twice and double its count.
  if (registered.str() == run.run_name.str()) return {run.run_name.str()};
  return {run.run_name.str(), registered.str()};
}

bool Names(const Run& run, const std::string& name) {
  const auto names = NamesOf(run);
  return std::find(names.begin(), names.end(), name) != names.end();
}

const char* MeasureName(Measure measure) { return measure == Measure::RealTime ? "real time" : "cpu time"; }

std::string TargetText(double target) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", target);
  return text;
}

// Keeps the times of every run beside the console output, and writes the goal of each of ours
// as its label. With --benchmark_repetitions a benchmark's figure is the median of its
// repetitions: the library's median aggregate, or the median of the runs when the aggregates are
// not reported to us.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Coloured only on a terminal, so that logs of `make bench` read plainly.
  explicit RecordingReporter(const std::vector<Comparison>& comparisons)
      : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), m_Comparisons(comparisons) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // The runs arrive const, so the goals are added to a copy, and that copy is what the console
    // prints.
    std::vector<Run> labelled = runs;
    for (Run& run : labelled) {
      // A failed run leaves no figure, so a benchmark with no other run ends up as "not measured".
      if (run.error_occurred) continue;
      const Figure figure{Seconds(run.GetAdjustedRealTime(), run.time_unit),
                          Seconds(run.GetAdjustedCPUTime(), run.time_unit), 1};
      for (const std::string& name : NamesOf(run)) {
        if (run.run_type == Run::RT_Iteration) {
          m_Runs[name].push_back(figure);
        } else if (run.aggregate_name == "median") {
          m_Medians[name] = {figure.real, figure.cpu, static_cast<size_t>(run.repetitions)};
        }
      }
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") AddGoal(run);
    }
    ConsoleReporter::ReportRuns(labelled);
  }

  // A median aggregate wins over the single runs. Without one, the real and CPU medians are taken
  // separately and may come from different runs.
  std::optional<Figure> FigureOf(const std::string& name) const {
    if (const auto median = m_Medians.find(name); median != m_Medians.end()) return median->second;
    const auto runs = m_Runs.find(name);
    if (runs == m_Runs.end()) return std::nullopt;
    std::vector<double> real, cpu;
    for (const Figure& figure : runs->second) {
      real.push_back(figure.real);
      cpu.push_back(figure.cpu);
    }
    return Figure{Median(real), Median(cpu), runs->second.size()};
  }

 private:
  // A benchmark that is ours in several comparisons gets all its goals, joined by "; ", after any
  // label it set itself. One goal reads "goal <= 1.25 x CopyFile/text (real time)".
  void AddGoal(Run& run) const {
    for (const Comparison& c : m_Comparisons) {
      if (!Names(run, c.ours)) continue;
      if (!run.report_label.empty()) run.report_label += "; ";
      run.report_label += "goal <= " + TargetText(c.target) + " x " + c.baseline + " (" + MeasureName(c.measure) + ")";
    }
  }

  // Only a reference, so the comparisons must outlive the reporter.
  const std::vector<Comparison>& m_Comparisons;
  std::map<std::string, std::vector<Figure>> m_Runs;
  std::map<std::string, Figure> m_Medians;
};

// Picks the largest unit that keeps the number at 1 or more, down to nanoseconds: 0.0104 becomes
// "10.4 ms".
std::string Time(double seconds) {
  char text[32];
  if (seconds >= 1) {
    std::snprintf(text, sizeof text, "%.3g s", seconds);
  } else if (seconds >= 1e-3) {
    std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
  } else if (seconds >= 1e-6) {
    std::snprintf(text, sizeof text, "%.3g us", seconds * 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.3g ns", seconds * 1e9);
  }
  return text;
}

std::string RunsText(size_t runs) { return runs == 1 ? "1 run" : "median of " + std::to_string(runs); }

// The chosen measure decides the ratio held against the target, and the other one is printed for
// information. The smaller run count of the two sides is shown. A ratio equal to the target
// passes, and one above it adds a remark without changing the exit status.
void PrintComparison(const Comparison& c, const Figure& ours, const Figure& base) {
  const bool real = c.measure == Measure::RealTime;
  const double ratio = real ? ours.real / base.real : ours.cpu / base.cpu;
  const double other = real ? ours.cpu / base.cpu : ours.real / base.real;
  std::printf("ratio %s / %s: %.3f (target %s, %s; %s) ours %s, baseline %s, %s ratio %.3f%s\n", c.ours.c_str(),
              c.baseline.c_str(), ratio, TargetText(c.target).c_str(), MeasureName(c.measure),
              RunsText(std::min(ours.runs, base.runs)).c_str(), Time(real ? ours.real : ours.cpu).c_str(),
              Time(real ? base.real : base.cpu).c_str(), real ? "cpu" : "real", other,
              ratio <= c.target ? "" : "  ABOVE TARGET");
}

}  // namespace

int RunAndCompare(int argc, char** argv, const std::vector<Comparison>& comparisons) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter(comparisons);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  int status = 0;
  for (const Comparison& c : comparisons) {
    const auto ours = reporter.FigureOf(c.ours);
    const auto base = reporter.FigureOf(c.baseline);
    if (!ours || !base) {
      std::printf("ratio %s / %s: not measured (target %s, %s)\n", c.ours.c_str(), c.baseline.c_str(),
                  TargetText(c.target).c_str(), MeasureName(c.measure));
      // Filtering out either side of a pair with --benchmark_filter also ends here.
      status = 1;
      continue;
    }
    PrintComparison(c, *ours, *base);
  }
  benchmark::Shutdown();
  return status;
}

}  // namespace Myrel::Bench
