#include <cstdio>

#include "myrel/codecs/ZLib.h"
#include "myrel/common/NameCRC.h"

int main() {
  const unsigned char abc[] = {'a', 'b', 'c'};
  const unsigned crc = ~Myrel::ContentManagement::ZLib::CRC32(0xFFFFFFFFu, abc, 3);
  if (crc != Myrel::NameCRC("abc")) return 1;
  std::printf("0x%08X\n", crc);
  return 0;
}
