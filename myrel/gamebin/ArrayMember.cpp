/*
 * Turns the number held in a separate count member into that many copies of an element template,
 * and elements back into bytes. Reading validates the count first, then drops the old elements and
 * decodes new ones one after another through a single cursor. Writing walks the elements and never
 * looks at the count member, so UpdateCount has to run after elements are added or removed and
 * before the enclosing record is encoded. The pointer forms wrap the buffer in a cursor and
 * forward to the cursor forms.
 */
#include "myrel/gamebin/ArrayMember.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "myrel/common/Error.h"
#include "myrel/gamebin/RecordError.h"
#include "myrel/gamebin/internal/RecordCursor.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {
constexpr std::string_view kLineBreak = "\r\n";

// The number of elements as a value of the count member's kind, for the integer kinds whose
// range holds it; the other kinds and numbers out of range take the parsing of the decimal text.
template <typename T>
std::optional<MemberValue> InRange(size_t count) {
  // std::cmp_greater compares the mathematical values whatever the signedness, so for int8_t 127
  // passes and 128 yields nullopt before the cast could change it.
  if (std::cmp_greater(count, std::numeric_limits<T>::max())) return std::nullopt;
  return MemberValue(std::in_place_type<T>, static_cast<T>(count));
}

std::optional<MemberValue> CountValue(MemberType kind, size_t count) {
  switch (kind) {
    case MemberType::INT:
      return InRange<int32_t>(count);
    case MemberType::UINT:
      return InRange<uint32_t>(count);
    case MemberType::SHORT:
      return InRange<int16_t>(count);
    case MemberType::USHORT:
      return InRange<uint16_t>(count);
    case MemberType::CHAR:
      return InRange<int8_t>(count);
    case MemberType::BYTE:
      return InRange<uint8_t>(count);
    case MemberType::STRING:
    case MemberType::FLOAT:
    case MemberType::DOUBLE:
      break;
  }
  return std::nullopt;
}

// A count held by an integer kind, when it is not negative; texts and reals, and negative
// numbers, take the parsing of the value's text.
std::optional<uint32_t> WholeCount(const MemberValue& value) {
  return std::visit(
      [](const auto& held) -> std::optional<uint32_t> {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_integral_v<T>) {
          // Without this test the cast below would turn -1 into 4294967295, which would pass for a
          // valid count.
          if (std::cmp_less(held, 0)) return std::nullopt;
          return static_cast<uint32_t>(held);
        } else {
          return std::nullopt;
        }
      },
      value);
}

// Finds the count member by name in the target collection, so a copied array counts through its
// new owner's member and not the source's. That member must therefore be in the collection before
// the array is copied.
Member& CountMemberIn(MemberCollection& cont, const ArrayMember& arr) {
  Member* count = cont.GetMemberByName(arr.ElementCount());
  if (count == nullptr) {
    throw Error("Array " + arr.Name() + " counts through member " + arr.ElementCount() +
                ", which the collection it is copied into does not hold.");
  }
  return *count;
}
}  // namespace

ArrayMember::ArrayMember(std::string name, std::optional<std::string> comments, Member& count)
    : m_Name(std::move(name)), m_Comments(std::move(comments)), m_CountMember(&count) {}

ArrayMember::ArrayMember(const ArrayMember& arr, MemberCollection& cont)
    : m_Name(arr.m_Name),
      m_Comments(arr.m_Comments),
      m_CountMember(&CountMemberIn(cont, arr)),
      m_ElementMembers(arr.m_ElementMembers) {}

ArrayMember::~ArrayMember() = default;

std::unique_ptr<MemberCollection> ArrayMember::CreateElement() const {
  return std::make_unique<MemberCollection>(m_ElementMembers);
}

// Tries a typed value first and falls back to decimal text. With 256 elements and a BYTE count,
// CountValue gives nullopt and SetValue("256") raises the parsing error, leaving the old value.
void ArrayMember::UpdateCount() {
  const size_t count = m_Elements.size();
  if (const auto value = CountValue(m_CountMember->Type(), count)) {
    m_CountMember->SetValue(*value);
  } else {
    m_CountMember->SetValue(std::to_string(count));
  }
}

uint32_t ArrayMember::CountFromRecord() const {
  const uint32_t count = CountFromValue();
  // With a template of nonzero size the end of the buffer stops a false count. A zero-size
  // template never underruns, so this limit is what bounds the loop in ReadIn: 1000000 passes,
  // 1000001 throws.
  if (count > kMaxEmptyElements && m_ElementMembers.MinimumSize() == 0) {
    throw Error("Array " + m_Name + ": " + m_CountMember->ValueText() +
                " elements that take no bytes exceed the limit of " + std::to_string(kMaxEmptyElements) + ".");
  }
  return count;
}

uint32_t ArrayMember::CountFromValue() const {
  // Nonnegative integers return here. A FLOAT holding 2 goes on as the text "2" and parses to 2,
  // while "2.5" or "-1" ends in the error below.
  if (const auto count = WholeCount(m_CountMember->Value())) return *count;
  const std::string text = m_CountMember->ValueText();
  try {
    return std::get<uint32_t>(ParseMemberValue(MemberType::UINT, text));
  } catch (const Error&) {
    throw Error("Array " + m_Name + ": its count member " + m_CountMember->Name() + " holds " + text +
                ", not a whole number from 0 to 4294967295.");
  }
}

void ArrayMember::ReadIn(ByteReader& in) {
  // The count is settled before the clear, so a bad count leaves the previous elements in place.
  const uint32_t count = CountFromRecord();
  m_Elements.clear();
  // Offsets given to RecordError::At are measured from the array's first byte, since the cursor
  // may already stand deep inside a record.
  const size_t start = in.Position();
  for (uint32_t i = 0; i < count; ++i) {
    auto element = CreateElement();
    // An element that does not fit stops the array with its member's underrun; the elements
    // decoded before it stay.
    RecordError::At(in.Position() - start, [&] { element->ReadIn(in); });
    // An element joins the list only after it has decoded completely; one that throws midway is
    // discarded.
    m_Elements.push_back(std::move(element));
  }
}

int32_t ArrayMember::ReadIn(const uint8_t* data, int32_t length) {
  ByteReader in = RecordReader(data, length);
  ReadIn(in);
  return BytesDone(in.Position());
}

void ArrayMember::Write(ByteWriter& out) {
  const size_t start = out.Position();
  for (auto& element : m_Elements) {
    RecordError::At(out.Position() - start, [&] { element->Write(out); });
  }
}

int32_t ArrayMember::Write(uint8_t* data, int32_t length) {
  ByteWriter out = RecordWriter(data, length);
  Write(out);
  return BytesDone(out.Position());
}

std::string ArrayMember::ToString() const {
  std::string text = "Array: " + m_Name + "[" + std::to_string(m_Elements.size()) + "]";
  text += kLineBreak;
  for (size_t i = 0; i < m_Elements.size(); ++i) {
    text += "     Element " + std::to_string(i);
    text += kLineBreak;
    const MemberCollection& element = *m_Elements[i];
    // The inner loop prints one line per item of the element, indented deeper than its "Element"
    // line.
    for (int32_t j = 0; j < element.Count(); ++j) {
      text += "          " + element.ItemToString(j);
      text += kLineBreak;
    }
  }
  return text;
}

}  // namespace Myrel::ContentManagement::GameBIN
