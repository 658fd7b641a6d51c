// The names table loader over arbitrary bytes: it either raises FormatError or loads a table
// that saves and loads back to the same names, offsets and keys, and whose lookups agree with
// its list.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "myrel/common/Error.h"
#include "myrel/databases/NamesBINArchive.h"

using Myrel::Archives::NamesBINArchive;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Compares entry by entry at the same index, so the same names in another order count as
// different.
bool SameNames(const NamesBINArchive& a, const NamesBINArchive& b) {
  if (a.EntryCount() != b.EntryCount()) return false;
  for (int32_t i = 0; i < a.EntryCount(); ++i) {
    const auto& x = a.Entries(i);
    const auto& y = b.Entries(i);
    if (x.Offset() != y.Offset() || x.Enum() != y.Enum() || x.Name() != y.Name()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // To libFuzzer, -1 means that the input is not to be added to the corpus. An input of exactly 1
  // MiB still runs.
  if (size > 1 << 20) return -1;
  std::optional<NamesBINArchive> names;
  try {
    names.emplace(std::span<const uint8_t>(data, size), "fuzz");
  } catch (const Myrel::FormatError&) {
    return 0;
  }
  std::unordered_map<std::string, int32_t> firstWithText;
  for (int32_t i = 0; i < names->EntryCount(); ++i) {
    const auto& entry = names->Entries(i);
    // try_emplace leaves an existing key alone, so first is the lowest index with this text: with
    // "Creature" at 1 and 4, both give 1, and the lookup by name must return entry 1 for both.
    const int32_t first = firstWithText.try_emplace(entry.Name(), i).first->second;
    Check(names->GetEntryByOffset(entry.Offset()) == &entry);
    Check(names->GetEntryIndex(&entry) == i);
    const auto* byName = names->GetEntryByName(entry.Name());
    const auto* byEnum = names->GetEntryByEnum(entry.Enum());
    Check(byName != nullptr && names->GetEntryIndex(byName) == first);
    // Keys may repeat too, but here any entry up to this one is accepted.
    Check(byEnum != nullptr && names->GetEntryIndex(byEnum) <= i);
  }
  if (names->EntryCount() == 0) {
    try {
      // With no entries AddEntry must throw out_of_range; returning normally aborts. The save
      // checks below are not run for an empty table.
      names->AddEntry("x");
      std::abort();
    } catch (const std::out_of_range&) {
    }
    return 0;
  }
  const auto saved = names->SaveToBytes();
  NamesBINArchive reloaded(saved, "saved");
  Check(SameNames(*names, reloaded));
  Check(reloaded.SaveToBytes() == saved);

  const auto& added = names->AddEntry("added name");
  // The input may already hold this text, so the name only has to be found, while the offset must
  // lead to the very entry that AddEntry returned.
  Check(names->GetEntryByName("added name") != nullptr);
  Check(names->GetEntryByOffset(added.Offset()) == &added);
  NamesBINArchive extended(names->SaveToBytes(), "extended");
  Check(SameNames(*names, extended));
  return 0;
}
