#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace Myrel::Cli {

// Our one-line messages for errors that libraries word for their own developers.

// The JSON library's message without its "[json.exception.type_error.302] " tag:
// "type must be string, but is number".
std::string JsonErrorText(const std::exception& error);

// "cannot create directories out/x: Not a directory" for the file system's
// "filesystem error: cannot create directories: Not a directory [out/x]".
std::string FileSystemErrorText(const std::filesystem::filesystem_error& error);

// `message` with every JSON library tag taken out, wherever a message built on one carries it.
std::string WithoutLibraryTags(std::string message);

}  // namespace Myrel::Cli
