/*
 * Checks that writing and reading hexadecimal agree, by a round trip over all 256 byte values, and
 * that characters just outside the digit ranges are refused.
 */
#include "tools/myrel/Bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Myrel::Cli {
namespace {

TEST(Bytes, EveryByteIsTwoLowerCaseDigitsThatReadBack) {
  std::vector<uint8_t> bytes(256);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  const std::string text = Hex(bytes);
  ASSERT_EQ(text.size(), 512u);
  EXPECT_EQ(text.substr(0, 6), "000102");
  EXPECT_EQ(text.substr(2 * 0xA9, 2), "a9");
  for (size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]), static_cast<int>(i));
  }
  EXPECT_EQ(Hex({}), "");
}

TEST(Bytes, DigitsInEitherCaseAndNothingBesideThem) {
  EXPECT_EQ(HexDigit('0'), 0);
  EXPECT_EQ(HexDigit('9'), 9);
  EXPECT_EQ(HexDigit('A'), 10);
  EXPECT_EQ(HexDigit('f'), 15);
  EXPECT_EQ(HexDigit('F'), 15);
  // The first six characters sit right beside the three digit ranges, where a bound wrong by one
  // would show; the length 9 keeps the final zero byte.
  for (const char c : std::string("/:@G`g x\0", 9)) EXPECT_EQ(HexDigit(c), -1) << static_cast<int>(c);
}

}  // namespace
}  // namespace Myrel::Cli
