// The XML definition listing loader over arbitrary text. A listing that loads must hand out
// copies of every control and decode the input bytes through them without crashing.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "myrel/common/Error.h"
#include "myrel/gamebin/DefinitionDB.h"

using Myrel::ContentManagement::GameBIN::DefinitionDB;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return -1;
  std::unique_ptr<DefinitionDB> database;
  try {
    database = DefinitionDB::FromText(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Myrel::Error&) {
    return 0;
  }
  for (const auto* control : database->Controls()) {
    auto copy = database->GetControl(control->ID());
    if (!copy || copy->ID() != control->ID()) std::abort();
    for (const bool isXBox : {false, true}) {
      try {
        copy->ReadIn(data, static_cast<int32_t>(size), isXBox);
      } catch (const Myrel::Error&) {
      }
    }
  }
  return 0;
}
