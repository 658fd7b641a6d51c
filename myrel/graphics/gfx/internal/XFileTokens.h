#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "myrel/common/ByteReader.h"

namespace Myrel::ContentManagement::gfx {

// The token stream of the body of a DirectX .X file (what follows the 16-byte header, already
// inflated when the file was compressed), in either encoding:
// - text: names, quoted strings, numbers, GUIDs in angle brackets, the punctuation { } ( ) [ ]
//   < > , ; and comments from "//" or "#" to the end of the line;
// - binary: 16-bit token codes, where names, strings and GUIDs carry their bytes, and the numbers
//   of data objects come in runs (integer lists, lists of 32- or 64-bit floats).
// Structure (braces, names, references) is read with Next and Peek; the numbers and strings of a
// data object's members with ReadUInt, ReadFloat and ReadString, which step over the "," and ";"
// separators and, in binary files, take values one at a time out of the current list. Every
// malformed or truncated construct raises Myrel::FormatError at its offset.
class XFileTokens {
 public:
  enum class Kind {
    End,
    Name,
    String,
    Number,  // a text number, or a binary integer
    Guid,
    IntegerList,
    FloatList,
    OpenBrace,
    CloseBrace,
    Comma,
    Semicolon,
    Template,
    Other,  // other punctuation and the binary type keywords
  };
  struct Token {
    Kind kind = Kind::End;
    std::string_view text;  // names, strings and text numbers
    size_t position = 0;
  };

  XFileTokens(std::span<const uint8_t> body, bool binary, bool doubles, std::string source, uint64_t baseOffset);

  // The next token of the structure; numbers still waiting in a binary list are passed over.
  Token Next();
  Token Peek();

  uint32_t ReadUInt(std::string_view what);
  float ReadFloat(std::string_view what);
  std::string ReadString(std::string_view what);

  size_t Position() const { return m_Reader.Position(); }
  size_t Remaining() const { return m_Reader.Remaining(); }
  // Fails unless `count` values of `what` can still follow (at least two bytes each in text, four
  // in binary), so that a count read from the file never sizes an allocation the file cannot fill.
  size_t RequireValues(uint64_t count, size_t valuesPerItem, std::string_view what) const;
  [[noreturn]] void FailAt(size_t position, std::string_view detail) const { m_Reader.FailAt(position, detail); }

 private:
  enum class List { None, Integers, Floats };
  struct State {
    size_t position;
    List list;
    uint32_t left;
  };

  Token NextText();
  Token NextBinary();
  void SkipSpaceAndComments();
  std::string_view TakeText(size_t from, size_t to);
  Token NextValueToken(std::string_view what);
  void DropList();
  State Save() const { return {m_Reader.Position(), m_List, m_ListLeft}; }
  void Restore(const State& s);

  ByteReader m_Reader;
  std::span<const uint8_t> m_Body;
  bool m_Binary;
  bool m_Doubles;
  List m_List = List::None;
  uint32_t m_ListLeft = 0;
};

}  // namespace Myrel::ContentManagement::gfx
