#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/gamebin/Link.h"
#include "myrel/gamebin/MemberType.h"
#include "myrel/gamebin/MemberValue.h"

namespace Myrel::ContentManagement::GameBIN {

// One typed, named value of a game definition record, optionally a link to another asset or
// record. Values are little-endian in a record; STRING is 8-bit text ending in a zero byte.
class MYREL_CM_API Member {
 public:
  Member(MemberType type, std::string name, std::optional<std::string> comments,
         std::shared_ptr<const GameBIN::Link> link);
  // The structure only: type, name, comments and the same Link; the value starts blank.
  explicit Member(const Member& member);
  Member& operator=(const Member&) = delete;

  MemberType Type() const { return m_Shape->type; }
  const std::string& Name() const { return m_Shape->name; }
  const std::optional<std::string>& Comments() const { return m_Shape->comments; }
  // None when the member is a plain value.
  const GameBIN::Link* Link() const { return m_Shape->link.get(); }
  const std::shared_ptr<const GameBIN::Link>& SharedLink() const { return m_Shape->link; }

  // Bytes of the value in a record: the kind's width, or for STRING its 8-bit characters + 1.
  int32_t Size() const;

  const MemberValue& Value() const { return m_Value; }
  // The value's text (see FormatMemberValue).
  std::string ValueText() const { return FormatMemberValue(m_Value); }

  // A text is parsed by the member's kind; a number must be exactly of the member's kind.
  // On failure the value stays as it was and Myrel::Error is raised.
  void SetValue(const MemberValue& value);
  void SetValue(std::string_view text);
  void SetValue(const std::string& text) { SetValue(std::string_view(text)); }
  void SetValue(const char* text) { SetValue(std::string_view(text)); }

  // Decodes the value from the bytes left in `in` and moves past them. Fails with
  // "Buffer underrun reading <Name>." when the value does not fit, leaving it and `in` unchanged.
  void ReadIn(ByteReader& in);
  // The same from at most `length` bytes; returns the bytes consumed.
  int32_t ReadIn(const uint8_t* data, int32_t length);
  // Decodes from `bytes` starting at `offset`; std::out_of_range when `offset` is outside.
  int32_t ReadIn(std::span<const uint8_t> bytes, int32_t offset);
  // Encodes the value into `out`. Fails with "Buffer underrun writing <Name>." and writes
  // nothing when the value does not fit the writer's room.
  void Write(ByteWriter& out) const;
  // The same into at most `length` bytes; returns the bytes written.
  int32_t Write(uint8_t* data, int32_t length) const;

  // "(" + lower-case kind + ")" + Name + ": " + value text, e.g. "(int)Health: 100".
  std::string ToString() const;

 private:
  [[noreturn]] void FailUnderrun(std::string_view direction) const;
  // Writes a STRING's 8-bit bytes and the zero byte that ends them.
  void WriteStored(ByteWriter& out, std::string_view bytes) const;

  // What a member and all its copies share; it never changes, so a copy costs no text copies.
  struct Shape {
    MemberType type;
    std::string name;
    std::optional<std::string> comments;
    std::shared_ptr<const GameBIN::Link> link;
  };

  std::shared_ptr<const Shape> m_Shape;
  MemberValue m_Value;
};

}  // namespace Myrel::ContentManagement::GameBIN
