#include "myrel/gamebin/ArrayMember.h"

#include <utility>

#include "myrel/common/Error.h"
#include "myrel/gamebin/RecordError.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {
constexpr std::string_view kLineBreak = "\r\n";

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

void ArrayMember::UpdateCount() { m_CountMember->SetValue(std::to_string(m_Elements.size())); }

uint32_t ArrayMember::CountFromRecord() const {
  const std::string text = m_CountMember->ValueText();
  uint32_t count = 0;
  try {
    count = std::get<uint32_t>(ParseMemberValue(MemberType::UINT, text));
  } catch (const Error&) {
    throw Error("Array " + m_Name + ": its count member " + m_CountMember->Name() + " holds " + text +
                ", not a whole number from 0 to 4294967295.");
  }
  if (count > kMaxEmptyElements && m_ElementMembers.MinimumSize() == 0) {
    throw Error("Array " + m_Name + ": " + text + " elements that take no bytes exceed the limit of " +
                std::to_string(kMaxEmptyElements) + ".");
  }
  return count;
}

int32_t ArrayMember::ReadIn(const uint8_t* data, int32_t length) {
  const uint32_t count = CountFromRecord();
  m_Elements.clear();
  int32_t offset = 0;
  for (uint32_t i = 0; i < count; ++i) {
    auto element = CreateElement();
    // An element that does not fit stops the array with its member's underrun; the elements
    // decoded before it stay.
    offset += RecordError::At(offset, [&] { return element->ReadIn(data + offset, length - offset); });
    m_Elements.push_back(std::move(element));
  }
  return offset;
}

int32_t ArrayMember::Write(uint8_t* data, int32_t length) {
  int32_t offset = 0;
  for (auto& element : m_Elements) {
    offset += RecordError::At(offset, [&] { return element->Write(data + offset, length - offset); });
  }
  return offset;
}

std::string ArrayMember::ToString() const {
  std::string text = "Array: " + m_Name + "[" + std::to_string(m_Elements.size()) + "]";
  text += kLineBreak;
  for (size_t i = 0; i < m_Elements.size(); ++i) {
    text += "     Element " + std::to_string(i);
    text += kLineBreak;
    const MemberCollection& element = *m_Elements[i];
    for (int32_t j = 0; j < element.Count(); ++j) {
      text += "          " + element.ItemToString(j);
      text += kLineBreak;
    }
  }
  return text;
}

}  // namespace Myrel::ContentManagement::GameBIN
