#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/gamebin/Control.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/Member.h"

namespace Myrel::ContentManagement::GameBIN {

// A member of a decoded record named by its path: the control's ID in decimal (or nothing, for
// the CDef listing), then member and array names, each array followed by an element's position
// counted from 0, all joined by dots: 312.Model, 312.Layers.2.Texture, .CDefs.0.CDefName. Mod
// packages key the links of a record by these paths.
class KeyPath {
 public:
  // Splits the path at its dots; what the parts name is checked only against a type.
  explicit KeyPath(std::string_view path);

  const std::string& Text() const { return m_Path; }

  // The member the path names in `type`. A path that names no member raises Myrel::Error with
  // the path and the reason: "312.Nope: no member Nope here".
  Member& Find(DefinitionType& type) const;
  const Member& Find(const DefinitionType& type) const;

 private:
  // The control that the first part names.
  const Control& FindControl(const DefinitionType& type) const;
  const Member& InCollection(const MemberCollection& items, size_t part) const;
  const Member& InElements(const ArrayMember& arr, size_t part) const;
  uint32_t Number(const std::string& text, const char* what) const;
  [[noreturn]] void Fail(const std::string& why) const;

  std::string m_Path;
  std::vector<std::string> m_Parts;
};

// Calls `visit` for every linked member (a member with a Link) of a decoded type, with the key
// path that KeyPath finds it by: the members of each control in order, then those of the CDef
// listing; within a collection in item order, each array's elements in order.
void ForEachLinkedMember(const DefinitionType& type,
                         const std::function<void(const std::string& path, const Member& member)>& visit);
void ForEachLinkedMember(DefinitionType& type,
                         const std::function<void(const std::string& path, Member& member)>& visit);

}  // namespace Myrel::ContentManagement::GameBIN
