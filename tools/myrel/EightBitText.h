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

}  // namespace Myrel::Cli
