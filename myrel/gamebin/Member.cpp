#include "myrel/gamebin/Member.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/gamebin/RecordError.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {

static_assert(std::endian::native == std::endian::little, "big-endian hosts are not supported");

template <typename T>
T Load(const uint8_t* data) {
  T value;
  std::memcpy(&value, data, sizeof(T));
  return value;
}

template <typename T>
void Store(uint8_t* data, T value) {
  std::memcpy(data, &value, sizeof(T));
}

// Every not-a-number FLOAT is written with one bit pattern, whatever its payload or sign.
constexpr uint32_t kFloatNaNBits = 0xFFFFFFFF;

}  // namespace

Member::Member(MemberType type, std::string name, std::optional<std::string> comments,
               std::shared_ptr<const GameBIN::Link> link)
    : m_Shape(std::make_shared<const Shape>(Shape{type, std::move(name), std::move(comments), std::move(link)})),
      m_Value(BlankValue(type)) {}

Member::Member(const Member& member) : m_Shape(member.m_Shape), m_Value(BlankValue(member.Type())) {}

int32_t Member::Size() const {
  if (Type() != MemberType::STRING) return MemberTypeWidth(Type());
  const auto& text = std::get<std::string>(m_Value);
  const size_t stored = CodePage::IsAscii(text) ? text.size() : CodePage::FromUtf8(text).size();
  return static_cast<int32_t>(stored) + 1;
}

void Member::SetValue(const MemberValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    SetValue(std::string_view(*text));
    return;
  }
  if (KindOf(value) != Type()) {
    throw Error("Invalid type: member " + Name() + " (" + MemberTypeLowerName(Type()) +
                ") cannot take a value of type " + MemberTypeLowerName(KindOf(value)) + ".");
  }
  m_Value = value;
}

void Member::SetValue(std::string_view text) {
  // A zero byte ends a STRING in the record, so the rest of the text would be read as the
  // members that follow it.
  if (Type() == MemberType::STRING && text.find('\0') != std::string_view::npos) {
    throw Error("Text for member " + Name() + " cannot contain a zero character.");
  }
  m_Value = ParseMemberValue(Type(), text);
}

void Member::FailUnderrun(std::string_view direction) const {
  throw RecordError("Buffer underrun " + std::string(direction) + " " + Name() + ".", 0);
}

int32_t Member::ReadIn(const uint8_t* data, int32_t length) {
  const MemberType type = Type();
  const int32_t room = std::max(length, 0);
  if (type == MemberType::STRING) {
    const uint8_t* end = data + room;
    const uint8_t* zero = room == 0 ? end : std::find(data, end, uint8_t{0});
    if (zero == end) FailUnderrun("reading");
    const std::string_view stored(reinterpret_cast<const char*>(data), static_cast<size_t>(zero - data));
    if (CodePage::IsAscii(stored)) {
      std::get<std::string>(m_Value).assign(stored);  // keeps the room of the text read before
    } else {
      m_Value = CodePage::ToUtf8(stored);
    }
    return static_cast<int32_t>(stored.size()) + 1;
  }
  const int32_t width = MemberTypeWidth(type);
  if (room < width) FailUnderrun("reading");
  switch (type) {
    case MemberType::INT:
      m_Value = Load<int32_t>(data);
      break;
    case MemberType::UINT:
      m_Value = Load<uint32_t>(data);
      break;
    case MemberType::SHORT:
      m_Value = Load<int16_t>(data);
      break;
    case MemberType::USHORT:
      m_Value = Load<uint16_t>(data);
      break;
    case MemberType::CHAR:
      m_Value = Load<int8_t>(data);
      break;
    case MemberType::BYTE:
      m_Value = Load<uint8_t>(data);
      break;
    case MemberType::FLOAT:
      m_Value = Load<float>(data);
      break;
    case MemberType::DOUBLE:
      m_Value = Load<double>(data);
      break;
    case MemberType::STRING:
      break;
  }
  return width;
}

int32_t Member::ReadIn(std::span<const uint8_t> bytes, int32_t offset) {
  if (offset < 0 || static_cast<size_t>(offset) > bytes.size()) {
    throw std::out_of_range("Member.ReadIn: offset " + std::to_string(offset) + " outside an array of " +
                            std::to_string(bytes.size()) + " bytes");
  }
  const size_t available = bytes.size() - static_cast<size_t>(offset);
  const auto length = static_cast<int32_t>(std::min<size_t>(available, std::numeric_limits<int32_t>::max()));
  return ReadIn(bytes.data() + offset, length);
}

int32_t Member::Write(uint8_t* data, int32_t length) const {
  const MemberType type = Type();
  if (type == MemberType::STRING) {
    const std::string& text = std::get<std::string>(m_Value);
    return CodePage::IsAscii(text) ? WriteStored(data, length, text)
                                   : WriteStored(data, length, CodePage::FromUtf8(text));
  }
  const int32_t width = MemberTypeWidth(type);
  if (length < width) FailUnderrun("writing");
  switch (type) {
    case MemberType::INT:
      Store(data, std::get<int32_t>(m_Value));
      break;
    case MemberType::UINT:
      Store(data, std::get<uint32_t>(m_Value));
      break;
    case MemberType::SHORT:
      Store(data, std::get<int16_t>(m_Value));
      break;
    case MemberType::USHORT:
      Store(data, std::get<uint16_t>(m_Value));
      break;
    case MemberType::CHAR:
      Store(data, std::get<int8_t>(m_Value));
      break;
    case MemberType::BYTE:
      Store(data, std::get<uint8_t>(m_Value));
      break;
    case MemberType::FLOAT: {
      const float value = std::get<float>(m_Value);
      Store(data, std::isnan(value) ? kFloatNaNBits : std::bit_cast<uint32_t>(value));
      break;
    }
    case MemberType::DOUBLE:
      Store(data, std::get<double>(m_Value));
      break;
    case MemberType::STRING:
      break;
  }
  return width;
}

int32_t Member::WriteStored(uint8_t* data, int32_t length, std::string_view bytes) const {
  const auto size = static_cast<int64_t>(bytes.size()) + 1;
  if (length < size) FailUnderrun("writing");
  std::memcpy(data, bytes.data(), bytes.size());
  data[bytes.size()] = 0;
  return static_cast<int32_t>(size);
}

std::string Member::ToString() const { return "(" + MemberTypeLowerName(Type()) + ")" + Name() + ": " + ValueText(); }

}  // namespace Myrel::ContentManagement::GameBIN
