#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "myrel/common/ArchivesExport.h"

namespace Myrel::Archives {

// Entry data that stays where it is until it is needed: a recompile passes it to the new file
// piece by piece, so that an archive built from many large files holds at most a piece of their
// data at a time (see AssetEntry::SetDataSource).
class MYREL_ARCHIVES_API EntryDataSource {
 public:
  virtual ~EntryDataSource();

  // The number of bytes the source holds.
  virtual uint64_t Size() const = 0;
  // Passes the bytes in order to `sink`, in pieces of any size: Size() bytes in all, or it
  // raises an error (before passing more than Size() bytes).
  virtual void Stream(const std::function<void(std::span<const uint8_t>)>& sink) const = 0;
};

}  // namespace Myrel::Archives
