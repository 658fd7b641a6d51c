/*
 * Splits header text into tokens over a ByteReader shared with the caller, whose position is the
 * only state. The number and token readers skip whitespace and comments, consume bytes up to the
 * first that does not belong and seek back to it, so the next read starts exactly there.
 */
#include "myrel/graphics/gfx/internal/NetpbmTokens.h"

namespace Myrel::ContentManagement::gfx {

namespace {
bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
}  // namespace

void NetpbmTokens::SkipSpaceAndComments() {
  while (!m_Reader.AtEnd()) {
    const size_t start = m_Reader.Position();
    const uint8_t c = m_Reader.ReadU8();
    if (c == '#') {
      while (!m_Reader.AtEnd() && m_Reader.ReadU8() != '\n') {
      }
    } else if (!IsSpace(c)) {
      m_Reader.Seek(start);
      return;
    }
  }
}

uint32_t NetpbmTokens::ReadNumber(uint32_t minimum, uint32_t maximum, std::string_view what) {
  SkipSpaceAndComments();
  const size_t start = m_Reader.Position();
  uint64_t value = 0;
  size_t digits = 0;
  while (!m_Reader.AtEnd()) {
    const size_t here = m_Reader.Position();
    const uint8_t c = m_Reader.ReadU8();
    if (!IsDigit(c)) {
      m_Reader.Seek(here);
      break;
    }
    value = value * 10 + (c - '0');
    ++digits;
    // Checked after each digit, so a long run of digits fails before the 64-bit value can
    // overflow.
    if (value > maximum) m_Reader.FailAt(start, std::string(what) + " is larger than " + std::to_string(maximum));
  }
  // Covers the end of the data as well as a byte such as '-', so a signed number is refused here.
  if (digits == 0) m_Reader.FailAt(start, "expected a number for " + std::string(what));
  if (value < minimum) m_Reader.FailAt(start, std::string(what) + " is smaller than " + std::to_string(minimum));
  return static_cast<uint32_t>(value);
}

std::string NetpbmTokens::ReadToken(std::string_view what) {
  SkipSpaceAndComments();
  const size_t start = m_Reader.Position();
  std::string token;
  while (!m_Reader.AtEnd()) {
    const size_t here = m_Reader.Position();
    const uint8_t c = m_Reader.ReadU8();
    // A '#' ends a token even with no space before it: "PF#note" yields "PF".
    if (IsSpace(c) || c == '#') {
      m_Reader.Seek(here);
      break;
    }
    token += static_cast<char>(c);
    if (token.size() > 64) m_Reader.FailAt(start, std::string(what) + " is too long");
  }
  if (token.empty()) m_Reader.FailAt(start, "expected " + std::string(what));
  return token;
}

// Takes exactly one byte and skips no comments, because the binary data that follows may itself
// begin with bytes that look like whitespace or '#'.
void NetpbmTokens::ReadSeparator() {
  const size_t start = m_Reader.Position();
  if (!IsSpace(m_Reader.ReadU8())) m_Reader.FailAt(start, "expected whitespace before the pixel data");
}

}  // namespace Myrel::ContentManagement::gfx
