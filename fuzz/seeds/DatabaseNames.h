#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Myrel::Fuzz {

// The names table the database fuzz target loads every input against, and its seeds are built
// with: a few names at offsets 4, 14, 25, ..., two of them sharing a key and two a text.
inline std::vector<uint8_t> DatabaseFuzzNames() {
  struct Name {
    uint32_t key;
    std::string text;
  };
  const Name names[] = {{0x11111111, "Weapon"},   {0x22222222, "Creature"}, {0x33333333, "SWORD_01"},
                        {0x33333333, "SWORD_02"}, {0x44444444, "Creature"}, {0x55555555, ""}};
  std::vector<uint8_t> out = {'N', 'A', 'M', 'E', 0, 0, 0, 1};
  const auto put = [&out](uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(static_cast<uint32_t>(std::size(names)));
  put(0);
  put(0);
  for (const Name& name : names) {
    put(name.key);
    out.insert(out.end(), name.text.begin(), name.text.end());
    out.push_back(0);
  }
  return out;
}

}  // namespace Myrel::Fuzz
