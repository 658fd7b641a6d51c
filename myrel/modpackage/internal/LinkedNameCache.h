#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/gamebin/LinkReferences.h"
#include "myrel/gamebin/Member.h"

namespace Myrel::ContentManagement {

// NameOfLinkedNumber for many records of one installation: each destination and number is
// looked up once. Links of tens of thousands of records point at far fewer entries, and finding
// an asset by ID scans its bank.
class MYREL_CM_LOCAL LinkedNameCache {
 public:
  explicit LinkedNameCache(const GameBIN::LinkReferences& refs) : m_Refs(refs) {}
  // What NameOfLinkedNumber gives, errors included (an error is not remembered).
  std::optional<std::string> NameOf(const GameBIN::Member& member);

 private:
  const GameBIN::LinkReferences& m_Refs;
  std::unordered_map<std::string, std::optional<std::string>> m_Names;
};

}  // namespace Myrel::ContentManagement
