/*
 * Decodes, encodes and prints one kind of game database record: three flag bytes, an optional CDef
 * listing, then the controls in order. Reading and writing walk the same sequence, so a change to
 * one needs the same change in the other. The forms of Write that return or store bytes go through
 * one helper, which retries with larger buffers and hands on the result only when encoding has
 * succeeded. Copies of a type keep its layout but not its flags or listing entries.
 */
#include "myrel/gamebin/DefinitionType.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "myrel/common/Error.h"
#include "myrel/gamebin/RecordError.h"
#include "myrel/gamebin/internal/RecordCursor.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {
constexpr size_t kFlagBytes = 3;
constexpr std::string_view kLineBreak = "\r\n";

// A size beyond the int32_t range becomes 2147483647; a plain cast could turn it negative.
int32_t ClampedLength(size_t size) {
  return static_cast<int32_t>(std::min<size_t>(size, std::numeric_limits<int32_t>::max()));
}

// Records are mostly far smaller than the largest one Write encodes, so they are encoded on the
// stack first; a record that does not fit is encoded again into growing buffers. Encoding does
// not depend on the room given, so only the last try, with room for the largest record, can fail
// with what a record too large or values that do not encode raise.
constexpr int32_t kStackRoom = 4096;
constexpr int32_t kRoomGrowth = 8;

// A RecordError gives none whatever its cause, so the caller's last try, which is not wrapped, is
// the one that reports it. Other exceptions pass straight through.
std::optional<int32_t> TryWrite(DefinitionType& type, std::span<uint8_t> room, bool isXBox) {
  try {
    return type.Write(room.data(), static_cast<int32_t>(room.size()), isXBox);
  } catch (const RecordError&) {
    return std::nullopt;
  }
}

// Encodes the record and hands the bytes written to `use`.
template <typename Use>
auto WithEncoded(DefinitionType& type, bool isXBox, Use use) {
  std::array<uint8_t, kStackRoom> stackRoom;
  if (const auto written = TryWrite(type, stackRoom, isXBox)) {
    return use(std::span<const uint8_t>(stackRoom.data(), static_cast<size_t>(*written)));
  }
  std::vector<uint8_t> room;
  // The rooms are 32768 and 262144 bytes. The next step, 2097152, is past the limit of 1048576, so
  // the loop ends and the last try uses the limit itself.
  for (int32_t size = kStackRoom * kRoomGrowth; size < DefinitionType::kMaxRecordSize; size *= kRoomGrowth) {
    room.resize(static_cast<size_t>(size));
    if (const auto written = TryWrite(type, room, isXBox)) {
      return use(std::span<const uint8_t>(room.data(), static_cast<size_t>(*written)));
    }
  }
  room.resize(DefinitionType::kMaxRecordSize);
  const int32_t written = type.Write(room.data(), DefinitionType::kMaxRecordSize, isXBox);
  return use(std::span<const uint8_t>(room.data(), static_cast<size_t>(written)));
}
}  // namespace

DefinitionType::DefinitionType(bool hascdeflisting, std::string name)
    : m_HasCDefListing(hascdeflisting), m_Name(std::move(name)) {
  if (!m_HasCDefListing) return;
  m_CopiesCDefEntry = CDefEntry(m_Name, true);
  BuildCDefListing(std::make_unique<Member>(MemberType::USHORT, "CDefCount", std::string(), nullptr),
                   *CDefEntry(m_Name, false));
}

DefinitionType::DefinitionType(const DefinitionType& deftype)
    : m_HasCDefListing(deftype.m_HasCDefListing), m_Name(deftype.m_Name), m_CopiesCDefEntry(deftype.m_CopiesCDefEntry) {
  // Takes the stored template as it is, so a copy of a copy still has ^CREATURE and not
  // ^^CREATURE. The count member is copied because the new array must be tied to one that this
  // object owns.
  if (m_HasCDefListing) BuildCDefListing(std::make_unique<Member>(*deftype.m_CDefCount), *m_CopiesCDefEntry);
  m_Controls.reserve(deftype.m_Controls.size());
  for (const auto& control : deftype.m_Controls) m_Controls.push_back(std::make_unique<Control>(*control));
}

DefinitionType::~DefinitionType() = default;

// Each listing entry names a CDef through the names table, points at the record holding its
// data, and at the record of this type that it inherits from. Types handed out as copies
// anchor the restrictions at the start of the tested name.
std::shared_ptr<const MemberCollection> DefinitionType::CDefEntry(const std::string& typeName, bool anchored) {
  const std::string prefix = anchored ? "^" : "";
  const auto cdefLink = [&](LinkDestination to, const std::string& restriction) {
    return std::make_shared<const GameBIN::Link>(to, prefix + restriction);
  };
  auto entry = std::make_shared<MemberCollection>();
  entry->AddMember(std::make_unique<Member>(MemberType::UINT, "CDefName", std::string(),
                                            cdefLink(LinkDestination::NamesBINEnum, "C.*Def")));
  entry->AddMember(std::make_unique<Member>(MemberType::INT, "CDefDataEntry", std::string(),
                                            cdefLink(LinkDestination::GameBINEntryID, "C.*Def")));
  entry->AddMember(std::make_unique<Member>(MemberType::INT, "InheritedEntryID", std::string(),
                                            cdefLink(LinkDestination::GameBINEntryID, typeName)));
  return entry;
}

void DefinitionType::BuildCDefListing(std::unique_ptr<Member> count, const MemberCollection& entry) {
  // The count has to be in place first, because the array is built on a reference to it. Replacing
  // m_CDefCount alone later would leave the array tied to a destroyed member.
  m_CDefCount = std::move(count);
  m_CDefs = std::make_unique<ArrayMember>("CDefs", std::nullopt, *m_CDefCount);
  m_CDefs->ElementMembers() = MemberCollection(entry);
}

void DefinitionType::AddControl(std::unique_ptr<Control> control) {
  // The read, write and print loops dereference the controls unchecked, so an empty pointer must
  // not get into the list.
  if (!control) throw std::invalid_argument("DefinitionType.AddControl: no control");
  m_Controls.push_back(std::move(control));
}

int32_t DefinitionType::ReadIn(const uint8_t* data, int32_t length, bool IsXBox) {
  ByteReader in = RecordReader(data, length);
  // Checked before the first flag is set, so a record of two bytes leaves the type as it was.
  if (in.Remaining() < kFlagBytes) throw RecordError("Buffer underrun reading the flag bytes of " + m_Name + ".", 0);
  m_Bool1 = in.ReadU8() != 0;
  m_Bool2 = in.ReadU8() != 0;
  m_Bool3 = in.ReadU8() != 0;
  if (m_HasCDefListing) {
    // Clearing first means that a record cut off inside the count leaves no entries from the
    // record read before.
    m_CDefs->Elements().clear();
    // The position is taken before the lambda runs, so an error gets the offset where the item
    // starts, not where reading stopped. The count must be decoded before the array, which takes
    // its length from it.
    RecordError::At(in.Position(), [&] { m_CDefCount->ReadIn(in); });
    RecordError::At(in.Position(), [&] { m_CDefs->ReadIn(in); });
  }
  for (auto& control : m_Controls) {
    // Only the controls are given the format; the flags and the listing are the same in both.
    RecordError::At(in.Position(), [&] { control->ReadIn(in, IsXBox); });
  }
  return BytesDone(in.Position());
}

int32_t DefinitionType::ReadIn(std::span<const uint8_t> record, bool isXBox) {
  return ReadIn(record.data(), ClampedLength(record.size()), isXBox);
}

int32_t DefinitionType::Write(uint8_t* data, int32_t length, bool IsXBox) {
  ByteWriter out = RecordWriter(data, length);
  if (out.Room() < kFlagBytes) throw RecordError("Buffer underrun writing the flag bytes of " + m_Name + ".", 0);
  out.WriteU8(m_Bool1 ? 1 : 0);
  out.WriteU8(m_Bool2 ? 1 : 0);
  out.WriteU8(m_Bool3 ? 1 : 0);
  if (m_HasCDefListing) {
    // Takes the count from the entries present now. Without this step, an entry added or removed
    // since reading would leave a count that disagrees with the entries written after it.
    RecordError::At(out.Position(), [&] { m_CDefs->UpdateCount(); });
    RecordError::At(out.Position(), [&] { m_CDefCount->Write(out); });
    RecordError::At(out.Position(), [&] { m_CDefs->Write(out); });
  }
  for (auto& control : m_Controls) {
    RecordError::At(out.Position(), [&] { control->Write(out, IsXBox); });
  }
  return BytesDone(out.Position());
}

std::vector<uint8_t> DefinitionType::Write(bool isXBox) {
  return WithEncoded(*this, isXBox,
                     [](std::span<const uint8_t> bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); });
}

int32_t DefinitionType::ReadIn(const Archives::GameBINEntry& ent) {
  return ReadIn(ent.GetData(), ent.Length(), ent.IsXBox());
}

void DefinitionType::Write(Archives::GameBINEntry& ent) {
  // SetData runs only after the whole record has been encoded, which is why a failure leaves the
  // old data in place.
  WithEncoded(*this, ent.IsXBox(), [&](std::span<const uint8_t> bytes) { ent.SetData(bytes); });
}

void DefinitionType::WriteKeepingTail(Archives::GameBINEntry& ent, int32_t consumed) {
  if (consumed < 0 || consumed > ent.Length()) {
    throw std::out_of_range("DefinitionType.WriteKeepingTail: " + std::to_string(consumed) + " bytes consumed of " +
                            std::to_string(ent.Length()));
  }
  const std::span<const uint8_t> tail(ent.GetData() + consumed, static_cast<size_t>(ent.Length() - consumed));
  WithEncoded(*this, ent.IsXBox(), [&](std::span<const uint8_t> bytes) {
    // The tail still points into the entry's old data, so both parts are joined in a new vector
    // before SetData replaces that data. With 10 old bytes of which 8 were consumed, and 12 newly
    // encoded, the entry ends up with 12 + 2 = 14 bytes.
    std::vector<uint8_t> data;
    data.reserve(bytes.size() + tail.size());
    data.insert(data.end(), bytes.begin(), bytes.end());
    data.insert(data.end(), tail.begin(), tail.end());
    ent.SetData(data);
  });
}

std::string DefinitionType::Print(const Archives::GameBINEntry& ent) {
  return Print({ent.GetData(), static_cast<size_t>(ent.Length())}, ent.IsXBox());
}

std::string DefinitionType::Print(std::span<const uint8_t> record, bool isXBox) {
  // Overwrites the values held by this type; a record that fails to decode raises before any text
  // is built.
  ReadIn(record, isXBox);
  std::string text;
  for (const auto& control : m_Controls) {
    text += "Control: " + Control::HexText(control->ID()) + " - " + control->Name();
    text += kLineBreak;
    const MemberCollection& members = control->Members();
    for (int32_t i = 0; i < members.Count(); ++i) {
      text += "     " + members.ItemToString(i);
      // An array's text already ends with a line break, so this one leaves a blank line after it.
      text += kLineBreak;
    }
  }
  return text;
}

}  // namespace Myrel::ContentManagement::GameBIN
