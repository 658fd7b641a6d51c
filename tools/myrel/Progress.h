#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Myrel::Cli {

// One line on stderr that shows how far a long verb has come, and only when stderr is a terminal:
//
//   Progress progress("extracting entry", count);
//   for (...) { ...; progress.Step(); }   // "extracting entry 1001 of 13312"
//
// The line is rewritten in place ("\r", the text, then clear to the end of the line) at most ten
// times a second, the first time a tenth of a second after the start, so that a quick run shows
// nothing. The destructor clears it, leaving neither text nor a newline behind. Whatever else a
// verb writes to the terminal while the line may be showing (a message on stderr, output on
// stdout) must come after Clear(), which takes the line away until a later Step draws it again.
class Progress {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};

  Progress(std::string label, uint64_t total);
  // The same on `out`, drawn only when `terminal`, at most once per `interval` (tests).
  Progress(std::string label, uint64_t total, std::FILE* out, bool terminal, std::chrono::nanoseconds interval);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Counts `count` more items done, and draws the line when it is due.
  void Step(uint64_t count = 1);
  // Clears the line when it is showing.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;

  void Draw();

  std::string m_Label;
  uint64_t m_Total;
  uint64_t m_Done = 0;
  std::FILE* m_Out;
  bool m_Terminal;
  std::chrono::nanoseconds m_Interval;
  Clock::time_point m_LastDrawn;
  bool m_Showing = false;
};

}  // namespace Myrel::Cli
