// The desktop editor on the sample installation at scale 4096: the time from asking the window
// to open the folder to the first paint of the tree (the window answers from then on, while the
// tree fills), and to the full tree, beside what `myrel big info` does with the same archives
// (open each, format a line per entry). The window runs headless (offscreen).
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/Ratio.h"
#include "bench/SampleInstallation.h"
#include "myrel/archives/AssetBank.h"
#include "myrel/archives/BIGArchive.h"
#include "tools/studio/StudioWindow.h"

namespace {

namespace fs = std::filesystem;
using Myrel::Studio::StudioWindow;

constexpr uint32_t kDefaultScale = 4096;
uint32_t g_Scale = kDefaultScale;
// The slowest first paint seen, against the goal of one second.
double g_SlowestFirstPaint = 0;

// Notes the first paint of the tree once it has rows.
class FirstPaint : public QObject {
 public:
  FirstPaint(QTreeWidget& tree, QElapsedTimer& clock) : m_Tree(tree), m_Clock(clock) {
    tree.viewport()->installEventFilter(this);
  }
  qint64 At() const { return m_At; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (m_At < 0 && event->type() == QEvent::Paint && m_Tree.topLevelItemCount() > 0) m_At = m_Clock.nsecsElapsed();
    return false;
  }

 private:
  QTreeWidget& m_Tree;
  QElapsedTimer& m_Clock;
  qint64 m_At = -1;
};

struct Opening {
  double firstPaint = 0, fullTree = 0;  // seconds
  size_t rows = 0;
};

Opening OpenOnce(const fs::path& dir) {
  StudioWindow window;
  window.resize(1000, 700);
  window.show();
  QApplication::processEvents();
  QElapsedTimer clock;
  FirstPaint paint(window.Tree(), clock);
  clock.start();
  window.Open(dir);
  while (window.Session() == nullptr || window.Busy()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  Opening opening;
  opening.fullTree = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  opening.firstPaint = static_cast<double>(paint.At()) / 1e9;
  opening.rows = window.Tree().Added();
  return opening;
}

void StudioFirstPaint(benchmark::State& state) {
  const fs::path& dir = Myrel::Bench::SampleInstallation(g_Scale);
  for (auto _ : state) {
    const Opening opening = OpenOnce(dir);
    if (opening.firstPaint < 0) state.SkipWithError("the tree was never painted");
    state.SetIterationTime(opening.firstPaint);
    g_SlowestFirstPaint = std::max(g_SlowestFirstPaint, opening.firstPaint);
    state.counters["rows"] = static_cast<double>(opening.rows);
  }
}

void StudioFullTree(benchmark::State& state) {
  const fs::path& dir = Myrel::Bench::SampleInstallation(g_Scale);
  for (auto _ : state) {
    const Opening opening = OpenOnce(dir);
    state.SetIterationTime(opening.fullTree);
    state.counters["rows"] = static_cast<double>(opening.rows);
  }
}

// What `myrel big info` does for each archive of the folder, its lines formatted but not printed.
void BigInfo(benchmark::State& state) {
  const fs::path& dir = Myrel::Bench::SampleInstallation(g_Scale);
  for (auto _ : state) {
    size_t bytes = 0;
    for (const auto& item : fs::directory_iterator(dir)) {
      if (item.path().extension() != ".big") continue;
      Myrel::Archives::BIGArchive archive(item.path().string(), Myrel::Archives::OpenMode::ReadOnly);
      char line[512];
      for (int32_t b = 0; b < archive.Count(); ++b) {
        const auto& bank = archive[b];
        for (int32_t e = 0; e < bank.EntryCount(); ++e) {
          const auto& entry = bank.Entries(e);
          bytes += static_cast<size_t>(std::snprintf(line, sizeof line, "  %6d %10u %6u %10u %10u  %s\n", e, entry.ID(),
                                                     entry.Type(), entry.Length(), entry.StartOffset(),
                                                     entry.DevSymbolName().c_str()));
        }
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
}

BENCHMARK(StudioFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StudioFullTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BigInfo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  g_Scale = Myrel::Bench::TakeScale(argc, argv, kDefaultScale);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  const int status = Myrel::Bench::RunAndCompare(
      argc, argv,
      {{"StudioFirstPaint/iterations:3", "BigInfo", 2.0}, {"StudioFullTree/iterations:3", "BigInfo", 10.0}});
  std::printf("slowest first paint: %.1f ms (goal: under 1000 ms)\n", g_SlowestFirstPaint * 1e3);
  return status;
}
