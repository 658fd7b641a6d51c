/*
 * Finds the first list index holding a given text, storing one slot per distinct text under its
 * hash. Find leaves a cursor on the name after its hit, and the next Find tries that name before
 * it hashes anything. The texts themselves stay in the deque, so Add and Find must be given the
 * same list.
 */
#include "myrel/databases/internal/NameTextIndex.h"

#include <functional>

namespace Myrel::Archives {

uint32_t NameTextIndex::Hash(std::string_view text) {
  const size_t hash = std::hash<std::string_view>{}(text);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

void NameTextIndex::Add(const std::deque<NamesBINEntry>& names, uint32_t index) {
  m_HasNext = false;
  const std::string& text = names[index].Name();
  const uint32_t hash = Hash(text);
  if (m_IsFirst.size() <= index) m_IsFirst.resize(index + 1, false);
  if (Probe(names, text, hash)) return;  // an earlier name has the text
  m_Slots.Add(hash, index);
  m_IsFirst[index] = true;
}

const NamesBINEntry* NameTextIndex::Find(const std::deque<NamesBINEntry>& names, std::string_view text) const {
  if (const NamesBINEntry* next = FindAfterLast(text)) return next;
  const auto found = Probe(names, text, Hash(text));
  if (!found) return nullptr;
  m_NextIndex = *found + 1;
  m_Next = names.begin() + m_NextIndex;
  m_HasNext = true;
  return &names[*found];
}

const NamesBINEntry* NameTextIndex::FindAfterLast(std::string_view text) const {
  // A name that repeats an earlier text is refused here, so that the probe can return the earlier
  // one: with texts A, B, A, looking up A after B gives index 0, not 2. The bounds test also stops
  // a cursor left past the last name added.
  if (!m_HasNext || m_NextIndex >= m_IsFirst.size() || !m_IsFirst[m_NextIndex]) return nullptr;
  const NamesBINEntry& next = *m_Next;
  const std::string& name = next.Name();
  // A loaded record shares the very text of its name, which needs no comparing.
  const bool same = (name.data() == text.data() && name.size() == text.size()) || name == text;
  if (!same) return nullptr;
  ++m_Next;
  ++m_NextIndex;
  return &next;
}

std::optional<uint32_t> NameTextIndex::Probe(const std::deque<NamesBINEntry>& names, std::string_view text,
                                             uint32_t hash) const {
  return m_Slots.Find(hash, [&](uint32_t index) { return names[index].Name() == text; });
}

void NameTextIndex::Clear() {
  m_Slots.Clear();
  m_IsFirst.clear();
  m_HasNext = false;
}

}  // namespace Myrel::Archives
