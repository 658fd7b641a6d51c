#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Myrel::Cli {

// How far apart two words are: the fewest insertions, deletions, substitutions and swaps of two
// neighbouring characters that turn one into the other, the case of ASCII letters ignored.
size_t EditDistance(std::string_view a, std::string_view b);

// Up to `most` of `candidates` close enough to `word` to be what was meant (a third of its
// characters wrong at most, and at least one right), closest first, ties in the candidates'
// order; none when nothing is that close.
std::vector<std::string> ClosestNames(std::string_view word, const std::vector<std::string>& candidates,
                                      size_t most = 3);

// "A", "A or B", "A, B or C", each name between `quote` characters when one is given.
std::string AlternativesText(const std::vector<std::string>& names, std::string_view quote = "");

}  // namespace Myrel::Cli
