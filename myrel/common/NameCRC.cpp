#include "myrel/common/NameCRC.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "myrel/common/CodePage.h"

namespace Myrel {

uint32_t NameCRCOfBytes(std::span<const uint8_t> bytes) {
  // zlib inverts the register on entry and exit; starting from all ones and inverting its result
  // leaves a register started at zero with no final inversion. zlib reads a null buffer as "give
  // the initial value", so the empty name is answered here.
  if (bytes.empty()) return 0;
  uLong crc = 0xFFFFFFFFUL;
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const uInt chunk = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
    crc = crc32(crc, p, chunk);
    p += chunk;
    left -= chunk;
  }
  return static_cast<uint32_t>(~crc);
}

uint32_t NameCRC(std::string_view utf8Name) {
  const std::string bytes = CodePage::FromUtf8(utf8Name);
  return NameCRCOfBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace Myrel
