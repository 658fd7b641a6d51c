#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/gamebin/Member.h"
#include "myrel/gamebin/MemberCollection.h"

namespace Myrel::ContentManagement::GameBIN {

// A repeated group of members. The number of elements is held in the record by a count member
// that stands earlier in the enclosing collection; the array itself writes only its elements.
class MYREL_CM_API ArrayMember {
 public:
  // A template with no members consumes no bytes per element, so the count read from a record
  // bounds nothing; such an array takes at most this many elements.
  static constexpr uint32_t kMaxEmptyElements = 1000000;

  // `count` must outlive the array (it belongs to the enclosing collection).
  ArrayMember(std::string name, std::optional<std::string> comments, Member& count);
  // Name, comments and a structural copy of the template, no elements; counts through the
  // member of `cont` named like `arr`'s count member. Raises Myrel::Error when `cont` has none.
  ArrayMember(const ArrayMember& arr, MemberCollection& cont);
  ArrayMember(const ArrayMember&) = delete;
  ArrayMember& operator=(const ArrayMember&) = delete;
  ~ArrayMember();

  const std::string& Name() const { return m_Name; }
  const std::optional<std::string>& Comments() const { return m_Comments; }
  // The name of the count member (not the number of elements).
  const std::string& ElementCount() const { return m_CountMember->Name(); }
  Member& CountMember() { return *m_CountMember; }
  const Member& CountMember() const { return *m_CountMember; }

  // The template of one element; never read or written itself.
  MemberCollection& ElementMembers() { return m_ElementMembers; }
  const MemberCollection& ElementMembers() const { return m_ElementMembers; }
  // The live elements; callers may add and remove elements directly.
  std::vector<std::unique_ptr<MemberCollection>>& Elements() { return m_Elements; }
  const std::vector<std::unique_ptr<MemberCollection>>& Elements() const { return m_Elements; }

  // A blank copy of the template, not added to Elements.
  std::unique_ptr<MemberCollection> CreateElement() const;
  // Sets the count member from the decimal text of the number of elements, so the count
  // member's own kind decides whether it fits.
  void UpdateCount();

  // Replaces the elements by decoding as many as the count member holds. A count that is not a whole number from 0 to
  // 4294967295 fails before anything is decoded and the previous elements stay.
  void ReadIn(ByteReader& in);
  // The same from at most `length` bytes; returns the bytes consumed.
  int32_t ReadIn(const uint8_t* data, int32_t length);
  // Encodes the elements in order (not the count member).
  void Write(ByteWriter& out);
  // The same into at most `length` bytes; returns the bytes written.
  int32_t Write(uint8_t* data, int32_t length);

  // "Array: Name[n]" and each element's items, one per line, CR LF line breaks.
  std::string ToString() const;

 private:
  uint32_t CountFromRecord() const;
  uint32_t CountFromValue() const;

  std::string m_Name;
  std::optional<std::string> m_Comments;
  Member* m_CountMember;
  MemberCollection m_ElementMembers;
  std::vector<std::unique_ptr<MemberCollection>> m_Elements;
};

}  // namespace Myrel::ContentManagement::GameBIN
