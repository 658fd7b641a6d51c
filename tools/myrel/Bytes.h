#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Myrel::Cli {

// Bytes as JSON documents and listings show them: two lower-case hexadecimal digits a byte.
std::string Hex(std::span<const uint8_t> bytes);

// The value of one hexadecimal digit (either case), or -1 for any other character; readers of
// hexadecimal text phrase their own errors.
int HexDigit(char c);

// The bytes of `text`, as files are written from them; they live as long as `text`.
inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace Myrel::Cli
