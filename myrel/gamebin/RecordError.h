#pragma once

#include <cstdint>
#include <string>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::GameBIN {

// A record that does not fit its schema, or values that cannot be encoded into one. The
// message is the failing member's (wrapped by its control); Offset() is where the failing item
// starts, counted from the start of the bytes given to the outermost ReadIn or Write, so that
// a user can find the spot in the record.
class MYREL_CM_API RecordError : public Error {
 public:
  RecordError(const std::string& message, int64_t offset) : Error(message), m_Offset(offset) {}

  int64_t Offset() const { return m_Offset; }
  // Called by each enclosing level on the way out with the position of the inner bytes.
  void MoveBy(int64_t bytes) { m_Offset += bytes; }

  // Runs `step`, which works on bytes starting at `offset`, and gives any failure the offset.
  template <typename Step>
  static auto At(int64_t offset, Step&& step) {
    try {
      return step();
    } catch (RecordError& failure) {
      failure.MoveBy(offset);
      throw;
    } catch (const Error& failure) {
      throw RecordError(failure.what(), offset);
    }
  }

 private:
  int64_t m_Offset;
};

}  // namespace Myrel::ContentManagement::GameBIN
