#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement {

// What applying a mod package did to the target installation, in the order it was done.
struct MYREL_CM_API ModPackageReport {
  // A step left out: the package lacks its bank, or the target lacks the archive or bank.
  struct Skipped {
    std::string Step;  // the package bank the step reads
    std::string Reason;
  };
  // An asset entry merged into a target bank.
  struct Asset {
    std::string PackageBank;
    std::string Symbol;
    uint32_t ID = 0;  // the target entry's ID: kept when replaced, new when added
    bool Replaced = false;
  };
  // A record merged into a target database ("game", "script" or "frontend").
  struct Record {
    std::string Database;
    std::string Name;
    int32_t Index = 0;
    bool Replaced = false;
  };
  // A link key of a record or a model texture key, and what became of it.
  struct Link {
    std::string Owner;  // the record or the model entry
    std::string Key;
    std::string Name;                  // the name recorded for it
    std::optional<std::string> Value;  // the number stored, when resolved
    std::string Problem;               // why not, when not resolved
  };

  std::vector<Skipped> SkippedSteps;
  std::vector<Asset> Assets;
  std::vector<std::string> NamesAdded;
  std::vector<Record> Records;
  std::vector<Link> Resolved;
  std::vector<Link> Unresolved;
};

}  // namespace Myrel::ContentManagement
