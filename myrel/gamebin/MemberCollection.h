#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/gamebin/Member.h"

namespace Myrel::ContentManagement::GameBIN {

class ArrayMember;

// One item of a collection: a plain member or an array.
using MemberItem = std::variant<Member*, ArrayMember*>;
using ConstMemberItem = std::variant<const Member*, const ArrayMember*>;

// An ordered list of members and arrays; the order is the byte order in the record. An array's
// count member stands before it in the same collection, so it is decoded and encoded first.
class MYREL_CM_API MemberCollection {
 public:
  MemberCollection();
  // The structure only, every value blank and every array without elements; each copied array
  // counts through the copied member of this new collection.
  explicit MemberCollection(const MemberCollection& source);
  MemberCollection& operator=(const MemberCollection&) = delete;
  MemberCollection(MemberCollection&&) noexcept;
  MemberCollection& operator=(MemberCollection&&) noexcept;
  ~MemberCollection();

  int32_t Count() const { return static_cast<int32_t>(m_Items.size()); }
  // std::out_of_range when `index` is not an item.
  MemberItem Item(int32_t index);
  ConstMemberItem Item(int32_t index) const;

  // The first plain member (arrays are not considered) named exactly `name`, or none.
  Member* GetMemberByName(std::string_view name);
  const Member* GetMemberByName(std::string_view name) const;

  Member& AddMember(std::unique_ptr<Member> member);
  ArrayMember& AddArrayMember(std::unique_ptr<ArrayMember> arr);

  // Decodes every item in order from `in`; a failure is a RecordError giving where the failing
  // item starts, counted from where `in` stood.
  void ReadIn(ByteReader& in);
  // The same from at most `length` bytes; returns the bytes consumed.
  int32_t ReadIn(const uint8_t* data, int32_t length);
  // Sets each array's count member to its element count, then encodes every item in order.
  void Write(ByteWriter& out);
  // The same into at most `length` bytes; returns the bytes written.
  int32_t Write(uint8_t* data, int32_t length);

  // The fewest bytes the items can take in a record (arrays taken as empty).
  int32_t MinimumSize() const;
  // One item's text, as listed by a control or an array element.
  std::string ItemToString(int32_t index) const;

 private:
  // An item in order: a member (owned below) or an array.
  using Slot = std::variant<Member*, std::unique_ptr<ArrayMember>>;
  const Slot& At(int32_t index) const;

  // The members of a copy sit in one allocation made for them all; members added later have
  // their own. Neither ever moves, so pointers to members stay valid.
  std::unique_ptr<std::optional<Member>[]> m_CopiedMembers;
  std::vector<std::unique_ptr<Member>> m_AddedMembers;
  std::vector<Slot> m_Items;
};

}  // namespace Myrel::ContentManagement::GameBIN
