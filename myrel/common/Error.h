#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "myrel/common/ArchivesExport.h"

namespace Myrel {

// Every failure of the libraries that is not an index error or a file-system error.
class MYREL_ARCHIVES_API Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// Malformed or truncated input: names the file or structure and the byte offset where reading
// went wrong, so that a user can find the damage with a hex viewer.
class MYREL_ARCHIVES_API FormatError : public Error {
 public:
  FormatError(std::string source, uint64_t offset, std::string detail);

  const std::string& Source() const { return m_Source; }
  uint64_t Offset() const { return m_Offset; }
  const std::string& Detail() const { return m_Detail; }

 private:
  std::string m_Source;
  uint64_t m_Offset;
  std::string m_Detail;
};

}  // namespace Myrel
