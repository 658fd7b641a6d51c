#pragma once

#include <optional>
#include <string>
#include <utility>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/gamebin/LinkDestination.h"

namespace Myrel::ContentManagement::GameBIN {

// Where a member's number points, and optionally a regular expression that limits the entries
// an entry picker offers for it. Immutable: a member and all its copies share one Link.
class MYREL_CM_API Link {
 public:
  Link(LinkDestination to, std::optional<std::string> restriction) : m_To(to), m_Restriction(std::move(restriction)) {}

  LinkDestination To() const { return m_To; }
  const std::optional<std::string>& Restriction() const { return m_Restriction; }

 private:
  LinkDestination m_To;
  std::optional<std::string> m_Restriction;
};

}  // namespace Myrel::ContentManagement::GameBIN
