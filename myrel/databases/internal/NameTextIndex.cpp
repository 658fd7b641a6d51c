#include "myrel/databases/internal/NameTextIndex.h"

#include <functional>

namespace Myrel::Archives {

uint32_t NameTextIndex::Hash(std::string_view text) {
  const size_t hash = std::hash<std::string_view>{}(text);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

void NameTextIndex::Add(const std::deque<NamesBINEntry>& names, uint32_t index) {
  const std::string& text = names[index].Name();
  const uint32_t hash = Hash(text);
  if (m_IsFirst.size() <= index) m_IsFirst.resize(index + 1, false);
  if (Probe(names, text, hash)) return;  // an earlier name has the text
  m_Slots.Add(hash, index);
  m_IsFirst[index] = true;
}

std::optional<uint32_t> NameTextIndex::Find(const std::deque<NamesBINEntry>& names, std::string_view text) const {
  auto found = FindAfterLast(names, text);
  if (!found) found = Probe(names, text, Hash(text));
  if (found) m_Last = *found;
  return found;
}

std::optional<uint32_t> NameTextIndex::FindAfterLast(const std::deque<NamesBINEntry>& names,
                                                     std::string_view text) const {
  const uint32_t next = m_Last + 1;
  if (next >= m_IsFirst.size() || !m_IsFirst[next]) return std::nullopt;
  const std::string& name = names[next].Name();
  // A loaded record shares the very text of its name, which needs no comparing.
  if (name.data() == text.data() && name.size() == text.size()) return next;
  if (name == text) return next;
  return std::nullopt;
}

std::optional<uint32_t> NameTextIndex::Probe(const std::deque<NamesBINEntry>& names, std::string_view text,
                                             uint32_t hash) const {
  return m_Slots.Find(hash, [&](uint32_t index) { return names[index].Name() == text; });
}

void NameTextIndex::Clear() {
  m_Slots.Clear();
  m_IsFirst.clear();
  m_Last = 0;
}

}  // namespace Myrel::Archives
