/*
 * Holds the helpers the sample writers share for scaling, naming, raw bytes and new banks.
 */
#include "tools/sample/SampleWriters.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>

namespace Myrel::Samples {

namespace {
constexpr uint32_t kBlockSize = 4;
}  // namespace

// Scale 3 gives 4, and 0 gives 1.
uint32_t SideFactor(uint32_t scale) { return std::min(std::bit_ceil(scale), 32u); }

std::string Numbered(const char* prefix, uint32_t number) {
  char name[48];
  std::snprintf(name, sizeof name, "%s_%03u", prefix, number);
  return name;
}

// Least significant byte first on any host: 0x01020304 becomes 04 03 02 01.
void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Archives::BIGBank& AddBank(Archives::BIGArchive& archive, const std::string& name, uint32_t id) {
  // The archive takes ownership, so the bank is reached through the returned index.
  const int32_t index = archive.AddBank(std::make_unique<Archives::BIGBank>(name, id, kBlockSize, archive));
  return archive[index];
}

}  // namespace Myrel::Samples
