/*
 * Both functions call a CodePage check for its exception alone, then hand back the caller's own
 * string by reference, not a copy.
 */
#include "tools/myrel/EightBitText.h"

#include "myrel/common/CodePage.h"

namespace Myrel::Cli {

const std::string& EightBitText(const std::string& utf8, std::string_view what) {
  CodePage::FromUtf8Exact(utf8, what);
  return utf8;
}

const std::string& Utf8Content(const std::string& utf8, std::string_view what) {
  CodePage::RequireUtf16Convertible(utf8, what);
  return utf8;
}

}  // namespace Myrel::Cli
