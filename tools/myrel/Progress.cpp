/*
 * Counts steps and redraws a single terminal line from the count, with m_Showing recording whether
 * there is a line to take away.
 */
#include "tools/myrel/Progress.h"

#include <utility>

#include "tools/myrel/Output.h"

namespace Myrel::Cli {

namespace {

constexpr const char* kClearToEndOfLine = "\x1b[K";

}  // namespace

Progress::Progress(std::string label, uint64_t total)
    : Progress(std::move(label), total, stderr, ShowProgress(), kInterval) {}

Progress::Progress(std::string label, uint64_t total, std::FILE* out, bool terminal, std::chrono::nanoseconds interval)
    : m_Label(std::move(label)),
      m_Total(total),
      m_Out(out),
      m_Terminal(terminal),
      m_Interval(interval),
      m_LastDrawn(Clock::now()) {}

Progress::~Progress() { Clear(); }

void Progress::Step(uint64_t count) {
  // The count goes up before either early return, so the next line drawn includes the steps that
  // drew nothing.
  m_Done += count;
  if (!m_Terminal) return;
  const Clock::time_point now = Clock::now();
  if (now - m_LastDrawn < m_Interval) return;
  m_LastDrawn = now;
  Draw();
}

void Progress::Draw() {
  std::fflush(stdout);  // what the verb printed goes before the line, never into it
  // The clearing code after the text removes what is left of a longer earlier line.
  std::fprintf(m_Out, "\r%s %llu of %llu%s", m_Label.c_str(), static_cast<unsigned long long>(m_Done),
               static_cast<unsigned long long>(m_Total), kClearToEndOfLine);
  std::fflush(m_Out);
  m_Showing = true;
}

void Progress::Clear() {
  // Makes repeated calls harmless and keeps a run that drew nothing from writing control codes.
  if (!m_Showing) return;
  std::fprintf(m_Out, "\r%s", kClearToEndOfLine);
  std::fflush(m_Out);
  m_Showing = false;
}

}  // namespace Myrel::Cli
