#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "myrel/common/ArchivesExport.h"

namespace Myrel {

// File helpers. Failures of the file system raise std::system_error with the path in the
// message; reads past the end of a file raise FormatError.

MYREL_ARCHIVES_API std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

// Writes `bytes` as the whole of `path`, atomically (see AtomicFileWriter.h).
MYREL_ARCHIVES_API void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// True when both paths name the same existing file (same device and inode), whatever their
// spelling; false when either does not exist.
MYREL_ARCHIVES_API bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Reads the file RELATIVE of FOLDER, which must be a regular file inside the folder: a link that
// leads outside it, a FIFO, a socket, a device or a folder raises Error "refusing to read
// FOLDER/RELATIVE: ..." before anything is read, and nothing can block the read (the file is
// opened without waiting and checked again once open). Links inside the folder are followed.
// A missing file raises std::system_error "cannot open FOLDER/RELATIVE".
MYREL_ARCHIVES_API std::vector<uint8_t> ReadRegularFileInFolder(const std::filesystem::path& folder,
                                                                const std::filesystem::path& relative);

// The size of that file, after the same checks and with the same errors; nothing is read.
MYREL_ARCHIVES_API uint64_t RegularFileInFolderSize(const std::filesystem::path& folder,
                                                    const std::filesystem::path& relative);

// Opens that file again, with the same checks, and passes its bytes in order to `sink`, in pieces
// of at most 1 MiB, so that large files are never held whole. Error "refusing to read
// FOLDER/RELATIVE: it changed size ..." before anything is passed unless it still holds `size`
// bytes (the size it had when it was listed).
MYREL_ARCHIVES_API void StreamRegularFileInFolder(const std::filesystem::path& folder,
                                                  const std::filesystem::path& relative, uint64_t size,
                                                  const std::function<void(std::span<const uint8_t>)>& sink);

// Reads `path` (through links), which must be a regular file: anything else raises Error
// "refusing to read PATH: ..." without blocking.
MYREL_ARCHIVES_API std::vector<uint8_t> ReadRegularFile(const std::filesystem::path& path);

// Temporary files and folders of our writers sit beside their destination and are named
// ".NAME.myrel-PID-XXXXXX.tmp", so that one a killed process left behind is known as ours: the first
// write of a process into a folder removes every such name whose process is gone (never one of a
// live process, nor any other file).

// Creates an empty file under a temporary name beside `destination` and returns its path.
MYREL_ARCHIVES_API std::filesystem::path CreateTemporaryFileBeside(const std::filesystem::path& destination);

// Creates an empty folder under a temporary name beside `destination` and returns its path.
MYREL_ARCHIVES_API std::filesystem::path CreateTemporaryFolderBeside(const std::filesystem::path& destination);

// Flushes a folder's entries (a rename into it) to disk; a folder that cannot be opened is let be,
// since what was renamed is in place already.
MYREL_ARCHIVES_API void SyncFolder(const std::filesystem::path& folder);

}  // namespace Myrel
