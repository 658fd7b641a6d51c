#pragma once

// What the archive fuzz targets share: the input is written to a file (archives are read from
// files), opened, every entry's data read, and the archive recompiled; the recompiled file must
// open again and recompile to the very same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "myrel/archives/AssetArchive.h"
#include "myrel/common/Error.h"

namespace Myrel::Fuzz {

inline const std::filesystem::path& ScratchFolder() {
  // Never destroyed, so that the exit handler that removes the folder can still name it.
  static const std::filesystem::path* folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "myrel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return new std::filesystem::path(pattern);
  }();
  static const bool cleanup = (std::atexit([] {
                                 std::error_code ignored;
                                 std::filesystem::remove_all(*folder, ignored);
                               }),
                               true);
  (void)cleanup;
  return *folder;
}

inline void WriteInput(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Recompiling writes zero fill up to each bank's block size; keep the outputs small.
template <typename Archive>
bool SmallEnoughToRecompile(const Archive& archive) {
  uint64_t bytes = 0;
  for (int32_t b = 0; b < archive.Count(); ++b) {
    const uint64_t block = archive[b].BlockSize();
    if (block > (1u << 16)) return false;
    bytes += block * (1 + static_cast<uint64_t>(archive[b].EntryCount()));
  }
  return bytes <= (8u << 20);
}

template <typename Archive>
void ReadEveryEntry(Archive& archive) {
  for (int32_t b = 0; b < archive.Count(); ++b) {
    for (int32_t e = 0; e < archive[b].EntryCount(); ++e) {
      try {
        archive[b].Entries(e).Data();
      } catch (const Myrel::FormatError&) {
      }
    }
  }
}

// Recompiles the archive at `input` into `output`, every entry built and its data read first
// when `buildFirst`; gives the error's message, or nothing when the recompile worked. A recompile
// that would write too much is skipped and reported as "too large".
template <typename Archive>
std::string RecompileFrom(const std::filesystem::path& input, const std::filesystem::path& output, bool buildFirst) {
  try {
    Archive archive(input.string(), Archives::OpenMode::ReadOnly);
    if (buildFirst) ReadEveryEntry(archive);
    if (!SmallEnoughToRecompile(archive)) return "too large";
    archive.Recompile(output.string());
    return {};
  } catch (const Myrel::Error& e) {
    return e.what();
  } catch (const std::out_of_range&) {
    return "no banks";
  }
}

template <typename Archive>
int FuzzArchive(const uint8_t* data, size_t size) {
  const auto input = ScratchFolder() / "input";
  const auto untouched = ScratchFolder() / "untouched";
  const auto first = ScratchFolder() / "first";
  const auto second = ScratchFolder() / "second";
  WriteInput(input, data, size);
  // Entries nobody asked for are written from their stored records: that must give the same
  // bytes, or the same error, as building every entry first.
  std::filesystem::remove(untouched);
  const std::string lazily = RecompileFrom<Archive>(input, untouched, false);
  const std::string built = RecompileFrom<Archive>(input, first, true);
  if (lazily.empty() != built.empty()) std::abort();
  if (!built.empty()) return 0;
  if (ReadAll(untouched) != ReadAll(first)) std::abort();
  // What we wrote must read back and rewrite to itself, byte for byte.
  {
    Archive again(first.string(), Archives::OpenMode::ReadOnly);
    ReadEveryEntry(again);
    again.Recompile(second.string());
  }
  if (ReadAll(first) != ReadAll(second)) std::abort();
  return 0;
}

}  // namespace Myrel::Fuzz
