#pragma once

#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/modpackage/Difference.h"
#include "myrel/modpackage/Installation.h"

namespace Myrel::ContentManagement {

// Compares two installations by meaning, one file at a time:
//   archives   banks by name (BBB banks by position), entries by symbol name: header fields other
//              than the ID, the sub-header and the data (by length first, by content only when
//              the lengths agree). Textures report their size, format, frames and levels; models
//              their per-level counts and textures by name, with the texture IDs in their data
//              left out; texts their fields; text groups their texts by name.
//   databases  records by name (unnamed ones in their order), their definition type, flags and
//              members by key path through the definition listing, linked members by the name
//              of what they link to; bytes the layout does not describe as they are.
//   names      names one side has more often than the other.
// Entry data is read one entry at a time and dropped again, so that memory stays flat however
// large the archives are.
class MYREL_CM_API InstallationDiff {
 public:
  struct Result {
    std::vector<Difference> differences;
    // Files that only one side has, which are not compared ("level.stb: only in the second").
    std::vector<std::string> notCompared;
  };

  // Compares the files both sides have; `files` limits it to those (all when empty).
  static Result Compare(const Installation& first, const Installation& second,
                        const std::vector<InstallationFile>& files = {});
};

}  // namespace Myrel::ContentManagement
