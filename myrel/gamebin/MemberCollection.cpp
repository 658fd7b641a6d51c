/*
 * Keeps the items of a record in order and decodes, encodes and copies them in that order. A slot
 * points to a member or owns an array; the members live in separate stores, so the slot list can
 * grow without moving a member that an array counts through. Reading relies on a count being
 * decoded before its array, and writing first brings the counts in line with the elements.
 */
#include "myrel/gamebin/MemberCollection.h"

#include <algorithm>
#include <stdexcept>

#include "myrel/gamebin/ArrayMember.h"
#include "myrel/gamebin/RecordError.h"
#include "myrel/gamebin/internal/RecordCursor.h"

namespace Myrel::ContentManagement::GameBIN {

// Defaulted here and not in the header, where ArrayMember is only declared: destroying a
// unique_ptr to it needs the full type.
MemberCollection::MemberCollection() = default;
MemberCollection::MemberCollection(MemberCollection&&) noexcept = default;
MemberCollection& MemberCollection::operator=(MemberCollection&&) noexcept = default;
MemberCollection::~MemberCollection() = default;

MemberCollection::MemberCollection(const MemberCollection& source) {
  m_Items.reserve(source.m_Items.size());
  // Members are counted first because the block cannot grow, and pointers into it go into m_Items
  // at once. Index 0 of a Slot is the member pointer.
  const auto members = static_cast<size_t>(
      std::count_if(source.m_Items.begin(), source.m_Items.end(), [](const Slot& item) { return item.index() == 0; }));
  if (members > 0) m_CopiedMembers = std::make_unique<std::optional<Member>[]>(members);
  size_t copied = 0;
  for (const auto& item : source.m_Items) {
    if (Member* const* member = std::get_if<Member*>(&item)) {
      m_Items.emplace_back(&m_CopiedMembers[copied++].emplace(**member));
    } else {
      // The new array is bound to this collection, whose earlier items are already copied, its
      // count member among them.
      AddArrayMember(std::make_unique<ArrayMember>(*std::get<std::unique_ptr<ArrayMember>>(item), *this));
    }
  }
}

const MemberCollection::Slot& MemberCollection::At(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_Items.size()) {
    throw std::out_of_range("MemberCollection.Item: index " + std::to_string(index) + " outside a collection of " +
                            std::to_string(m_Items.size()) + " items");
  }
  return m_Items[static_cast<size_t>(index)];
}

MemberItem MemberCollection::Item(int32_t index) {
  const auto& item = At(index);
  if (Member* const* member = std::get_if<Member*>(&item)) return *member;
  return std::get<std::unique_ptr<ArrayMember>>(item).get();
}

ConstMemberItem MemberCollection::Item(int32_t index) const {
  const auto& item = At(index);
  if (Member* const* member = std::get_if<Member*>(&item)) return *member;
  return std::get<std::unique_ptr<ArrayMember>>(item).get();
}

Member* MemberCollection::GetMemberByName(std::string_view name) {
  for (auto& item : m_Items) {
    if (Member** member = std::get_if<Member*>(&item); member && (*member)->Name() == name) return *member;
  }
  return nullptr;
}

const Member* MemberCollection::GetMemberByName(std::string_view name) const {
  // The cast is sound because the other overload changes nothing.
  return const_cast<MemberCollection*>(this)->GetMemberByName(name);
}

Member& MemberCollection::AddMember(std::unique_ptr<Member> member) {
  if (!member) throw std::invalid_argument("MemberCollection.AddMember: no member");
  Member& added = *member;
  // With the slot's room reserved first, adding the slot cannot fail for lack of memory once the
  // member is stored.
  m_Items.reserve(m_Items.size() + 1);
  m_AddedMembers.push_back(std::move(member));
  m_Items.emplace_back(&added);
  return added;
}

ArrayMember& MemberCollection::AddArrayMember(std::unique_ptr<ArrayMember> arr) {
  if (!arr) throw std::invalid_argument("MemberCollection.AddArrayMember: no array");
  ArrayMember& added = *arr;
  m_Items.emplace_back(std::move(arr));
  return added;
}

void MemberCollection::ReadIn(ByteReader& in) {
  const size_t start = in.Position();
  for (auto& item : m_Items) {
    // The item's start is taken before the item moves the cursor. With a BYTE count first, a
    // failure in the array is placed from offset 1, plus its distance within the array.
    RecordError::At(in.Position() - start, [&] { std::visit([&](auto& owned) { owned->ReadIn(in); }, item); });
  }
}

int32_t MemberCollection::ReadIn(const uint8_t* data, int32_t length) {
  ByteReader in = RecordReader(data, length);
  ReadIn(in);
  return BytesDone(in.Position());
}

void MemberCollection::Write(ByteWriter& out) {
  for (auto& item : m_Items) {
    // A separate pass, because a count is written before its array and could not be corrected
    // afterwards. A count that its member cannot hold also fails here, before a byte is written.
    if (auto* arr = std::get_if<std::unique_ptr<ArrayMember>>(&item)) (*arr)->UpdateCount();
  }
  const size_t start = out.Position();
  for (auto& item : m_Items) {
    RecordError::At(out.Position() - start, [&] { std::visit([&](auto& owned) { owned->Write(out); }, item); });
  }
}

int32_t MemberCollection::Write(uint8_t* data, int32_t length) {
  ByteWriter out = RecordWriter(data, length);
  Write(out);
  return BytesDone(out.Position());
}

int32_t MemberCollection::MinimumSize() const {
  int32_t size = 0;
  for (const auto& item : m_Items) {
    if (Member* const* member = std::get_if<Member*>(&item)) {
      // An empty STRING still takes its zero byte, so BYTE, STRING and INT give 1 + 1 + 4 = 6.
      size += (*member)->Type() == MemberType::STRING ? 1 : MemberTypeWidth((*member)->Type());
    }
  }
  return size;
}

std::string MemberCollection::ItemToString(int32_t index) const {
  return std::visit([](const auto& owned) { return owned->ToString(); }, At(index));
}

}  // namespace Myrel::ContentManagement::GameBIN
