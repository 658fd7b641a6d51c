#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/common/ArchivesExport.h"

// Conversion between the UTF-8 of the public interface and the text encodings of the files.
//
// 8-bit fields are Windows-1252. The mapping is a bijection over all 256 byte values: the five
// bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control
// characters of the same number, so every file round-trips byte for byte. FromUtf8 turns a
// character with no 8-bit form, or a byte that is not valid UTF-8, into one '?'; FromUtf8Exact
// refuses it instead.
//
// UTF-16LE content converts losslessly as well: a lone surrogate, which UTF-8 cannot express, is
// written as the three-byte sequence of its code unit (the generalised UTF-8 known as WTF-8) and
// read back to the same unit.
namespace Myrel::CodePage {

MYREL_ARCHIVES_API std::string ToUtf8(std::string_view windows1252);
MYREL_ARCHIVES_API std::string FromUtf8(std::string_view utf8);
// The same without loss, for text a user gives, where a '?' in place of a character would go
// unnoticed. Raises Myrel::Error naming `what`, at the first character that has no 8-bit form
// ("speaker: '商' (U+5546) at character 1 has no 8-bit form in Windows-1252", characters counted
// from 1) or the first byte that is not valid UTF-8 ("speaker: byte 0xFF at byte offset 3 is not
// valid UTF-8", offsets from 0; an encoded surrogate is not valid UTF-8 here).
MYREL_ARCHIVES_API std::string FromUtf8Exact(std::string_view utf8, std::string_view what);
// Whether every byte is below 0x80: such text is the same in Windows-1252 and in UTF-8.
MYREL_ARCHIVES_API bool IsAscii(std::string_view text);

MYREL_ARCHIVES_API std::string Utf16LeToUtf8(std::span<const uint8_t> utf16le);
MYREL_ARCHIVES_API std::vector<uint8_t> Utf8ToUtf16Le(std::string_view utf8);
// Raises Myrel::Error naming `what` at the first byte of `utf8` that Utf8ToUtf16Le would turn
// into a '?' ("content: byte 0xE9 at byte offset 6 is not valid UTF-8"); encoded surrogates, the
// form lone surrogates of UTF-16 content take, are accepted.
MYREL_ARCHIVES_API void RequireUtf16Convertible(std::string_view utf8, std::string_view what);

}  // namespace Myrel::CodePage
