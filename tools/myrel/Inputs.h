#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Myrel::Cli {

// What a writing verb reads and what it writes, so that one check, made before anything is
// written, keeps every output off every input however the paths are spelled:
//   Inputs().File(o.file, kInputArchive).File(o.data, "the data file").Output(o.output).Check();
// An output that is an existing input file (same device and inode: the same path, another
// spelling, a symbolic or a hard link) or that lies inside an input folder (by canonical paths)
// raises Error "refusing to write OUT: it is ROLE" or "refusing to write OUT: it lies inside ROLE
// (DIR)"; two outputs that name one file raise UsageError "A and B must name two different files".
// A path left empty (an option not given) is no input or output.
class Inputs {
 public:
  // An input file; `role` says what it is to the verb ("the input archive").
  Inputs& File(const std::string& path, std::string role);
  // An input folder, which no output may lie inside ("the folder being packed").
  Inputs& Folder(const std::string& path, std::string role);
  // An output file; `option` names it when two outputs could clash ("-o", "--names-out").
  Inputs& Output(const std::string& path, std::string option = "");
  // An output folder (it may exist; it must be no input and lie inside no input folder).
  Inputs& OutputFolder(const std::string& path);

  // Refuses the outputs as above. Verbs call it before they write anything.
  const Inputs& Check() const;
  // Refuses one more output that the verb found only while writing (a file written into an
  // existing folder).
  void CheckOutput(const std::filesystem::path& output) const;

 private:
  struct Item {
    std::filesystem::path path;
    std::string role;  // inputs: what it is; outputs: the option that names it
    bool folder = false;
  };

  void RefuseOverInput(const std::filesystem::path& output, const Item& input) const;

  std::vector<Item> m_Inputs;
  std::vector<Item> m_Outputs;
};

// The roles the verbs share.
inline constexpr const char* kInputArchive = "the input archive";
inline constexpr const char* kInputNames = "the input names table";
inline constexpr const char* kInputDatabase = "the input database";

}  // namespace Myrel::Cli
