#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Myrel::Cli {

// A name found inside a file (a symbol, a bank or record name), fit to stand in a one-line
// message: every control character (below U+0020, U+007F and U+0080 to U+009F) becomes "\xNN"
// or "\u00NN", so that a damaged file can neither break the line nor drive the terminal. Every
// other character stays as it is.
std::string Printable(std::string_view name);

// How many characters UTF-8 text holds (every byte but a continuation byte starts one): how wide
// it stands in a column of a listing.
size_t CharacterCount(std::string_view utf8);

}  // namespace Myrel::Cli
