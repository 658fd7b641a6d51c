/*
 * Maps 32-bit offsets to 32-bit indexes through an open-addressing hash table with linear probing.
 * Add keeps at least half of the slots empty, which is what ends the probing loops in Place and
 * Find.
 */
#include "myrel/databases/NameOffsetIndex.h"

namespace Myrel::Archives {

size_t NameOffsetIndex::Slot(uint32_t offset, size_t mask) {
  // Fibonacci hashing spreads the evenly spaced offsets over the table.
  return static_cast<size_t>((uint64_t{offset} * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

void NameOffsetIndex::Place(uint64_t packed) {
  const size_t mask = m_Slots.size() - 1;
  size_t slot = Slot(static_cast<uint32_t>(packed >> 32), mask);
  while (m_Slots[slot] != 0) slot = (slot + 1) & mask;
  m_Slots[slot] = packed;
}

void NameOffsetIndex::Grow() {
  std::vector<uint64_t> old = std::move(m_Slots);
  m_Slots.assign(old.empty() ? 64 : old.size() * 2, 0);
  for (const uint64_t packed : old) {
    if (packed != 0) Place(packed);
  }
}

void NameOffsetIndex::Add(uint32_t offset, uint32_t index) {
  // With 64 slots, the 33rd entry gives 66 > 64 and doubles the table to 128.
  if ((m_Size + 1) * 2 > m_Slots.size()) Grow();
  // Adding 1 keeps offset 0 with index 0 apart from an empty slot: it is stored as 1.
  Place(uint64_t{offset} << 32 | (uint64_t{index} + 1));
  ++m_Size;
}

std::optional<uint32_t> NameOffsetIndex::Find(uint32_t offset) const {
  if (m_Slots.empty()) return std::nullopt;
  const size_t mask = m_Slots.size() - 1;
  for (size_t slot = Slot(offset, mask);; slot = (slot + 1) & mask) {
    const uint64_t packed = m_Slots[slot];
    if (packed == 0) return std::nullopt;
    if (static_cast<uint32_t>(packed >> 32) == offset) return static_cast<uint32_t>(packed) - 1;
  }
}

void NameOffsetIndex::Clear() {
  m_Slots.clear();
  m_Size = 0;
}

}  // namespace Myrel::Archives
