/*
 * Writes results to stdout and remarks about them to stderr, so that a reader of the piped output
 * gets the document alone.
 */
#include "tools/myrel/Output.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <iostream>

#include "myrel/common/Error.h"

namespace Myrel::Cli {

void PrintJson(const Json& document) {
  std::cout << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

std::string HumanSize(uint64_t bytes) {
  static constexpr std::array<const char*, 5> kUnits = {"B", "KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  // The second condition stops at TiB, so still larger sizes only get a larger number. 1536 is
  // divided once and gives "1.5 KiB".
  while (value >= 1024 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

void ReportSkipped(size_t skipped, const std::string& item, const std::string& items, const std::string& output,
                   bool accepted) {
  if (skipped == 0) return;
  const std::string line =
      std::to_string(skipped) + " damaged " + (skipped == 1 ? item : items) + " left out of " + output;
  // The throw comes before the print, so a refused result is reported through the exception alone.
  if (!accepted) throw Error(line + " (give --skip-damaged to accept that)");
  std::fprintf(stderr, "myrel: %s\n", line.c_str());
}

bool ShowProgress() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace Myrel::Cli
