#include "myrel/archives/internal/EntryRecordReader.h"

namespace Myrel::Archives {

void EntryRecordCursor::FailRequire(const ByteReader& in, uint64_t at, uint64_t count, uint64_t left,
                                    std::string_view what) {
  in.FailAt(static_cast<size_t>(at), "the file ends inside " + std::string(what) + " (" + std::to_string(count) +
                                         " bytes needed, " + std::to_string(left) + " left)");
}

void EntryRecordCursor::FailCount(const ByteReader& in, uint64_t at, uint64_t count, uint64_t left,
                                  std::string_view what) {
  in.FailAt(static_cast<size_t>(at), "count " + std::to_string(count) + " of " + std::string(what) +
                                         " cannot fit the " + std::to_string(left) + " bytes left in the file");
}

}  // namespace Myrel::Archives
