// DefinitionType decoding over arbitrary bytes with a fixed schema: the first byte chooses the
// PC or XBox variant, the rest is the record. A record that decodes must encode, and its
// encoding must decode and encode to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz/seeds/DefinitionSchema.h"
#include "myrel/common/Error.h"

using Myrel::ContentManagement::GameBIN::DefinitionType;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return -1;
  const bool isXBox = (data[0] & 1) != 0;
  const std::span<const uint8_t> record(data + 1, size - 1);
  auto type = Myrel::Fuzz::FuzzDefinition();
  int32_t consumed = 0;
  try {
    consumed = type->ReadIn(record, isXBox);
  } catch (const Myrel::Error&) {
    return 0;
  }
  if (consumed < 0 || static_cast<size_t>(consumed) > record.size()) std::abort();
  try {
    const auto written = type->Write(isXBox);
    if (written.size() != static_cast<size_t>(consumed)) std::abort();
    auto again = Myrel::Fuzz::FuzzDefinition();
    if (again->ReadIn(written, isXBox) != consumed) std::abort();
    if (again->Write(isXBox) != written) std::abort();
    (void)again->Print(written, isXBox);
  } catch (const Myrel::Error&) {
    std::abort();
  }
  return 0;
}
