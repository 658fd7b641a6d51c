#include "myrel/gamebin/DefinitionType.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "myrel/common/Error.h"
#include "myrel/gamebin/RecordError.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {
constexpr int32_t kFlagBytes = 3;
constexpr std::string_view kLineBreak = "\r\n";

int32_t ClampedLength(size_t size) {
  return static_cast<int32_t>(std::min<size_t>(size, std::numeric_limits<int32_t>::max()));
}
}  // namespace

DefinitionType::DefinitionType(bool hascdeflisting, std::string name)
    : m_HasCDefListing(hascdeflisting), m_Name(std::move(name)) {
  if (m_HasCDefListing) BuildCDefListing(false);
}

DefinitionType::DefinitionType(const DefinitionType& deftype)
    : m_HasCDefListing(deftype.m_HasCDefListing), m_Name(deftype.m_Name) {
  if (m_HasCDefListing) BuildCDefListing(true);
  m_Controls.reserve(deftype.m_Controls.size());
  for (const auto& control : deftype.m_Controls) m_Controls.push_back(std::make_unique<Control>(*control));
}

DefinitionType::~DefinitionType() = default;

// Each listing entry names a CDef through the names table, points at the record holding its
// data, and at the record of this type that it inherits from. Types handed out as copies
// anchor the restrictions at the start of the tested name.
void DefinitionType::BuildCDefListing(bool anchored) {
  const std::string prefix = anchored ? "^" : "";
  const auto cdefLink = [&](LinkDestination to, const std::string& restriction) {
    return std::make_shared<const GameBIN::Link>(to, prefix + restriction);
  };
  m_CDefCount = std::make_unique<Member>(MemberType::USHORT, "CDefCount", std::string(), nullptr);
  m_CDefs = std::make_unique<ArrayMember>("CDefs", std::nullopt, *m_CDefCount);
  MemberCollection& entry = m_CDefs->ElementMembers();
  entry.AddMember(std::make_unique<Member>(MemberType::UINT, "CDefName", std::string(),
                                           cdefLink(LinkDestination::NamesBINEnum, "C.*Def")));
  entry.AddMember(std::make_unique<Member>(MemberType::INT, "CDefDataEntry", std::string(),
                                           cdefLink(LinkDestination::GameBINEntryID, "C.*Def")));
  entry.AddMember(std::make_unique<Member>(MemberType::INT, "InheritedEntryID", std::string(),
                                           cdefLink(LinkDestination::GameBINEntryID, m_Name)));
}

void DefinitionType::AddControl(std::unique_ptr<Control> control) {
  if (!control) throw std::invalid_argument("DefinitionType.AddControl: no control");
  m_Controls.push_back(std::move(control));
}

int32_t DefinitionType::ReadIn(const uint8_t* data, int32_t length, bool IsXBox) {
  if (length < kFlagBytes) throw RecordError("Buffer underrun reading the flag bytes of " + m_Name + ".", 0);
  m_Bool1 = data[0] != 0;
  m_Bool2 = data[1] != 0;
  m_Bool3 = data[2] != 0;
  int32_t offset = kFlagBytes;
  if (m_HasCDefListing) {
    m_CDefs->Elements().clear();
    offset += RecordError::At(offset, [&] { return m_CDefCount->ReadIn(data + offset, length - offset); });
    offset += RecordError::At(offset, [&] { return m_CDefs->ReadIn(data + offset, length - offset); });
  }
  for (auto& control : m_Controls) {
    offset += RecordError::At(offset, [&] { return control->ReadIn(data + offset, length - offset, IsXBox); });
  }
  return offset;
}

int32_t DefinitionType::ReadIn(std::span<const uint8_t> record, bool isXBox) {
  return ReadIn(record.data(), ClampedLength(record.size()), isXBox);
}

int32_t DefinitionType::Write(uint8_t* data, int32_t length, bool IsXBox) {
  if (length < kFlagBytes) throw RecordError("Buffer underrun writing the flag bytes of " + m_Name + ".", 0);
  data[0] = m_Bool1 ? 1 : 0;
  data[1] = m_Bool2 ? 1 : 0;
  data[2] = m_Bool3 ? 1 : 0;
  int32_t offset = kFlagBytes;
  if (m_HasCDefListing) {
    RecordError::At(offset, [&] { m_CDefs->UpdateCount(); });
    offset += RecordError::At(offset, [&] { return m_CDefCount->Write(data + offset, length - offset); });
    offset += RecordError::At(offset, [&] { return m_CDefs->Write(data + offset, length - offset); });
  }
  for (auto& control : m_Controls) {
    offset += RecordError::At(offset, [&] { return control->Write(data + offset, length - offset, IsXBox); });
  }
  return offset;
}

std::vector<uint8_t> DefinitionType::Write(bool isXBox) {
  // Scratch room for the largest record; only the pages actually written are touched.
  const auto scratch = std::make_unique_for_overwrite<uint8_t[]>(kMaxRecordSize);
  const int32_t written = Write(scratch.get(), kMaxRecordSize, isXBox);
  return std::vector<uint8_t>(scratch.get(), scratch.get() + written);
}

int32_t DefinitionType::ReadIn(const Archives::GameBINEntry& ent) {
  return ReadIn(ent.GetData(), ent.Length(), ent.IsXBox());
}

void DefinitionType::Write(Archives::GameBINEntry& ent) { ent.SetData(Write(ent.IsXBox())); }

std::string DefinitionType::Print(const Archives::GameBINEntry& ent) {
  return Print({ent.GetData(), static_cast<size_t>(ent.Length())}, ent.IsXBox());
}

std::string DefinitionType::Print(std::span<const uint8_t> record, bool isXBox) {
  ReadIn(record, isXBox);
  std::string text;
  for (const auto& control : m_Controls) {
    text += "Control: " + Control::HexText(control->ID()) + " - " + control->Name();
    text += kLineBreak;
    const MemberCollection& members = control->Members();
    for (int32_t i = 0; i < members.Count(); ++i) {
      text += "     " + members.ItemToString(i);
      text += kLineBreak;
    }
  }
  return text;
}

}  // namespace Myrel::ContentManagement::GameBIN
