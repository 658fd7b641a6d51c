/*
 * Keeps offset and index pairs in a PackedSlots table, where an equal key settles a match because
 * offsets are unique.
 */
#include "myrel/databases/internal/NameOffsetIndex.h"

namespace Myrel::Archives {

void NameOffsetIndex::Add(uint32_t offset, uint32_t index) { m_Slots.Add(offset, index); }

std::optional<uint32_t> NameOffsetIndex::Find(uint32_t offset) const {
  return m_Slots.Find(offset, [](uint32_t) { return true; });
}

void NameOffsetIndex::Clear() { m_Slots.Clear(); }

}  // namespace Myrel::Archives
