#include "myrel/modpackage/internal/LinkedNameCache.h"

#include "myrel/gamebin/LinkDestination.h"
#include "myrel/modpackage/internal/LinkNames.h"

namespace Myrel::ContentManagement {

std::optional<std::string> LinkedNameCache::NameOf(const GameBIN::Member& member) {
  if (member.Link() == nullptr) return std::nullopt;
  // The number's text with the kind of destination: the same number of another kind of member
  // resolves alike, since lookups go through the text.
  std::string key = std::to_string(static_cast<int>(member.Link()->To())) + ":" + member.ValueText();
  if (const auto it = m_Names.find(key); it != m_Names.end()) return it->second;
  auto name = NameOfLinkedNumber(m_Refs, member);
  m_Names.emplace(std::move(key), name);
  return name;
}

}  // namespace Myrel::ContentManagement
