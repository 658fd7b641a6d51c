#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/modpackage/Installation.h"

namespace Myrel::ContentManagement {

// One difference between two installations (or two files of one kind), by meaning: a bank, an
// asset entry (by bank and symbol name), a database record (by name) or a name of the names
// table that one side has and the other lacks, or that both have with different content.
// Positions, offsets and IDs are never differences: they differ between installations of the
// same content.
struct MYREL_CM_API Difference {
  enum class Action { Added, Removed, Changed };
  enum class Subject { Bank, Entry, Record, Name };
  // A part that differs: a header field, the data, a member by key path, a text's field.
  struct Field {
    std::string name;
    std::string before;
    std::string after;
  };

  Action action = Action::Changed;
  Subject subject = Subject::Entry;
  InstallationFile file = InstallationFile::Names;
  std::string fileName;  // the file of the second side ("textures.big"); the first's when removed
  // The bank (its name, or its position in a BBB archive) for banks and entries; "game",
  // "script" or "frontend" for records.
  std::string place;
  // A BBB bank's position, or -1: banks of BIG archives are matched by name.
  int32_t bankIndex = -1;
  std::string name;  // the symbol name, the record's name or the names-table name
  // The entry's ID and type, or the record's index, on the side that has it (the second when
  // both do).
  uint32_t id = 0;
  uint32_t type = 0;
  int32_t index = -1;
  std::string definition;  // a record's definition type
  std::vector<Field> fields;
};

}  // namespace Myrel::ContentManagement
