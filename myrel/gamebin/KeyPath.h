#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/gamebin/Control.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/Member.h"

namespace Myrel::ContentManagement::GameBIN {

// A member of a decoded record named by its path: the control (or nothing, for the CDef
// listing), then member and array names, each array followed by an element's position counted
// from 0, all joined by dots: 312.Model, 312.Layers.2.Texture, .CDefs.0.CDefName. Mod packages
// key the links of a record by these paths, with the control's ID in decimal; that is also the
// form the walks below give.
//
// To find a member the control may be given three ways: its ID in decimal (312), its ID in
// hexadecimal after 0x or 0X (0x138, as listings show IDs), or its name (Body). A part of
// decimal digits is always an ID, and one that starts with 0x always a hexadecimal ID, so no
// control name can stand in for them. A name matches exactly first; otherwise it matches a
// control whose name differs only in the case of ASCII letters, when that spelling is the only
// one that does. As with IDs, the first of several controls of one name wins.
class MYREL_CM_API KeyPath {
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
  const Control& ControlByID(const DefinitionType& type, uint32_t id, const std::string& shown) const;
  const Control& ControlByName(const DefinitionType& type) const;
  const Member& InCollection(const MemberCollection& items, size_t part) const;
  const Member& InElements(const ArrayMember& arr, size_t part) const;
  uint32_t Number(const std::string& text, size_t prefix, int base, const char* what) const;
  [[noreturn]] void Fail(const std::string& why) const;

  std::string m_Path;
  std::vector<std::string> m_Parts;
};

using MemberVisit = std::function<void(const std::string& path, Member& member)>;
using ConstMemberVisit = std::function<void(const std::string& path, const Member& member)>;

// Calls `visit` for every member of a decoded type (every plain member, also those inside array
// elements; arrays themselves are not members) with the key path that KeyPath finds it by, the
// control's ID in decimal: the members of each control in order, then those of the CDef listing;
// within a collection in item order, each array's elements in order.
MYREL_CM_API void ForEachMember(const DefinitionType& type, const ConstMemberVisit& visit);
MYREL_CM_API void ForEachMember(DefinitionType& type, const MemberVisit& visit);

// ForEachMember for the linked members only (a member with a Link), the members whose paths key
// a mod package's link names.
MYREL_CM_API void ForEachLinkedMember(const DefinitionType& type, const ConstMemberVisit& visit);
MYREL_CM_API void ForEachLinkedMember(DefinitionType& type, const MemberVisit& visit);

}  // namespace Myrel::ContentManagement::GameBIN
