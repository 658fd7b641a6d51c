// BBBArchive over arbitrary bytes: open, read every entry, recompile, and recompile the result.
#include "fuzz/ArchiveFuzz.h"
#include "myrel/archives/BBBArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return -1;
  return Myrel::Fuzz::FuzzArchive<Myrel::Archives::BBBArchive>(data, size);
}
