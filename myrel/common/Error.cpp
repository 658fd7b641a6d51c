/*
 * Joins source, offset and detail into one message and keeps the parts; the base is initialised
 * first, so the message is built before they are moved.
 */
#include "myrel/common/Error.h"

#include <utility>

namespace Myrel {

namespace {
std::string FormatMessage(const std::string& source, uint64_t offset, const std::string& detail) {
  return source + ": offset " + std::to_string(offset) + ": " + detail;
}
}  // namespace

FormatError::FormatError(std::string source, uint64_t offset, std::string detail)
    : Error(FormatMessage(source, offset, detail)),
      m_Source(std::move(source)),
      m_Offset(offset),
      m_Detail(std::move(detail)) {}

}  // namespace Myrel
