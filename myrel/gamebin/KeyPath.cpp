#include "myrel/gamebin/KeyPath.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>
#include <variant>

#include "myrel/common/Error.h"
#include "myrel/gamebin/ArrayMember.h"
#include "myrel/gamebin/MemberCollection.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {

using Visit = std::function<void(const std::string& path, const Member& member)>;

void VisitArray(const ArrayMember& arr, std::string& path, const Visit& visit);

// `path` is the collection's own path; each item appends to it and takes its part off again.
void VisitItems(const MemberCollection& items, std::string& path, const Visit& visit) {
  for (int32_t i = 0; i < items.Count(); ++i) {
    const size_t base = path.size();
    const ConstMemberItem item = items.Item(i);
    if (const Member* const* member = std::get_if<const Member*>(&item)) {
      if ((*member)->Link() != nullptr) {
        path += "." + (*member)->Name();
        visit(path, **member);
      }
    } else {
      VisitArray(*std::get<const ArrayMember*>(item), path, visit);
    }
    path.resize(base);
  }
}

void VisitArray(const ArrayMember& arr, std::string& path, const Visit& visit) {
  path += "." + arr.Name();
  const size_t base = path.size();
  for (size_t e = 0; e < arr.Elements().size(); ++e) {
    path += "." + std::to_string(e);
    VisitItems(*arr.Elements()[e], path, visit);
    path.resize(base);
  }
}

}  // namespace

KeyPath::KeyPath(std::string_view path) : m_Path(path) {
  size_t start = 0;
  while (true) {
    const size_t dot = path.find('.', start);
    m_Parts.emplace_back(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
}

const Member& KeyPath::Find(const DefinitionType& type) const {
  if (m_Parts.size() < 2) Fail("needs a control and a member, such as 6699.Health");
  if (m_Parts[0].empty()) {
    if (type.CDefs() == nullptr) Fail(type.Name() + " has no CDef listing");
    if (m_Parts[1] != "CDefs") Fail("the CDef listing has only the array CDefs");
    return InElements(*type.CDefs(), 2);
  }
  return InCollection(FindControl(type).Members(), 1);
}

// Every member of a type that is not const is not const either.
Member& KeyPath::Find(DefinitionType& type) const { return const_cast<Member&>(Find(std::as_const(type))); }

const Control& KeyPath::FindControl(const DefinitionType& type) const {
  const uint32_t id = Number(m_Parts[0], "a control ID in decimal");
  for (const auto& control : type.Controls()) {
    if (control->ID() == id) return *control;
  }
  Fail(type.Name() + " has no control " + m_Parts[0] + " (" + Control::HexText(id) + " in hexadecimal)");
}

const Member& KeyPath::InCollection(const MemberCollection& items, size_t part) const {
  const std::string& name = m_Parts[part];
  const bool last = part + 1 == m_Parts.size();
  if (last) {
    if (const Member* member = items.GetMemberByName(name)) return *member;
    Fail("no member " + name + " here");
  }
  for (int32_t i = 0; i < items.Count(); ++i) {
    const ConstMemberItem item = items.Item(i);
    if (const ArrayMember* const* arr = std::get_if<const ArrayMember*>(&item);
        arr != nullptr && (*arr)->Name() == name) {
      return InElements(**arr, part + 1);
    }
  }
  Fail("no array " + name + " here");
}

const Member& KeyPath::InElements(const ArrayMember& arr, size_t part) const {
  if (part >= m_Parts.size()) Fail("names the array " + arr.Name() + ", not a member; add an element and a member");
  const uint32_t index = Number(m_Parts[part], "an element position");
  if (index >= arr.Elements().size()) {
    Fail("array " + arr.Name() + " has no element " + m_Parts[part] + " (it has " +
         std::to_string(arr.Elements().size()) + ")");
  }
  if (part + 1 >= m_Parts.size()) Fail("names an element of " + arr.Name() + ", not a member");
  return InCollection(*arr.Elements()[index], part + 1);
}

uint32_t KeyPath::Number(const std::string& text, const char* what) const {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      value > std::numeric_limits<uint32_t>::max()) {
    Fail("'" + text + "' is not " + what);
  }
  return static_cast<uint32_t>(value);
}

void KeyPath::Fail(const std::string& why) const { throw Error(m_Path + ": " + why); }

void ForEachLinkedMember(const DefinitionType& type, const Visit& visit) {
  std::string path;
  for (const auto& control : type.Controls()) {
    path = std::to_string(control->ID());
    VisitItems(std::as_const(*control).Members(), path, visit);
  }
  if (type.CDefs() != nullptr) {
    path.clear();
    VisitArray(*type.CDefs(), path, visit);
  }
}

// Every member of a type that is not const is not const either.
void ForEachLinkedMember(DefinitionType& type,
                         const std::function<void(const std::string& path, Member& member)>& visit) {
  ForEachLinkedMember(std::as_const(type),
                      [&](const std::string& path, const Member& member) { visit(path, const_cast<Member&>(member)); });
}

}  // namespace Myrel::ContentManagement::GameBIN
