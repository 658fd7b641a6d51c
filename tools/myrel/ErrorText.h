#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace Myrel::Cli {

// Our one-line messages for errors that libraries word for their own developers.

// The JSON library's message without its "[json.exception.type_error.302] " tag:
// "type must be string, but is number"; a parse error says where: "not valid JSON at line 1,
// column 2".
std::string JsonErrorText(const std::exception& error);

// The command-line parser's message in our words: "--id: 'abc' is not a number" (or "is out of
// range") for "Could not convert: --id = abc", "unexpected arguments: --bank 1" for "The following
// arguments were not expected: 1 --bank", "--scale: '0' is not a number from 1 to 8192" for
// "--scale: Value 0 not in range 1 to 8192"; any other message as it is.
std::string UsageErrorText(const std::string& message);

// "cannot create directories out/x: Not a directory" for the file system's
// "filesystem error: cannot create directories: Not a directory [out/x]".
std::string FileSystemErrorText(const std::filesystem::filesystem_error& error);

// `message` with every JSON library tag taken out (and a parse error said as JsonErrorText says
// it), wherever a message built on one carries it.
std::string WithoutLibraryTags(std::string message);

}  // namespace Myrel::Cli
