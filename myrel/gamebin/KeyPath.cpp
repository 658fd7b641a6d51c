/*
 * Resolves a dotted key path to one member of a decoded type, and walks a type to produce paths of
 * that same form. The constructor only splits the text; Find takes the control or the CDef listing
 * from the first part, then InCollection and InElements call each other, one part at a time, until
 * the last part names a plain member. The walks cover the same nesting with VisitItems and
 * VisitArray, which share one string that grows and shrinks as they descend. A change to the path
 * form has to be made in both halves, or walked paths stop being found.
 */
#include "myrel/gamebin/KeyPath.h"

#include <algorithm>
#include <cctype>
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

void VisitArray(const ArrayMember& arr, std::string& path, const ConstMemberVisit& visit);

// `path` is the collection's own path; each item appends to it and takes its part off again.
void VisitItems(const MemberCollection& items, std::string& path, const ConstMemberVisit& visit) {
  for (int32_t i = 0; i < items.Count(); ++i) {
    // VisitArray returns with the array's name still on the path, so the cut back to `base` has to
    // follow both branches. Without it the item after Layers in control 312 would be visited as
    // 312.Layers.Friend.
    const size_t base = path.size();
    const ConstMemberItem item = items.Item(i);
    if (const Member* const* member = std::get_if<const Member*>(&item)) {
      path += "." + (*member)->Name();
      // The visitor is handed the shared buffer itself, which the walk goes on changing, so a
      // visitor that keeps a path has to copy it.
      visit(path, **member);
    } else {
      VisitArray(*std::get<const ArrayMember*>(item), path, visit);
    }
    path.resize(base);
  }
}

void VisitArray(const ArrayMember& arr, std::string& path, const ConstMemberVisit& visit) {
  path += "." + arr.Name();
  // Taken after the name is added, so that each element replaces only the position before it:
  // 312.Layers.0 becomes 312.Layers.1.
  const size_t base = path.size();
  for (size_t e = 0; e < arr.Elements().size(); ++e) {
    path += "." + std::to_string(e);
    VisitItems(*arr.Elements()[e], path, visit);
    path.resize(base);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where char is signed, a byte above 127 would be negative, and isxdigit is undefined for that;
// hence the cast.
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// all_of holds for an empty range, so the empty text has to be ruled out separately.
bool IsDecimal(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit); }

bool HasHexPrefix(std::string_view text) {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Looks like an ID in hexadecimal written without its 0x: hexadecimal digits, at least one of
// them a decimal digit (so that names such as Face do not).
bool LooksLikeBareHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsHexDigit) && std::any_of(text.begin(), text.end(), IsDigit);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes must be compared first: std::equal reads as many characters from `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string HexID(uint32_t id) { return "0x" + Control::HexText(id); }

// What a message about a missing control offers instead: "it has: 312 (0x138, Body), ...".
std::string ControlsOf(const DefinitionType& type) {
  if (type.Controls().empty()) return "it has no controls";
  std::string text = "it has: ";
  for (const auto& control : type.Controls()) {
    if (&control != &type.Controls().front()) text += ", ";
    text += std::to_string(control->ID()) + " (" + HexID(control->ID()) + ", " + control->Name() + ")";
  }
  return text;
}

}  // namespace

// "312.Model" gives the parts 312 and Model. Empty parts are kept, so a leading dot gives an empty
// first part, and even an empty path has one part, which makes m_Parts[0] valid everywhere.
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
    // .CDefs.0.CDefName splits into an empty part, CDefs, 0 and CDefName, so the element position
    // is part 2.
    return InElements(*type.CDefs(), 2);
  }
  return InCollection(FindControl(type).Members(), 1);
}

// Every member of a type that is not const is not const either.
Member& KeyPath::Find(DefinitionType& type) const { return const_cast<Member&>(Find(std::as_const(type))); }

const Control& KeyPath::FindControl(const DefinitionType& type) const {
  const std::string& part = m_Parts[0];
  if (IsDecimal(part)) {
    const uint32_t id = Number(part, 0, 10, "a control ID in decimal");
    return ControlByID(type, id, part + " (" + Control::HexText(id) + " in hexadecimal)");
  }
  if (HasHexPrefix(part)) {
    const uint32_t id = Number(part, 2, 16, "a control ID in hexadecimal");
    return ControlByID(type, id, part + " (" + std::to_string(id) + " in decimal)");
  }
  return ControlByName(type);
}

// Several controls of one ID: the first wins.
const Control& KeyPath::ControlByID(const DefinitionType& type, uint32_t id, const std::string& shown) const {
  for (const auto& control : type.Controls()) {
    if (control->ID() == id) return *control;
  }
  Fail(type.Name() + " has no control " + shown + "; " + ControlsOf(type));
}

const Control& KeyPath::ControlByName(const DefinitionType& type) const {
  const std::string& name = m_Parts[0];
  std::vector<const Control*> folded;
  for (const auto& control : type.Controls()) {
    // An exact match returns at once, even when controls that differ in case were collected before
    // it.
    if (control->Name() == name) return *control;
    if (SameIgnoringCase(control->Name(), name)) folded.push_back(control.get());
  }
  if (folded.empty()) {
    const std::string hint = LooksLikeBareHex(name) ? " (for an ID in hexadecimal write 0x" + name + ")" : "";
    Fail(type.Name() + " has no control '" + name + "'" + hint + "; " + ControlsOf(type));
  }
  // Controls of one name count as one, as they do when the name is matched exactly.
  std::vector<std::string> spellings;
  for (const Control* control : folded) {
    if (std::find(spellings.begin(), spellings.end(), control->Name()) == spellings.end()) {
      spellings.push_back(control->Name());
    }
  }
  // With controls Tuning and TUNING the name tuning fits two spellings and fails; with two
  // controls both spelled Tuning there is one spelling, and the first of them is returned.
  if (spellings.size() > 1) {
    std::string listed;
    for (const std::string& spelling : spellings) listed += (listed.empty() ? "" : ", ") + spelling;
    Fail(type.Name() + " has no control '" + name + "' and several that differ from it only in case: " + listed);
  }
  return *folded.front();
}

const Member& KeyPath::InCollection(const MemberCollection& items, size_t part) const {
  const std::string& name = m_Parts[part];
  const bool last = part + 1 == m_Parts.size();
  // The last part must be a plain member and any earlier one an array, so 312.Layers fails here
  // although Layers exists.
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
  // Reached with no part left only for the path .CDefs, since InCollection comes here only when
  // another part follows the array's name.
  if (part >= m_Parts.size()) Fail("names the array " + arr.Name() + ", not a member; add an element and a member");
  const uint32_t index = Number(m_Parts[part], 0, 10, "an element position");
  if (index >= arr.Elements().size()) {
    Fail("array " + arr.Name() + " has no element " + m_Parts[part] + " (it has " +
         std::to_string(arr.Elements().size()) + ")");
  }
  // InCollection reads m_Parts[part] unchecked, so a part after the position must be known to
  // exist before the call.
  if (part + 1 >= m_Parts.size()) Fail("names an element of " + arr.Name() + ", not a member");
  return InCollection(*arr.Elements()[index], part + 1);
}

// The digits of `text` after its first `prefix` characters, all of which must be digits.
uint32_t KeyPath::Number(const std::string& text, size_t prefix, int base, const char* what) const {
  const char* const digits = text.data() + prefix;
  const char* const stop = text.data() + text.size();
  uint64_t value = 0;
  // from_chars takes no sign for an unsigned type and no 0x in base 16, which is why the caller
  // gives the prefix to skip. It also stops quietly at the first character that is no digit, so
  // 13G is caught only by `end != stop`. The 64-bit value lets 4294967296 parse and then fail the
  // range test instead of wrapping to 0.
  const auto [end, error] = std::from_chars(digits, stop, value, base);
  if (digits == stop || error != std::errc() || end != stop || value > std::numeric_limits<uint32_t>::max()) {
    Fail("'" + text + "' is not " + what);
  }
  return static_cast<uint32_t>(value);
}

void KeyPath::Fail(const std::string& why) const { throw Error(m_Path + ": " + why); }

void ForEachMember(const DefinitionType& type, const ConstMemberVisit& visit) {
  std::string path;
  for (const auto& control : type.Controls()) {
    path = std::to_string(control->ID());
    VisitItems(std::as_const(*control).Members(), path, visit);
  }
  if (type.CDefs() != nullptr) {
    // The path must be empty here so that the listing's paths start with a dot, the form Find
    // recognises by its empty first part.
    path.clear();
    VisitArray(*type.CDefs(), path, visit);
  }
}

// Every member of a type that is not const is not const either.
void ForEachMember(DefinitionType& type, const MemberVisit& visit) {
  // as_const selects the const overload; without it the call would come back to this one without
  // end.
  ForEachMember(std::as_const(type),
                [&](const std::string& path, const Member& member) { visit(path, const_cast<Member&>(member)); });
}

void ForEachLinkedMember(const DefinitionType& type, const ConstMemberVisit& visit) {
  ForEachMember(type, [&](const std::string& path, const Member& member) {
    if (member.Link() != nullptr) visit(path, member);
  });
}

void ForEachLinkedMember(DefinitionType& type, const MemberVisit& visit) {
  ForEachMember(type, [&](const std::string& path, Member& member) {
    if (member.Link() != nullptr) visit(path, member);
  });
}

}  // namespace Myrel::ContentManagement::GameBIN
