#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "myrel/databases/NamesBINEntry.h"
#include "myrel/databases/internal/PackedSlots.h"

namespace Myrel::Archives {

// Finds the first name of the names table with a given text: an open-addressing hash table of
// list indexes keyed by the text's hash, so that texts are compared only where the hashes agree. Saving a database
// looks up every record's name, tens of thousands, where a node-based map costs three cache misses a lookup and this
// table one.
//
// Records mostly hold their names in table order, so a lookup first tries the name after the
// one found last, which lies next to it in memory; a slot at a random place of the table is
// probed only when that name has another text or an earlier name has the same.
class NameTextIndex {
 public:
  // Adds the name at `index` of `names` unless an earlier one has the same text.
  void Add(const std::deque<NamesBINEntry>& names, uint32_t index);
  // Makes room for `count` names in all.
  void Reserve(size_t count) {
    m_Slots.Reserve(count);
    m_IsFirst.reserve(count);
  }
  const NamesBINEntry* Find(const std::deque<NamesBINEntry>& names, std::string_view text) const;
  void Clear();

 private:
  static uint32_t Hash(std::string_view text);
  const NamesBINEntry* FindAfterLast(std::string_view text) const;
  std::optional<uint32_t> Probe(const std::deque<NamesBINEntry>& names, std::string_view text, uint32_t hash) const;

  PackedSlots m_Slots;  // keyed by the hash of the text
  // For each list index added: whether it is the first with its text.
  std::vector<bool> m_IsFirst;
  // The name after the one found last, held as a position in the list so that trying it takes
  // no indexing; adding a name (which moves the list's positions) drops it.
  mutable std::deque<NamesBINEntry>::const_iterator m_Next;
  mutable uint32_t m_NextIndex = 0;
  mutable bool m_HasNext = false;
};

}  // namespace Myrel::Archives
