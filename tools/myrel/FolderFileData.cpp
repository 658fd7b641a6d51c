/*
 * Checks the name and takes the size on construction; streaming hands that size back to the reader
 * for comparison.
 */
#include "tools/myrel/FolderFileData.h"

#include <utility>

#include "myrel/common/Files.h"
#include "tools/myrel/Manifest.h"

namespace Myrel::Cli {

FolderFileData::FolderFileData(std::filesystem::path folder, const std::string& name, const std::string& label)
    : m_Folder(std::move(folder)), m_Name(name) {
  // Called only for its check; the path it returns is not used.
  Manifest::FileInFolder(m_Folder, m_Name, label);
  m_Size = RegularFileInFolderSize(m_Folder, m_Name);
}

void FolderFileData::Stream(const std::function<void(std::span<const uint8_t>)>& sink) const {
  StreamRegularFileInFolder(m_Folder, m_Name, m_Size, sink);
}

}  // namespace Myrel::Cli
