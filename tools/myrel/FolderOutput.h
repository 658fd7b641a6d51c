#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "myrel/common/FolderWriter.h"

namespace Myrel::Cli {

class Inputs;

// A folder that a verb writes (extract, export-all, sample). A folder that does not exist yet is
// built under a temporary name beside it and takes its place only on Commit, so that a failure or
// a kill part-way leaves no half folder (a temporary one left by a kill is removed by the next
// write beside it). A folder that exists already, empty or not, is written into directly, as it
// always was (it is not replaced: whoever holds it, as a working folder or by its permissions,
// keeps it): files of the same names are replaced, each atomically, others stay; every file
// written there is first checked against the verb's inputs.
//
// Files go in through Write, as one batch (see FolderWriter): none is in place before Commit,
// which puts them all there with one flush to disk, then the folder itself.
class FolderOutput {
 public:
  FolderOutput(const std::filesystem::path& destination, const Inputs& inputs);
  ~FolderOutput();
  FolderOutput(const FolderOutput&) = delete;
  FolderOutput& operator=(const FolderOutput&) = delete;

  // The folder being written now: the temporary one, or the destination itself.
  const std::filesystem::path& Path() const { return m_Building; }
  // Where the file `relative` of the folder is to be written now, for writers of their own.
  std::filesystem::path File(const std::filesystem::path& relative) const;

  // Adds the file `relative` (a plain relative path; folders on the way are made) to the batch.
  void Write(const std::filesystem::path& relative, std::span<const uint8_t> bytes);

  // Puts the files written in place, then a folder built under a temporary name in place of the
  // destination.
  void Commit();

 private:
  const Inputs& m_Inputs;
  std::filesystem::path m_Destination;
  std::filesystem::path m_Building;
  bool m_Temporary = false;
  bool m_Committed = false;
  std::optional<FolderWriter> m_Files;  // made at the first Write
};

}  // namespace Myrel::Cli
