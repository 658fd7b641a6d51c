#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Myrel::Cli {

// How much of a name found inside a file the names of written files keep: symbol and bank names
// 80 bytes, record names 48 (what `gamebin extract` has always written, so that folders extracted
// again keep their file names).
inline constexpr size_t kSymbolNameLengthInFileNames = 80;
inline constexpr size_t kRecordNameLengthInFileNames = 48;

// A file name made of `prefix` (our own text, such as an index) and, after `separator`, at most
// `maxNameLength` bytes of `name` with every byte that is not an ASCII letter, digit, '_', '-' or
// '.' replaced by '_'; only `prefix` when `name` is empty. The name part holds no separator and
// no control or non-ASCII byte, and never stands alone, so nothing inside an archive or database
// can steer a write out of the folder the user chose.
std::string SafeFileName(std::string_view prefix, std::string_view name, size_t maxNameLength, char separator = '-');

}  // namespace Myrel::Cli
