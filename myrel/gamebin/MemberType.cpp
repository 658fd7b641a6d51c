/*
 * Maps the numeric kinds to their names and byte widths and back, using two tables indexed by the
 * enum's number. The order of both tables must therefore follow the enum, since a position is also
 * cast back into a kind.
 */
#include "myrel/gamebin/MemberType.h"

#include <array>

#include "myrel/common/Error.h"
#include "myrel/gamebin/internal/EnumNames.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {
constexpr std::array<std::string_view, 9> kNames = {"INT",  "UINT",   "SHORT", "USHORT", "CHAR",
                                                    "BYTE", "STRING", "FLOAT", "DOUBLE"};
constexpr std::array<int32_t, 9> kWidths = {4, 4, 2, 2, 1, 1, 0, 4, 8};

size_t IndexOf(MemberType type) {
  const auto index = static_cast<size_t>(type);
  // A negative number wraps to a huge size_t, so this one comparison refuses both ends.
  if (index >= kNames.size()) throw Error("Unknown member type " + std::to_string(static_cast<int32_t>(type)) + ".");
  return index;
}
}  // namespace

std::string MemberTypeName(MemberType type) { return std::string(kNames[IndexOf(type)]); }

std::string MemberTypeLowerName(MemberType type) {
  std::string name = MemberTypeName(type);
  // Plain offset arithmetic is enough because the table holds only A to Z.
  for (char& c : name) c = static_cast<char>(c - 'A' + 'a');
  return name;
}

int32_t MemberTypeWidth(MemberType type) { return kWidths[IndexOf(type)]; }

MemberType ParseMemberType(std::string_view text) {
  const auto index = EnumNames::Find(kNames, text);
  if (!index) throw Error("\"" + std::string(text) + "\" is not a member type.");
  return static_cast<MemberType>(*index);
}

}  // namespace Myrel::ContentManagement::GameBIN
