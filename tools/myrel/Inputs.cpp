/*
 * Collects the paths a verb reads and writes, then compares them on demand. Check first compares
 * the outputs pairwise, then passes each to CheckOutput, which holds it against every input and
 * throws at the first clash. Input files are matched by device and inode, input folders by
 * canonical path, as an output inside a folder may not exist yet. Nothing is cached: each check
 * looks at the disk as it is at that moment.
 */
#include "tools/myrel/Inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "tools/myrel/Output.h"

namespace Myrel::Cli {

namespace fs = std::filesystem;

namespace {

// An inode number is unique only within its device, so both are needed to tell files apart.
struct Identity {
  dev_t device;
  ino_t inode;
  bool operator==(const Identity&) const = default;
};

// The file a path names now, through every link; none when nothing is there.
std::optional<Identity> IdentityOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

// The absolute path with every link of its existing part resolved, without a trailing separator.
fs::path Canonical(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(fs::absolute(path), error);
  // Resolving can fail, for instance on a loop of links; the path is then only tidied as text.
  if (error) canonical = fs::absolute(path).lexically_normal();
  while (!canonical.has_filename() && canonical.has_relative_path()) canonical = canonical.parent_path();
  return canonical;
}

// True when `path` is `folder` or lies below it (both canonical).
bool LiesInside(const fs::path& path, const fs::path& folder) {
  // Compares whole path components, not characters: /a/in/x lies inside /a/in, but /a/input does
  // not, since "input" differs from "in".
  const auto [inFolder, inPath] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return inFolder == folder.end();
}

// Two outputs that name one file, or would once written.
bool SameDestination(const fs::path& a, const fs::path& b) { return IsSameFile(a, b) || Canonical(a) == Canonical(b); }

}  // namespace

Inputs& Inputs::File(const std::string& path, std::string role) {
  if (!path.empty()) m_Inputs.push_back({path, std::move(role), false});
  return *this;
}

Inputs& Inputs::Folder(const std::string& path, std::string role) {
  if (!path.empty()) m_Inputs.push_back({path, std::move(role), true});
  return *this;
}

Inputs& Inputs::Output(const std::string& path, std::string option) {
  if (!path.empty()) m_Outputs.push_back({path, std::move(option), false});
  return *this;
}

Inputs& Inputs::OutputFolder(const std::string& path) {
  if (!path.empty()) m_Outputs.push_back({path, "", true});
  return *this;
}

const Inputs& Inputs::Check() const {
  for (size_t i = 0; i < m_Outputs.size(); ++i) {
    for (size_t j = i + 1; j < m_Outputs.size(); ++j) {
      const Item& a = m_Outputs[i];
      const Item& b = m_Outputs[j];
      if (SameDestination(a.path, b.path)) {
        // An output without an option name, such as an output folder, is named by its path.
        throw UsageError((a.role.empty() ? a.path.string() : a.role) + " and " +
                         (b.role.empty() ? b.path.string() : b.role) + " must name two different files");
      }
    }
  }
  for (const Item& output : m_Outputs) CheckOutput(output.path);
  return *this;
}

void Inputs::CheckOutput(const fs::path& output) const {
  for (const Item& input : m_Inputs) RefuseOverInput(output, input);
}

void Inputs::RefuseOverInput(const fs::path& output, const Item& input) const {
  if (input.folder) {
    if (LiesInside(Canonical(output), Canonical(input.path))) {
      throw Error("refusing to write " + output.string() + ": it lies inside " + input.role + " (" +
                  input.path.string() + ")");
    }
    return;
  }
  const auto written = IdentityOf(output);
  // An output that does not exist yet passes. Without the first test, a missing output and a
  // missing input would compare equal as two empty optionals.
  if (written && written == IdentityOf(input.path)) {
    throw Error("refusing to write " + output.string() + ": it is " + input.role);
  }
}

}  // namespace Myrel::Cli
