#include "myrel/databases/internal/Adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace Myrel::Archives {
namespace {

uint32_t ZLibAdler32(uint32_t adler, std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(adler32_z(adler, bytes.data(), bytes.size()));
}

// Lengths around the 32-byte step and the run after which the sums are reduced, over random
// bytes and over bytes of 0xFF, which bring the sums nearest to overflowing.
TEST(Adler32, EqualsZLibsAcrossStepsAndRuns) {
  std::mt19937 random(7);
  std::vector<uint8_t> noise(200000);
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
  const std::vector<uint8_t> full(200000, 0xFF);
  const size_t lengths[] = {0,    1,    31,   32,   33,   63,   64,    100,   5503,
                            5504, 5535, 5536, 5537, 5552, 5553, 11072, 65536, 200000};
  for (const std::vector<uint8_t>* bytes : {&std::as_const(noise), &full}) {
    for (const size_t length : lengths) {
      const std::span<const uint8_t> span(bytes->data(), length);
      EXPECT_EQ(Adler32(1, span), ZLibAdler32(1, span)) << "length " << length;
    }
  }
}

TEST(Adler32, ContinuesFromAnyStartAndOffset) {
  std::mt19937 random(11);
  std::vector<uint8_t> bytes(70000);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  // The largest sums a checksum can hold, and one split where the second part starts unaligned.
  const uint32_t starts[] = {1, 0, 0xFFF0FFF0, 0x12345678};
  for (const uint32_t start : starts) {
    const std::span<const uint8_t> all(bytes.data() + 3, bytes.size() - 3);
    EXPECT_EQ(Adler32(start, all), ZLibAdler32(start, all)) << std::hex << start;
    const uint32_t first = Adler32(start, all.first(4099));
    EXPECT_EQ(Adler32(first, all.subspan(4099)), ZLibAdler32(start, all)) << std::hex << start;
  }
}

}  // namespace
}  // namespace Myrel::Archives
