#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Myrel::Archives {

// The slots of an open-addressing hash table from 32-bit keys to list indexes: each slot holds a
// key above its index + 1 in 64 bits (0 marks an empty slot), a key's search starts at a slot
// chosen by Fibonacci hashing and moves on to the next, and the table doubles before it is half
// full. Keys need not be unique; what else must agree for a slot to match is the owner's to say.
class PackedSlots {
 public:
  void Add(uint32_t key, uint32_t index);
  // Makes room for `count` keys in all, so that adding them never grows the table.
  void Reserve(size_t count);

  // The index of the first slot on `key`'s search whose key is `key` and whose index `matches`.
  template <class Matches>
  std::optional<uint32_t> Find(uint32_t key, Matches matches) const {
    if (m_Slots.empty()) return std::nullopt;
    const size_t mask = m_Slots.size() - 1;
    for (size_t slot = Home(key, mask); m_Slots[slot] != 0; slot = (slot + 1) & mask) {
      const uint64_t packed = m_Slots[slot];
      const uint32_t index = static_cast<uint32_t>(packed) - 1;
      if (static_cast<uint32_t>(packed >> 32) == key && matches(index)) return index;
    }
    return std::nullopt;
  }

  void Clear();

 private:
  static size_t Home(uint32_t key, size_t mask);
  void Grow();
  void Rehash(size_t slots);
  void Place(uint64_t packed);

  std::vector<uint64_t> m_Slots;
  size_t m_Size = 0;
};

}  // namespace Myrel::Archives
