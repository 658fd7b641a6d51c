#pragma once

#include <string>
#include <string_view>

namespace Myrel::Cli {

// `utf8` as it is, once it is known that an 8-bit field of a file can hold it. The libraries'
// setters store a '?' for a character that has no 8-bit form, which a user would not notice in
// what was written; text given on the command line or in a document is refused instead, with
// Myrel::Error "WHAT: '商' (U+5546) at character 1 has no 8-bit form in Windows-1252" (see
// CodePage::FromUtf8Exact).
const std::string& EightBitText(const std::string& utf8, std::string_view what);

// `utf8` as it is, once it is known to be UTF-8 that the UTF-16 content of a text entry can hold
// without a '?' (a Windows-1252 file given as UTF-8 would otherwise lose its letters unnoticed):
// Myrel::Error "WHAT: byte 0xE9 at byte offset 6 is not valid UTF-8" otherwise.
const std::string& Utf8Content(const std::string& utf8, std::string_view what);

}  // namespace Myrel::Cli
