// The game database loader over arbitrary bytes, against a fixed names table: it either raises
// FormatError or loads records that, saved (when they can be) and loaded again, come back the
// same.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "fuzz/seeds/DatabaseNames.h"
#include "myrel/common/Error.h"
#include "myrel/databases/GameBINArchive.h"

using Myrel::Archives::GameBINArchive;
using Myrel::Archives::NamesBINArchive;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::vector<uint8_t>& NamesImage() {
  static const std::vector<uint8_t> image = Myrel::Fuzz::DatabaseFuzzNames();
  return image;
}

void CheckSameRecords(const GameBINArchive& a, const GameBINArchive& b) {
  Check(a.EntryCount() == b.EntryCount());
  for (int32_t i = 0; i < a.EntryCount(); ++i) {
    const auto x = a.Entries(i);
    const auto y = b.Entries(i);
    Check(x->Name() == y->Name() && x->Definition() == y->Definition() && x->Data() == y->Data());
    // A PC record's key comes from the first table entry of its name, which may not be the
    // entry the loaded file pointed at; the XBox format stores the key itself.
    if (a.IsXBox()) Check(x->NameEnum() == y->NameEnum());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return -1;
  NamesBINArchive names(NamesImage(), "names");
  std::optional<GameBINArchive> db;
  try {
    db.emplace(std::span<const uint8_t>(data, size), "fuzz", names);
  } catch (const Myrel::FormatError&) {
    return 0;
  }
  for (int32_t i = 0; i < db->EntryCount(); ++i) {
    const auto entry = db->Entries(i);
    Check(db->GetEntryIndex(entry) == i);
    Check(db->GetEntryIndex(db->GetEntryByName(entry->Name())) <= i);
    Check(db->GetEntryIndex(db->GetEntryByEnum(entry->NameEnum())) <= i);
  }

  std::vector<uint8_t> saved;
  try {
    saved = db->SaveToBytes(names);
  } catch (const Myrel::Error&) {
    return 0;  // a loaded block may hold a record too large to write back
  }
  GameBINArchive reloaded(saved, "saved", names);
  CheckSameRecords(*db, reloaded);
  Check(reloaded.HeaderBytes() == db->HeaderBytes());
  return 0;
}
