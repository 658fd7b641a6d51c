#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "myrel/common/ArchivesExport.h"

namespace Myrel {

// The 32-bit key of a name in the names table, the XBox game database and compiled models: the
// reflected CRC-32 of the standard polynomial over the name's 8-bit bytes, with the register
// started at 0 and no final inversion (the terminator is not included). NameCRC("") is 0,
// NameCRC("abc") is 0xCA6598D0.
MYREL_ARCHIVES_API uint32_t NameCRCOfBytes(std::span<const uint8_t> bytes);
// The same for a UTF-8 name, taken in its 8-bit form.
MYREL_ARCHIVES_API uint32_t NameCRC(std::string_view utf8Name);

}  // namespace Myrel
