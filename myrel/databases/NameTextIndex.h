#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "myrel/databases/NamesBINEntry.h"

namespace Myrel::Archives {

// Finds the first name of the names table with a given text: an open-addressing hash table of
// list indexes, each slot holding the text's hash beside the index, so that texts are compared
// only where the hashes agree. Saving a database looks up every record's name, tens of
// thousands, where a node-based map costs three cache misses a lookup and this table one.
//
// Records mostly hold their names in table order, so a lookup first tries the name after the
// one found last, which lies next to it in memory; a slot at a random place of the table is
// probed only when that name has another text or an earlier name has the same.
class NameTextIndex {
 public:
  // Adds the name at `index` of `names` unless an earlier one has the same text.
  void Add(const std::deque<NamesBINEntry>& names, uint32_t index);
  std::optional<uint32_t> Find(const std::deque<NamesBINEntry>& names, std::string_view text) const;
  void Clear();

 private:
  static uint32_t Hash(std::string_view text);
  static size_t Slot(uint32_t hash, size_t mask);
  // Whether the slot holds a name with this text.
  static bool Holds(const std::deque<NamesBINEntry>& names, uint64_t packed, uint32_t hash, std::string_view text);
  std::optional<uint32_t> FindAfterLast(const std::deque<NamesBINEntry>& names, std::string_view text) const;
  std::optional<uint32_t> Probe(const std::deque<NamesBINEntry>& names, std::string_view text) const;
  void Grow();
  void Place(uint64_t packed);

  // hash << 32 | (index + 1); 0 marks an empty slot.
  std::vector<uint64_t> m_Slots;
  size_t m_Size = 0;
  // For each list index added: whether it is the first with its text.
  std::vector<bool> m_IsFirst;
  mutable uint32_t m_Last = 0;
};

}  // namespace Myrel::Archives
