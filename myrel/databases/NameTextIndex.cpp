/*
 * Looks up the index of a text in a list of names that the caller passes to each call. The table
 * keeps only hashes and indexes, so it must be the list the entries were added from, with its
 * texts unchanged. Find first tries the name after the last hit, then probes the table, and
 * remembers a hit in m_Last even though it is const.
 */
#include "myrel/databases/NameTextIndex.h"

#include <functional>

namespace Myrel::Archives {

uint32_t NameTextIndex::Hash(std::string_view text) {
  const size_t hash = std::hash<std::string_view>{}(text);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

size_t NameTextIndex::Slot(uint32_t hash, size_t mask) {
  return static_cast<size_t>((uint64_t{hash} * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

void NameTextIndex::Place(uint64_t packed) {
  const size_t mask = m_Slots.size() - 1;
  size_t slot = Slot(static_cast<uint32_t>(packed >> 32), mask);
  while (m_Slots[slot] != 0) slot = (slot + 1) & mask;
  m_Slots[slot] = packed;
}

void NameTextIndex::Grow() {
  std::vector<uint64_t> old = std::move(m_Slots);
  // The size stays a power of two, 64 doubled, because slots are chosen by masking with the size
  // minus one.
  m_Slots.assign(old.empty() ? 64 : old.size() * 2, 0);
  for (const uint64_t packed : old) {
    if (packed != 0) Place(packed);
  }
}

bool NameTextIndex::Holds(const std::deque<NamesBINEntry>& names, uint64_t packed, uint32_t hash,
                          std::string_view text) {
  return static_cast<uint32_t>(packed >> 32) == hash && names[static_cast<uint32_t>(packed) - 1].Name() == text;
}

void NameTextIndex::Add(const std::deque<NamesBINEntry>& names, uint32_t index) {
  // Growing comes first, as the mask and starting slot below depend on the table size.
  if ((m_Size + 1) * 2 > m_Slots.size()) Grow();
  const std::string& text = names[index].Name();
  const uint32_t hash = Hash(text);
  const size_t mask = m_Slots.size() - 1;
  size_t slot = Slot(hash, mask);
  // Done before the early return, so that a repeated text still gets its false flag.
  if (m_IsFirst.size() <= index) m_IsFirst.resize(index + 1, false);
  for (; m_Slots[slot] != 0; slot = (slot + 1) & mask) {
    if (Holds(names, m_Slots[slot], hash, text)) return;  // an earlier name has the text
  }
  m_Slots[slot] = uint64_t{hash} << 32 | (uint64_t{index} + 1);
  m_IsFirst[index] = true;
  ++m_Size;
}

std::optional<uint32_t> NameTextIndex::Find(const std::deque<NamesBINEntry>& names, std::string_view text) const {
  auto found = FindAfterLast(names, text);
  if (!found) found = Probe(names, text);
  if (found) m_Last = *found;
  return found;
}

std::optional<uint32_t> NameTextIndex::FindAfterLast(const std::deque<NamesBINEntry>& names,
                                                     std::string_view text) const {
  // With the texts a, b, a, looking up a after b finds the flag of index 2 false and falls back to
  // the probe, which returns 0.
  const uint32_t next = m_Last + 1;
  if (next < m_IsFirst.size() && m_IsFirst[next] && names[next].Name() == text) return next;
  return std::nullopt;
}

std::optional<uint32_t> NameTextIndex::Probe(const std::deque<NamesBINEntry>& names, std::string_view text) const {
  if (m_Slots.empty()) return std::nullopt;
  const uint32_t hash = Hash(text);
  const size_t mask = m_Slots.size() - 1;
  for (size_t slot = Slot(hash, mask); m_Slots[slot] != 0; slot = (slot + 1) & mask) {
    // The cast drops the hash in the upper half, and the subtraction undoes the index + 1 of Add.
    if (Holds(names, m_Slots[slot], hash, text)) return static_cast<uint32_t>(m_Slots[slot]) - 1;
  }
  return std::nullopt;
}

void NameTextIndex::Clear() {
  m_Slots.clear();
  m_Size = 0;
  m_IsFirst.clear();
  m_Last = 0;
}

}  // namespace Myrel::Archives
