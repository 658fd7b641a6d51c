#include <cstdint>
#include <cstdio>
#include <span>

#include "myrel/codecs/ZLib.h"
#include "myrel/common/Error.h"
#include "myrel/common/NameCRC.h"
#include "myrel/databases/NamesBINArchive.h"

// A damaged file raises Myrel::FormatError inside the library; the host catches it by its type.
bool CatchesFormatError() {
  const uint8_t damaged[] = {1, 2, 3};
  try {
    Myrel::Archives::NamesBINArchive names(std::span<const uint8_t>(damaged), "damaged.bin");
  } catch (const Myrel::FormatError& error) {
    return error.Source() == "damaged.bin";
  }
  return false;
}

int main() {
  const unsigned char abc[] = {'a', 'b', 'c'};
  const unsigned crc = ~Myrel::ContentManagement::ZLib::CRC32(0xFFFFFFFFu, abc, 3);
  if (crc != Myrel::NameCRC("abc")) return 1;
  if (!CatchesFormatError()) return 2;
  std::printf("0x%08X\n", crc);
  return 0;
}
