#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Myrel::Cli {

// Bytes as JSON documents and listings show them: two lower-case hexadecimal digits a byte.
std::string Hex(std::span<const uint8_t> bytes);

// The value of one hexadecimal digit (either case), or -1 for any other character; readers of
// hexadecimal text phrase their own errors.
int HexDigit(char c);

}  // namespace Myrel::Cli
