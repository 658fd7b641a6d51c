#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "myrel/databases/internal/PackedSlots.h"

namespace Myrel::Archives {

// Finds a name of the names table by its Offset in constant time: an open-addressing hash table
// from offset to list index. Loading a database looks up one or two names per record, tens of
// thousands at random places in the table, where a binary search costs a cache miss a step.
// Offsets are unique (each is its predecessor's plus at least 5), so each maps to one index.
class NameOffsetIndex {
 public:
  void Add(uint32_t offset, uint32_t index);
  // Makes room for `count` names in all.
  void Reserve(size_t count) { m_Slots.Reserve(count); }
  std::optional<uint32_t> Find(uint32_t offset) const;
  void Clear();

 private:
  PackedSlots m_Slots;  // keyed by offset
};

}  // namespace Myrel::Archives
