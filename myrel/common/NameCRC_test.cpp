/*
 * Checks name keys against fixed values, zlib's own CRC and the name's 8-bit bytes.
 */
#include "myrel/common/NameCRC.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace Myrel {
namespace {

TEST(NameCRC, KnownValues) {
  EXPECT_EQ(NameCRC(""), 0u);
  EXPECT_EQ(NameCRC("abc"), 0xCA6598D0u);
}

TEST(NameCRC, IsTheComplementOfZlibsCrcStartedAtAllOnes) {
  for (std::string name : {"a", "GBANK_MAIN_PC", "a much longer name with spaces and digits 0123456789"}) {
    const auto* bytes = reinterpret_cast<const Bytef*>(name.data());
    // Narrowed before the complement: where uLong has 64 bits, ~ would also set the upper half.
    EXPECT_EQ(NameCRC(name), ~static_cast<uint32_t>(crc32(0xFFFFFFFFu, bytes, static_cast<uInt>(name.size()))));
  }
}

TEST(NameCRC, KeysTheEightBitFormOfTheName) {
  const uint8_t eAcute[] = {0xE9};
  EXPECT_EQ(NameCRC("\u00E9"), NameCRCOfBytes(eAcute));
  // Unconverted UTF-8 is two bytes, C3 A9, and keys differently; the length 2 leaves out the
  // terminator.
  EXPECT_NE(NameCRC("\u00E9"), NameCRCOfBytes({reinterpret_cast<const uint8_t*>("\xC3\xA9"), 2}));
}

}  // namespace
}  // namespace Myrel
