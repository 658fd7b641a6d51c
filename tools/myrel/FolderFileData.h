#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "myrel/archives/EntryDataSource.h"

namespace Myrel::Cli {

// An entry's data file in a folder being packed, named by its manifest: checked and measured as
// the manifest is read (with the errors of reading it, see Manifest::ReadFileInFolder), read
// again only when the archive is written, so that packing holds one piece of it at a time.
class FolderFileData : public Archives::EntryDataSource {
 public:
  FolderFileData(std::filesystem::path folder, const std::string& name, const std::string& label);

  uint64_t Size() const override { return m_Size; }
  // Error when the file changed size since it was measured.
  void Stream(const std::function<void(std::span<const uint8_t>)>& sink) const override;

 private:
  std::filesystem::path m_Folder;
  std::string m_Name;
  uint64_t m_Size;
};

}  // namespace Myrel::Cli
