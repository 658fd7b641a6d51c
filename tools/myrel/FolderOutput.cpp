#include "tools/myrel/FolderOutput.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "myrel/common/Files.h"
#include "tools/myrel/Inputs.h"

namespace Myrel::Cli {

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& folder) {
  std::error_code error;
  return fs::exists(fs::symlink_status(folder, error));
}

// The folder's absolute name with its links resolved, so that the temporary folder sits beside
// the one that is replaced, whatever "." or a trailing separator the user gave.
fs::path Named(const fs::path& folder) {
  fs::path named = fs::weakly_canonical(fs::absolute(folder));
  while (!named.has_filename() && named.has_relative_path()) named = named.parent_path();
  return named;
}

}  // namespace

FolderOutput::FolderOutput(const fs::path& destination, const Inputs& inputs)
    : m_Inputs(inputs), m_Destination(destination), m_Building(destination) {
  if (Exists(destination)) {
    fs::create_directories(destination);  // a file there raises the file system's error
    return;
  }
  m_Destination = Named(destination);
  std::error_code error;
  fs::create_directories(m_Destination.parent_path(), error);
  // Named as the user gave it: the resolved name says less about which part is in the way.
  if (error) throw fs::filesystem_error("cannot create directories", destination, error);
  m_Building = CreateTemporaryFolderBeside(m_Destination);
  m_Temporary = true;
}

FolderOutput::~FolderOutput() {
  if (!m_Temporary || m_Committed) return;
  std::error_code ignored;
  fs::remove_all(m_Building, ignored);
}

fs::path FolderOutput::File(const fs::path& relative) const {
  fs::path path = m_Building / relative;
  if (!m_Temporary) m_Inputs.CheckOutput(path);
  return path;
}

void FolderOutput::Write(const fs::path& relative, std::span<const uint8_t> bytes) {
  File(relative);  // the check against the inputs
  if (!m_Files) m_Files.emplace(m_Building);
  m_Files->Write(relative, bytes);
}

void FolderOutput::Commit() {
  if (m_Files) m_Files->Commit();
  if (!m_Temporary || m_Committed) return;
  if (::rename(m_Building.c_str(), m_Destination.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(),
                            "cannot put the folder in place of " + m_Destination.string());
  }
  m_Committed = true;
  SyncFolder(m_Destination.parent_path());
}

}  // namespace Myrel::Cli
