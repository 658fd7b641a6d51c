#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace Myrel::internal {

// What the writers of myrel/common share: temporary files beside their destination (named
// ".NAME.myrel-PID-XXXXXX.tmp", see Files.h), their permissions, and flushing folders.

[[noreturn]] void ThrowSystemError(int error, const std::string& what, const std::filesystem::path& path);

// The folder `path` lies in ("." for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& path);

// Flushes a folder's entries (a rename into it) to disk; a folder that cannot be opened is let be.
void SyncDirectory(const std::filesystem::path& directory);

// A new empty temporary file beside `destination`, open for writing, with the permissions the
// destination will have (those of the file there, else those of any new file); its path goes to
// `path`.
int CreateTemporaryFile(const std::filesystem::path& destination, std::filesystem::path& path);

// A new empty temporary folder beside `destination`.
std::filesystem::path CreateTemporaryFolder(const std::filesystem::path& destination);

// Writes all of `bytes` at the file position; errors name `path`.
void WriteFully(int fd, std::span<const uint8_t> bytes, const std::filesystem::path& path);

}  // namespace Myrel::internal
