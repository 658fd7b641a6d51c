/*
 * Turns the body of a .X file into tokens, and pulls single numbers and strings out of it, in text
 * or binary form. The reader's position doubles as an index into m_Body, so both must cover the
 * same bytes. Next hands out structure and first drops what is left of a binary list, while
 * ReadUInt and ReadFloat keep that list going from call to call. m_List and m_ListLeft describe
 * the values that start at the current position, which is why position and list state are saved
 * and restored together.
 */
#include "myrel/graphics/gfx/internal/XFileTokens.h"

#include <charconv>
#include <cstring>

namespace Myrel::ContentManagement::gfx {

namespace {

// Binary token codes.
enum : uint16_t {
  kName = 1,
  kString = 2,
  kInteger = 3,
  kGuid = 5,
  kIntegerList = 6,
  kFloatList = 7,
  kOpenBrace = 10,
  kCloseBrace = 11,
  kOpenParen = 12,
  kCloseParen = 13,
  kOpenBracket = 14,
  kCloseBracket = 15,
  kOpenAngle = 16,
  kCloseAngle = 17,
  kDot = 18,
  kComma = 19,
  kSemicolon = 20,
  kTemplate = 31,
  kFirstType = 40,  // WORD, DWORD, FLOAT, DOUBLE, CHAR, UCHAR, SWORD, SDWORD, VOID, LPSTR,
  kLastType = 53,   // UNICODE, CSTRING, ARRAY
};

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0; }

// A word ends before one of these bytes. Signs, dots, '#' and '/' are not among them, so
// "-1.#IND00" stays one word and "a//b" does not start a comment.
bool IsDelimiter(uint8_t c) {
  switch (c) {
    case '{':
    case '}':
    case '(':
    case ')':
    case '[':
    case ']':
    case '<':
    case '>':
    case ',':
    case ';':
    case '"':
      return true;
    default:
      return IsSpace(c);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "1", "-2.5", ".5", "-.5", "+3", "-1.#QNAN0"; a name may begin with "-" too ("-arm" is " arm"
// made .X-safe), but never with "-" and a letter.
bool IsNumberText(std::string_view w) {
  size_t i = 0;
  if (i < w.size() && (w[i] == '-' || w[i] == '+')) ++i;
  if (i < w.size() && w[i] == '.') ++i;
  return i < w.size() && IsDigit(w[i]);
}

}  // namespace

XFileTokens::XFileTokens(std::span<const uint8_t> body, bool binary, bool doubles, std::string source,
                         uint64_t baseOffset)
    : m_Reader(body, std::move(source), baseOffset), m_Body(body), m_Binary(binary), m_Doubles(doubles) {}

void XFileTokens::Restore(const State& s) {
  m_Reader.Seek(s.position);
  m_List = s.list;
  m_ListLeft = s.left;
}

XFileTokens::Token XFileTokens::Peek() {
  // Next may drop a list on the way, so the saved state brings back its unread values as well as
  // the position.
  const State saved = Save();
  const Token token = Next();
  Restore(saved);
  return token;
}

void XFileTokens::DropList() {
  if (m_List != List::None) {
    // Three values left in a list of doubles skip 24 bytes; integers take 4 bytes each even when
    // the file's floats are doubles.
    const size_t size = m_List == List::Floats && m_Doubles ? 8 : 4;
    m_Reader.Skip(size_t{m_ListLeft} * size);
  }
  m_List = List::None;
  m_ListLeft = 0;
}

XFileTokens::Token XFileTokens::Next() {
  if (m_Binary) {
    DropList();
    return NextBinary();
  }
  return NextText();
}

size_t XFileTokens::RequireValues(uint64_t count, size_t valuesPerItem, std::string_view what) const {
  // Ten items of three values need 60 bytes in text, a digit and a separator for each value, and
  // 120 in binary.
  return m_Reader.RequireCount(count, (m_Binary ? 4 : 2) * valuesPerItem, what);
}

// ---- text ----

void XFileTokens::SkipSpaceAndComments() {
  size_t i = m_Reader.Position();
  const size_t size = m_Body.size();
  // A comment stops at the newline, which the next round takes as space, so runs of comments and
  // blank lines are passed in one call.
  while (i < size) {
    const uint8_t c = m_Body[i];
    if (IsSpace(c)) {
      ++i;
    } else if (c == '#' || (c == '/' && i + 1 < size && m_Body[i + 1] == '/')) {
      while (i < size && m_Body[i] != '\n') ++i;
    } else {
      break;
    }
  }
  m_Reader.Seek(i);
}

std::string_view XFileTokens::TakeText(size_t from, size_t to) {
  m_Reader.Seek(from);
  // The result is a view that owns nothing. The reader is left at `to`, which for strings and
  // GUIDs is the closing mark that the caller then skips.
  const auto bytes = m_Reader.ReadBytes(to - from);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

XFileTokens::Token XFileTokens::NextText() {
  SkipSpaceAndComments();
  const size_t start = m_Reader.Position();
  const size_t size = m_Body.size();
  if (start == size) return {Kind::End, {}, start};
  const uint8_t c = m_Body[start];
  switch (c) {
    case '{':
      m_Reader.Skip(1);
      return {Kind::OpenBrace, {}, start};
    case '}':
      m_Reader.Skip(1);
      return {Kind::CloseBrace, {}, start};
    case ',':
      m_Reader.Skip(1);
      return {Kind::Comma, {}, start};
    case ';':
      m_Reader.Skip(1);
      return {Kind::Semicolon, {}, start};
    case '(':
    case ')':
    case '[':
    case ']':
    case '>':
      m_Reader.Skip(1);
      return {Kind::Other, {}, start};
    case '"': {
      size_t end = start + 1;
      while (end < size && m_Body[end] != '"') ++end;
      if (end == size) FailAt(start, "a string without its closing quote");
      const std::string_view text = TakeText(start + 1, end);
      m_Reader.Skip(1);
      return {Kind::String, text, start};
    }
    case '<': {
      size_t end = start + 1;
      while (end < size && m_Body[end] != '>' && m_Body[end] != '\n') ++end;
      if (end == size || m_Body[end] != '>') FailAt(start, "a GUID without its closing '>'");
      const std::string_view text = TakeText(start + 1, end);
      m_Reader.Skip(1);
      return {Kind::Guid, text, start};
    }
    default:
      break;
  }
  // The delimiters were all dealt with above or skipped as space, so the word has at least one
  // byte and the call moves on. A new delimiter needs a case of its own in the switch.
  size_t end = start;
  while (end < size && !IsDelimiter(m_Body[end])) ++end;
  const std::string_view text = TakeText(start, end);
  // Only the beginning is tested: "3abc" is a Number here and is turned down when ReadUInt or
  // ReadFloat finds text behind the digits.
  if (IsNumberText(text)) return {Kind::Number, text, start};
  if (text == "template") return {Kind::Template, text, start};
  return {Kind::Name, text, start};
}

// ---- binary ----

XFileTokens::Token XFileTokens::NextBinary() {
  const size_t start = m_Reader.Position();
  if (m_Reader.AtEnd()) return {Kind::End, {}, start};
  // A lone trailing byte cannot hold a token: the file simply ends there.
  if (m_Reader.Remaining() == 1) {
    m_Reader.Skip(1);
    return {Kind::End, {}, start};
  }
  const uint16_t code = m_Reader.ReadU16();
  const auto bytesAsText = [this](uint32_t count, std::string_view what) {
    m_Reader.Require(count, what);
    const auto bytes = m_Reader.ReadBytes(count);
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  switch (code) {
    case kName:
      return {Kind::Name, bytesAsText(m_Reader.ReadU32(), "a name"), start};
    case kString: {
      const std::string_view text = bytesAsText(m_Reader.ReadU32(), "a string");
      // Writers end a string with its separator either as a token of its own or as a 32-bit
      // code; the second form is taken here (a token code 0 never follows a real token).
      if (m_Reader.Remaining() >= 4) {
        const auto next = m_Body.subspan(m_Reader.Position(), 4);
        // The bytes 14 00 00 00 are a semicolon as a 32-bit code and are swallowed. 14 00 0B 00
        // are a semicolon token followed by a closing brace, so they stay for the next call.
        if ((next[0] == kComma || next[0] == kSemicolon) && next[1] == 0 && next[2] == 0 && next[3] == 0) {
          m_Reader.Skip(4);
        }
      }
      return {Kind::String, text, start};
    }
    case kInteger:
      // The value is stepped over here; ReadUInt and ReadFloat go back to position + 2, just
      // behind the 16-bit code, to fetch it.
      m_Reader.Skip(4);
      return {Kind::Number, {}, start};
    case kGuid:
      m_Reader.Skip(16);
      return {Kind::Guid, {}, start};
    case kIntegerList:
    case kFloatList: {
      const uint32_t count = m_Reader.ReadU32();
      const bool floats = code == kFloatList;
      // Checked before the count is kept, so that the later value reads and DropList's skip stay
      // within the body. The reader now stands at the first value.
      m_Reader.RequireCount(count, floats && m_Doubles ? 8 : 4, floats ? "a float list" : "an integer list");
      m_List = floats ? List::Floats : List::Integers;
      m_ListLeft = count;
      return {floats ? Kind::FloatList : Kind::IntegerList, {}, start};
    }
    case kOpenBrace:
      return {Kind::OpenBrace, {}, start};
    case kCloseBrace:
      return {Kind::CloseBrace, {}, start};
    case kComma:
      return {Kind::Comma, {}, start};
    case kSemicolon:
      return {Kind::Semicolon, {}, start};
    case kTemplate:
      return {Kind::Template, {}, start};
    case kOpenParen:
    case kCloseParen:
    case kOpenBracket:
    case kCloseBracket:
    case kOpenAngle:
    case kCloseAngle:
    case kDot:
      return {Kind::Other, {}, start};
    default:
      if (code >= kFirstType && code <= kLastType) return {Kind::Other, {}, start};
      FailAt(start, "unknown binary token " + std::to_string(code));
  }
}

// ---- values ----

// The next value-carrying token, passing over separators; in binary files a list token opens the
// list and is returned so that its values can be taken.
XFileTokens::Token XFileTokens::NextValueToken(std::string_view what) {
  for (;;) {
    // No list value may be pending here, since NextBinary reads a token code at once: ReadUInt and
    // ReadFloat come only with m_ListLeft at 0, and ReadString drops the list first.
    const Token token = m_Binary ? NextBinary() : NextText();
    if (token.kind == Kind::Comma || token.kind == Kind::Semicolon) continue;
    if (token.kind == Kind::End) FailAt(token.position, "the file ends before " + std::string(what));
    return token;
  }
}

uint32_t XFileTokens::ReadUInt(std::string_view what) {
  if (m_Binary) {
    for (;;) {
      if (m_ListLeft > 0) {
        --m_ListLeft;
        if (m_List == List::Integers) return m_Reader.ReadU32();
        const double value = m_Doubles ? m_Reader.ReadF64() : m_Reader.ReadF32();
        // Written as a negated range so that NaN fails too. A fraction is cut off, so 2.7 gives 2,
        // while -0.5 is refused.
        if (!(value >= 0 && value <= 4294967295.0)) FailAt(m_Reader.Position(), "expected " + std::string(what));
        return static_cast<uint32_t>(value);
      }
      m_List = List::None;
      const Token token = NextValueToken(what);
      if (token.kind == Kind::Number) {
        m_Reader.Seek(token.position + 2);
        return m_Reader.ReadU32();
      }
      // A list token has set m_ListLeft, so the next round takes its first value; an empty list
      // leaves 0 and the search goes on.
      if (token.kind != Kind::IntegerList && token.kind != Kind::FloatList) {
        FailAt(token.position, "expected " + std::string(what));
      }
    }
  }
  const Token token = NextValueToken(what);
  uint32_t value = 0;
  const char* end = token.text.data() + token.text.size();
  const char* first = token.text.data();
  // from_chars accepts no leading plus. It also takes no minus for an unsigned type and stops at a
  // dot, so "-1" and "2.5" both fail below.
  if (token.kind == Kind::Number && first != end && *first == '+') ++first;
  const auto result = std::from_chars(first, end, value);
  if (token.kind != Kind::Number || result.ec != std::errc() || result.ptr != end) {
    FailAt(token.position, "expected " + std::string(what) + " (a whole number)");
  }
  return value;
}

float XFileTokens::ReadFloat(std::string_view what) {
  if (m_Binary) {
    for (;;) {
      if (m_ListLeft > 0) {
        --m_ListLeft;
        if (m_List == List::Integers) return static_cast<float>(m_Reader.ReadU32());
        return m_Doubles ? static_cast<float>(m_Reader.ReadF64()) : m_Reader.ReadF32();
      }
      m_List = List::None;
      const Token token = NextValueToken(what);
      if (token.kind == Kind::Number) {
        m_Reader.Seek(token.position + 2);
        return static_cast<float>(m_Reader.ReadU32());
      }
      if (token.kind != Kind::IntegerList && token.kind != Kind::FloatList) {
        FailAt(token.position, "expected " + std::string(what));
      }
    }
  }
  const Token token = NextValueToken(what);
  if (token.kind != Kind::Number) FailAt(token.position, "expected " + std::string(what) + " (a number)");
  const char* first = token.text.data();
  const char* end = first + token.text.size();
  if (*first == '+') ++first;
  float value = 0;
  const auto result = std::from_chars(first, end, value);
  if (result.ec == std::errc::result_out_of_range) return 0;
  if (result.ec != std::errc()) FailAt(token.position, "expected " + std::string(what) + " (a number)");
  if (result.ptr != end) {
    // Some exporters print a value that is not a number as "1.#QNAN0" or "-1.#IND00".
    const std::string_view rest(result.ptr, static_cast<size_t>(end - result.ptr));
    // The two forms cover a parse that stopped behind the dot of "1.#QNAN0" and one that stopped
    // before it.
    if (rest.starts_with("#") || rest.starts_with(".#")) return 0;
    FailAt(token.position, "expected " + std::string(what) + " (a number)");
  }
  return value;
}

std::string XFileTokens::ReadString(std::string_view what) {
  if (m_Binary) DropList();
  const Token token = NextValueToken(what);
  // An unquoted word counts as a string too, unless it looks like a number or is the word
  // "template".
  if (token.kind != Kind::String && token.kind != Kind::Name) {
    FailAt(token.position, "expected " + std::string(what) + " (a string)");
  }
  return std::string(token.text);
}

}  // namespace Myrel::ContentManagement::gfx
