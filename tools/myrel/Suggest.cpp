/*
 * Finds the names a mistyped word may have meant and words them for a message. ClosestNames
 * measures each candidate with EditDistance, keeps the near ones and sorts them by distance;
 * AlternativesText can then join such a list into one phrase. No state is kept between calls.
 */
#include "tools/myrel/Suggest.h"

#include <algorithm>
#include <numeric>

namespace Myrel::Cli {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

size_t EditDistance(std::string_view a, std::string_view b) {
  // Rows of the optimal string alignment table: two back, one back and the one being filled.
  std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  // Turning an empty prefix of `a` into j characters of `b` takes j insertions, so the first row
  // is 0, 1, 2 and on.
  std::iota(previous.begin(), previous.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      // For exprot and export, row 5 meets "ro" against "or" and takes 0 from two rows back plus
      // 1, not two substitutions.
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::vector<std::string> ClosestNames(std::string_view word, const std::vector<std::string>& candidates, size_t most) {
  const size_t allowed = std::max<size_t>(1, word.size() / 3);
  std::vector<std::pair<size_t, size_t>> close;  // distance, index
  for (size_t i = 0; i < candidates.size(); ++i) {
    const size_t distance = EditDistance(word, candidates[i]);
    // The second test drops words with nothing in common: x and a are 1 apart, within the 1
    // allowed, but 1 is not below their length.
    if (distance <= allowed && distance < std::max(word.size(), candidates[i].size())) close.emplace_back(distance, i);
  }
  std::stable_sort(close.begin(), close.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> names;
  for (const auto& [distance, index] : close) {
    if (names.size() == most) break;
    if (std::find(names.begin(), names.end(), candidates[index]) == names.end()) names.push_back(candidates[index]);
  }
  return names;
}

std::string AlternativesText(const std::vector<std::string>& names, std::string_view quote) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text.append(quote).append(names[i]).append(quote);
  }
  return text;
}

}  // namespace Myrel::Cli
