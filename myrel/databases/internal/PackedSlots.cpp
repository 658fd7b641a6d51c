/*
 * Stores packed pairs by linear probing in a vector that is empty or a power of two long, so that
 * a mask can wrap slot numbers; growing places each pair anew, since its home slot depends on the
 * mask.
 */
#include "myrel/databases/internal/PackedSlots.h"

namespace Myrel::Archives {

size_t PackedSlots::Home(uint32_t key, size_t mask) {
  // Fibonacci hashing spreads evenly spaced keys, such as name offsets, over the table.
  return static_cast<size_t>((uint64_t{key} * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

void PackedSlots::Place(uint64_t packed) {
  const size_t mask = m_Slots.size() - 1;
  size_t slot = Home(static_cast<uint32_t>(packed >> 32), mask);
  while (m_Slots[slot] != 0) slot = (slot + 1) & mask;
  m_Slots[slot] = packed;
}

void PackedSlots::Grow() { Rehash(m_Slots.empty() ? 64 : m_Slots.size() * 2); }

void PackedSlots::Rehash(size_t slots) {
  std::vector<uint64_t> old = std::move(m_Slots);
  m_Slots.assign(slots, 0);
  for (const uint64_t packed : old) {
    if (packed != 0) Place(packed);
  }
}

void PackedSlots::Reserve(size_t count) {
  size_t slots = m_Slots.empty() ? 64 : m_Slots.size();
  while (count * 2 > slots) slots *= 2;  // the size Add's doubling would reach
  if (slots > m_Slots.size()) Rehash(slots);
}

void PackedSlots::Add(uint32_t key, uint32_t index) {
  // With 64 slots the 32nd key still fits (64 > 64 is false) and the 33rd doubles the table, so
  // searches always reach an empty slot and end.
  if ((m_Size + 1) * 2 > m_Slots.size()) Grow();
  Place(uint64_t{key} << 32 | (uint64_t{index} + 1));
  ++m_Size;
}

void PackedSlots::Clear() {
  m_Slots.clear();
  m_Size = 0;
}

}  // namespace Myrel::Archives
