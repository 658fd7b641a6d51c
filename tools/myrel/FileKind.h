#pragma once

#include <filesystem>
#include <string_view>

namespace Myrel::Cli {

// The kinds of file the nouns open, as far as their first bytes tell them apart.
//
// BIG and BBB archives begin with their magic ("BIGB", "BBBB"). Names tables and databases carry
// no magic: the bytes before their counts are not interpreted. They are told by how their counts
// and offsets must agree with the length of the file: a names table records the offset the next
// name would get (the file's length less 16) and ends with the zero byte of its last name; a
// database's block table ends with a record of its record count and the length of its compressed
// area, which is all that follows. A file that matches none of these (a damaged one, or one
// written by a tool that fills the table's next offset otherwise) is Unknown: the reader of the
// kind the user asked for then says what is wrong with it.
enum class FileKind { BIG, BBB, NamesTable, GameDatabase, Unknown };

// What the file at `path` is; Unknown as well when it cannot be read.
FileKind SniffFileKind(const std::filesystem::path& path);

// "a BIG archive (magic BIGB)", "a names table", ...
std::string_view DescribeFileKind(FileKind kind);

// Raises Error when the file at `path` is, by its bytes, of another known kind than `expected`:
// "PATH is a BIG archive (magic BIGB); use 'myrel big'", or, from `gamebin` (the noun running),
// which takes several kinds of file by options of their own, "PATH is a names table, not a game
// definition database".
// Files of the expected kind, of no known kind or that cannot be read pass.
void RequireFileKind(const std::filesystem::path& path, FileKind expected, std::string_view noun);

}  // namespace Myrel::Cli
