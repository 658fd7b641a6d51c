#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/modpackage/Installation.h"

namespace Myrel::ContentManagement {

// Finds things across an installation by name: asset entries by symbol name, records by name,
// names of the names table, and with content, texts by their content and record members of text
// by their value; and everything that links to a named entry or record: record members by key
// path and model materials by texture key (LOD0.MAT1.BaseTexture). Entry data is read one entry
// at a time and dropped again.
class MYREL_CM_API InstallationFinder {
 public:
  using Matcher = std::function<bool(std::string_view text)>;

  struct Match {
    enum class Kind { Entry, Record, Name, Text, Member };
    Kind kind = Kind::Entry;
    std::string fileName;
    std::string place;       // the bank (BIG: its name, BBB: its position) or "game"/"script"/"frontend"
    std::string name;        // the symbol, record or names-table name
    uint32_t id = 0;         // an entry's ID, a name's offset
    uint32_t type = 0;       // an entry's type
    int32_t index = -1;      // a record's index
    std::string definition;  // a record's definition type
    std::string path;        // a member's key path
    std::string content;     // a text's content, a member's value
  };

  struct Use {
    enum class Kind { Member, Material };
    Kind kind = Kind::Member;
    std::string fileName;
    std::string place;   // "game", "script", "frontend", or the models' bank
    std::string owner;   // the record or the model
    int32_t index = -1;  // the record's index
    std::string definition;
    std::string path;         // the key path, or the texture key
    std::string destination;  // what the member links to (MainTextureID, ...)
    std::string value;        // the number stored
  };

  explicit InstallationFinder(const Installation& install) : m_Install(install) {}

  // Everything whose name `matches`, and with `content`, texts and text members whose content
  // does; in the order of the files, banks and entries.
  std::vector<Match> Find(const Matcher& matches, bool content) const;
  // Every record member and model material that links to the entry or record `name` (names
  // compared exactly).
  std::vector<Use> LinksTo(const std::string& name) const;

 private:
  const Installation& m_Install;
};

}  // namespace Myrel::ContentManagement
