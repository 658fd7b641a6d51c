/*
 * Converts one typed value between the variant held in memory, its text and its bytes in a record.
 * Kind, name, comments and link sit in a Shape shared between copies, while each Member holds a
 * value of its own. Reading, writing and sizing choose the variant's alternative by Type(), so
 * whatever sets the value must keep it in the member's kind. The pointer and span forms only build
 * a cursor and pass it to the cursor forms, which check the room before they touch the value or
 * the buffer.
 */
#include "myrel/gamebin/Member.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/gamebin/RecordError.h"
#include "myrel/gamebin/internal/RecordCursor.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {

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
  // The value is held as UTF-8 but stored as 8-bit text, so a text beyond ASCII has to be
  // converted to learn its stored length. An empty text gives 1, for the zero byte alone.
  const size_t stored = CodePage::IsAscii(text) ? text.size() : CodePage::FromUtf8(text).size();
  return static_cast<int32_t>(stored) + 1;
}

void Member::SetValue(const MemberValue& value) {
  // Text goes to the parser before the kind check below, which would otherwise refuse a string for
  // a numeric member.
  if (const auto* text = std::get_if<std::string>(&value)) {
    SetValue(std::string_view(*text));
    return;
  }
  // Numbers are not converted: an int32_t 5 is refused by a SHORT member even though 5 would fit.
  // Storing it would leave the wrong alternative in m_Value, and the std::get for int16_t in Write
  // would throw.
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
  // Parsing ends before the assignment, so a text that does not parse leaves the old value in
  // place.
  m_Value = ParseMemberValue(Type(), text);
}

void Member::FailUnderrun(std::string_view direction) const {
  // The offset is 0 because a member fails at its own start. MemberCollection knows where the item
  // stands and supplies that start through RecordError::At.
  throw RecordError("Buffer underrun " + std::string(direction) + " " + Name() + ".", 0);
}

void Member::ReadIn(ByteReader& in) {
  // Each kind asks for its own width, so that the reader's check of the same room folds into it.
  const auto fits = [&](size_t width) {
    if (in.Remaining() < width) FailUnderrun("reading");
  };
  switch (Type()) {
    case MemberType::INT:
      fits(sizeof(int32_t));
      m_Value = in.ReadI32();
      break;
    case MemberType::UINT:
      fits(sizeof(uint32_t));
      m_Value = in.ReadU32();
      break;
    case MemberType::SHORT:
      fits(sizeof(int16_t));
      m_Value = in.ReadI16();
      break;
    case MemberType::USHORT:
      fits(sizeof(uint16_t));
      m_Value = in.ReadU16();
      break;
    case MemberType::CHAR:
      fits(sizeof(int8_t));
      m_Value = in.ReadI8();
      break;
    case MemberType::BYTE:
      fits(sizeof(uint8_t));
      m_Value = in.ReadU8();
      break;
    case MemberType::FLOAT:
      fits(sizeof(float));
      m_Value = in.ReadF32();
      break;
    case MemberType::DOUBLE:
      fits(sizeof(double));
      m_Value = in.ReadF64();
      break;
    case MemberType::STRING: {
      const auto stored = in.TryReadZStringView();
      // A text has no width to check up front; a missing zero byte in the bytes left is its
      // underrun.
      if (!stored) FailUnderrun("reading");
      // ASCII bytes are the same in UTF-8 and can be taken over as they are; only other text needs
      // the conversion.
      if (CodePage::IsAscii(*stored)) {
        std::get<std::string>(m_Value).assign(*stored);  // keeps the room of the text read before
      } else {
        m_Value = CodePage::ToUtf8(*stored);
      }
      break;
    }
  }
}

int32_t Member::ReadIn(const uint8_t* data, int32_t length) {
  ByteReader in = RecordReader(data, length);
  ReadIn(in);
  return BytesDone(in.Position());
}

int32_t Member::ReadIn(std::span<const uint8_t> bytes, int32_t offset) {
  // An offset equal to the size is accepted and leaves zero bytes, so the read then fails as an
  // underrun and not as out_of_range.
  if (offset < 0 || static_cast<size_t>(offset) > bytes.size()) {
    throw std::out_of_range("Member.ReadIn: offset " + std::to_string(offset) + " outside an array of " +
                            std::to_string(bytes.size()) + " bytes");
  }
  const size_t available = bytes.size() - static_cast<size_t>(offset);
  // Capped before the cast, since a longer span would not fit the int32_t length and could turn
  // negative.
  const auto length = static_cast<int32_t>(std::min<size_t>(available, std::numeric_limits<int32_t>::max()));
  return ReadIn(bytes.data() + offset, length);
}

void Member::Write(ByteWriter& out) const {
  // Each kind asks for its own width, so that the writer's check of the same room folds into it.
  const auto fits = [&](size_t width) {
    if (out.Room() < width) FailUnderrun("writing");
  };
  switch (Type()) {
    case MemberType::INT:
      fits(sizeof(int32_t));
      out.WriteI32(std::get<int32_t>(m_Value));
      break;
    case MemberType::UINT:
      fits(sizeof(uint32_t));
      out.WriteU32(std::get<uint32_t>(m_Value));
      break;
    case MemberType::SHORT:
      fits(sizeof(int16_t));
      out.WriteI16(std::get<int16_t>(m_Value));
      break;
    case MemberType::USHORT:
      fits(sizeof(uint16_t));
      out.WriteU16(std::get<uint16_t>(m_Value));
      break;
    case MemberType::CHAR:
      fits(sizeof(int8_t));
      out.WriteI8(std::get<int8_t>(m_Value));
      break;
    case MemberType::BYTE:
      fits(sizeof(uint8_t));
      out.WriteU8(std::get<uint8_t>(m_Value));
      break;
    case MemberType::FLOAT: {
      fits(sizeof(float));
      const float value = std::get<float>(m_Value);
      // Only FLOAT is normalized. A NaN read with other bits is therefore written back with
      // different bytes, while a DOUBLE is handed on unchanged.
      if (std::isnan(value)) {
        out.WriteU32(kFloatNaNBits);
      } else {
        out.WriteF32(value);
      }
      break;
    }
    case MemberType::DOUBLE:
      fits(sizeof(double));
      out.WriteF64(std::get<double>(m_Value));
      break;
    case MemberType::STRING: {
      const std::string& text = std::get<std::string>(m_Value);
      if (CodePage::IsAscii(text)) {
        WriteStored(out, text);
      } else {
        // The converted text is a temporary that lives until the call returns, which covers the
        // view WriteStored takes.
        WriteStored(out, CodePage::FromUtf8(text));
      }
      break;
    }
  }
}

int32_t Member::Write(uint8_t* data, int32_t length) const {
  ByteWriter out = RecordWriter(data, length);
  Write(out);
  return BytesDone(out.Position());
}

void Member::WriteStored(ByteWriter& out, std::string_view bytes) const {
  // Equal room is too little: "sword" has 5 bytes and needs 6.
  if (out.Room() <= bytes.size()) FailUnderrun("writing");  // the text and its zero byte
  out.WriteZString(bytes);
}

std::string Member::ToString() const { return "(" + MemberTypeLowerName(Type()) + ")" + Name() + ": " + ValueText(); }

}  // namespace Myrel::ContentManagement::GameBIN
