#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "myrel/common/ByteReader.h"

namespace Myrel::ContentManagement::gfx {

// The text part of the Netpbm-style headers (PPM, PGM, PFM): tokens separated by whitespace,
// with comments from '#' to the end of the line. Reads through a ByteReader, so that running
// out of bytes or a malformed number raises Myrel::FormatError at the offset.
class NetpbmTokens {
 public:
  explicit NetpbmTokens(ByteReader& reader) : m_Reader(reader) {}

  // A decimal number in minimum ... maximum, after whitespace and comments.
  uint32_t ReadNumber(uint32_t minimum, uint32_t maximum, std::string_view what);
  // The next run of non-whitespace bytes (at most 64), after whitespace and comments.
  std::string ReadToken(std::string_view what);
  // The single whitespace byte that separates a header from binary data.
  void ReadSeparator();

  void SkipSpaceAndComments();

 private:
  ByteReader& m_Reader;
};

}  // namespace Myrel::ContentManagement::gfx
