#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace Myrel::Archives {

// The three records an entry, a bank or an archive keeps of its header: the one read from its
// file (source), which never changes; the one holding edits (new), made at the first change as a
// copy of the source; and the one the last recompile wrote. Reads use the new record when there
// is one.
//
// `Slot` holds the new and the recompile record: inline (std::optional) for small records, or on
// the heap (std::unique_ptr) where most owners never need them, as for the tens of thousands of
// entries an archive loads. The source record is always held inline.
template <typename Header, typename Slot = std::optional<Header>>
class CopyOnWriteHeader {
  static_assert(std::is_same_v<Slot, std::optional<Header>> || std::is_same_v<Slot, std::unique_ptr<Header>>);

 public:
  // The record read from the file. Only loading sets it.
  const Header* Source() const { return m_Source ? &*m_Source : nullptr; }
  void SetSource(Header source) { m_Source.emplace(std::move(source)); }

  // True once the record has been edited (or made in memory).
  bool IsNew() const { return static_cast<bool>(m_New); }
  // The new record when there is one, else the source record; nullptr when there is neither.
  const Header* Find() const {
    if (m_New) return &*m_New;
    return Source();
  }
  // The same, for owners that always hold one of the two.
  const Header& Current() const { return m_New ? *m_New : *m_Source; }

  // The record to change: the new record, made first as a copy of the source record (or a
  // zero record when there is none).
  Header& Edit() {
    if (!m_New) Fill(m_New, m_Source ? *m_Source : Header{});
    return *m_New;
  }

  const Slot& Recompiled() const { return m_Recompiled; }
  Header& SetRecompiled(Header record) {
    Fill(m_Recompiled, std::move(record));
    return *m_Recompiled;
  }
  void ForgetRecompiled() { m_Recompiled.reset(); }

  // Releases all three records.
  void Reset() {
    m_New.reset();
    m_Recompiled.reset();
    m_Source.reset();
  }

 private:
  static void Fill(Slot& slot, Header record) {
    if constexpr (std::is_same_v<Slot, std::unique_ptr<Header>>) {
      slot = std::make_unique<Header>(std::move(record));
    } else {
      slot.emplace(std::move(record));
    }
  }

  std::optional<Header> m_Source;
  Slot m_New;
  Slot m_Recompiled;
};

}  // namespace Myrel::Archives
