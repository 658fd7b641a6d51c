/*
 * Converts text between Windows-1252, UTF-8 and UTF-16LE, one code point at a time. DecodeUtf8 and
 * AppendUtf8 are the shared UTF-8 ends; CodePointOfByte and ByteOfCodePoint map the 8-bit side,
 * and the UTF-16 functions join or split surrogate pairs. The lossy conversions put a '?' where
 * decoding or mapping fails, while FromUtf8Exact and RequireUtf16Convertible throw an Error that
 * names the place.
 */
#include "myrel/common/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "myrel/common/Error.h"

namespace Myrel::CodePage {

namespace {

// Code points of the bytes 0x80..0x9F; every other byte is its own code point.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t CodePointOfByte(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

// The inverse of CodePointOfByte. Code points 0x80 to 0x9F must be looked up too: U+0081 is in the
// table and gives 0x81, but U+0080 is not and gives nothing, since byte 0x80 stands for U+20AC.
std::optional<uint8_t> ByteOfCodePoint(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<uint8_t>(cp);
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == cp) return static_cast<uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

// Lets surrogates through: U+D800 takes the three-byte branch and becomes ED A0 80, which
// DecodeUtf8 reads back as the same unit.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one code point at `pos` and advances past it. Surrogate code points are accepted (see
// the header); an invalid or overlong sequence yields nothing and advances by one byte.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  // The caller keeps `pos` below the size of the text, so there is a lead byte to read.
  const uint8_t lead = byte(pos);
  size_t length;
  char32_t cp;
  // The lowest code point that needs this length; a lower result means an overlong sequence.
  char32_t minimum;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return std::nullopt;
  }
  // A sequence cut short by the end of the text fails here, before its missing bytes are read.
  if (text.size() - pos < length) {
    ++pos;
    return std::nullopt;
  }
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh: in
      // C3 41 the 'A' survives.
      ++pos;
      return std::nullopt;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  // C0 AF decodes to 0x2F, below the 0x80 that two bytes start from; F4 90 80 80 gives 0x110000,
  // past the last code point.
  if (cp < minimum || cp > 0x10FFFF) {
    ++pos;
    return std::nullopt;
  }
  pos += length;
  return cp;
}

bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Control characters are named by their number alone, so that the message stays one plain line.
bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

std::string CodePointText(char32_t cp) {
  // Holds "U+", up to eight hex digits and the terminating zero.
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(cp));
  if (IsControl(cp)) return number;
  std::string text = "'";
  AppendUtf8(text, cp);
  return text + "' (" + number + ")";
}

[[noreturn]] void FailUnmappable(std::string_view what, char32_t cp, size_t character) {
  throw Error(std::string(what) + ": " + CodePointText(cp) + " at character " + std::to_string(character) +
              " has no 8-bit form in Windows-1252");
}

[[noreturn]] void FailInvalid(std::string_view what, uint8_t byte, size_t offset) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  throw Error(std::string(what) + ": byte " + hex + " at byte offset " + std::to_string(offset) +
              " is not valid UTF-8");
}

}  // namespace

// Plain ASCII is the same text in Windows-1252 and UTF-8, and copies as it is.
std::string ToUtf8(std::string_view windows1252) {
  if (IsAscii(windows1252)) return std::string(windows1252);
  std::string out;
  out.reserve(windows1252.size());
  for (char c : windows1252) AppendUtf8(out, CodePointOfByte(static_cast<uint8_t>(c)));
  return out;
}

std::string FromUtf8(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  // Enough without growing, as each step takes at least one byte and puts out exactly one.
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const auto cp = DecodeUtf8(utf8, pos);
    const auto byte = cp ? ByteOfCodePoint(*cp) : std::nullopt;
    out.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return out;
}

std::string FromUtf8Exact(std::string_view utf8, std::string_view what) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  size_t character = 0;
  for (size_t pos = 0; pos < utf8.size();) {
    // Kept because DecodeUtf8 moves `pos` on, while the message names the byte where the sequence
    // starts.
    const size_t start = pos;
    ++character;
    const auto cp = DecodeUtf8(utf8, pos);
    // DecodeUtf8 accepts surrogates, so they are refused here, before the mapping would report
    // them as characters with no 8-bit form.
    if (!cp || IsSurrogate(*cp)) FailInvalid(what, static_cast<uint8_t>(utf8[start]), start);
    const auto byte = ByteOfCodePoint(*cp);
    if (!byte) FailUnmappable(what, *cp, character);
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

// Without a branch per byte: most names are plain ASCII and take this test on every load.
bool IsAscii(std::string_view text) {
  // A high bit set in one byte survives the OR, so a single comparison answers for the whole text.
  // Empty text counts as ASCII.
  unsigned char any = 0;
  for (const char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

std::string Utf16LeToUtf8(std::span<const uint8_t> utf16le) {
  std::string out;
  out.reserve(utf16le.size());
  // An odd last byte forms no unit and is dropped by the division.
  const size_t units = utf16le.size() / 2;
  const auto unit = [&](size_t i) -> char32_t { return utf16le[2 * i] | (utf16le[2 * i + 1] << 8); };
  for (size_t i = 0; i < units; ++i) {
    const char32_t u = unit(i);
    // A high surrogate is joined only with a low one right behind it; otherwise it falls through
    // and is written alone.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::vector<uint8_t> Utf8ToUtf16Le(std::string_view utf8) {
  std::vector<uint8_t> out;
  out.reserve(utf8.size() * 2);
  const auto put = [&](char32_t u) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  };
  for (size_t pos = 0; pos < utf8.size();) {
    const auto cp = DecodeUtf8(utf8, pos);
    if (!cp) {
      put(u'?');
    } else if (*cp >= 0x10000) {
      // 0x1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its lower ten, 0x200,
      // give DE00.
      put(0xD800 + ((*cp - 0x10000) >> 10));
      put(0xDC00 + ((*cp - 0x10000) & 0x3FF));
    } else {
      // An encoded surrogate also comes this way and goes out as the single unit it was.
      put(*cp);
    }
  }
  return out;
}

void RequireUtf16Convertible(std::string_view utf8, std::string_view what) {
  if (IsAscii(utf8)) return;
  for (size_t pos = 0; pos < utf8.size();) {
    const size_t start = pos;
    if (!DecodeUtf8(utf8, pos)) FailInvalid(what, static_cast<uint8_t>(utf8[start]), start);
  }
}

}  // namespace Myrel::CodePage
