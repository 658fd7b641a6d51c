/*
 * Produces .X files in memory, in binary and in compressed form. BinaryXFile writes the header on
 * construction and appends a token with each chained call, without checking that the sequence
 * makes sense, so malformed files can be built too. CompressedXFile takes a finished file, text or
 * binary, keeps its 16-byte header apart from the format mark and packs the rest.
 */
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// .X files built in code for the tests and fuzz seeds of the .X reader.
namespace Myrel::Testing {

// Builds a binary .X file token by token (the header, then the tokens given).
class BinaryXFile {
 public:
  // The last four characters give the float size in bits, which has to agree with what Floats
  // writes.
  explicit BinaryXFile(bool doubles = false) : m_Doubles(doubles) {
    const std::string header = doubles ? "xof 0303bin 0064" : "xof 0303bin 0032";
    m_Bytes.assign(header.begin(), header.end());
  }
  BinaryXFile& Token(uint16_t code) {
    Put16(code);
    return *this;
  }
  // Code 1, the length and the characters, with no terminator.
  BinaryXFile& Name(std::string_view name) {
    Put16(1);
    Put32(static_cast<uint32_t>(name.size()));
    m_Bytes.insert(m_Bytes.end(), name.begin(), name.end());
    return *this;
  }
  BinaryXFile& String(std::string_view text) {
    Put16(2);
    Put32(static_cast<uint32_t>(text.size()));
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    Put32(20);  // the terminating semicolon as a 32-bit code
    return *this;
  }
  BinaryXFile& Ints(std::vector<uint32_t> values) {
    Put16(6);
    Put32(static_cast<uint32_t>(values.size()));
    for (uint32_t v : values) Put32(v);
    return *this;
  }
  // The count is of values, not of 32-bit words. With doubles each value takes 8 bytes, low half
  // first.
  BinaryXFile& Floats(std::vector<double> values) {
    Put16(7);
    Put32(static_cast<uint32_t>(values.size()));
    for (double v : values) {
      if (m_Doubles) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        Put32(static_cast<uint32_t>(bits));
        Put32(static_cast<uint32_t>(bits >> 32));
      } else {
        const auto f = static_cast<float>(v);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Put32(bits);
      }
    }
    return *this;
  }
  BinaryXFile& Open() { return Token(10); }
  BinaryXFile& Close() { return Token(11); }
  const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

 private:
  // Low byte first on any machine, as it shifts instead of copying memory.
  void Put16(uint16_t v) {
    m_Bytes.push_back(static_cast<uint8_t>(v));
    m_Bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Put32(uint32_t v) {
    Put16(static_cast<uint16_t>(v));
    Put16(static_cast<uint16_t>(v >> 16));
  }
  bool m_Doubles;
  std::vector<uint8_t> m_Bytes;
};

// The compressed form of `file`: its body in chunks of `chunk` bytes, each a raw deflate block
// that may refer back into the chunk before it.
inline std::vector<uint8_t> CompressedXFile(const std::vector<uint8_t>& file, size_t chunk) {
  // The file must have at least 16 bytes, and chunk must be above 0 or the loop below would not
  // advance.
  std::vector<uint8_t> out(file.begin(), file.begin() + 16);
  std::memcpy(out.data() + 8, file[8] == 't' ? "tzip" : "bzip", 4);
  // The size of the whole uncompressed file, header included.
  const auto total = static_cast<uint32_t>(file.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(total >> (8 * i)));
  for (size_t start = 16; start < file.size(); start += chunk) {
    // Only the last chunk can be shorter: 100 bytes with chunk 50 give 50 and 34.
    const size_t size = std::min(chunk, file.size() - start);
    z_stream z{};
    // Negative window bits select raw deflate, without the zlib header and checksum.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The dictionary is the plain text of the chunk before, which is full-sized, so it starts
    // exactly chunk bytes back. A reader has to supply the same bytes to inflate.
    if (start > 16) deflateSetDictionary(&z, file.data() + start - chunk, static_cast<uInt>(chunk));
    // Room for the worst case, so one call with Z_FINISH completes the block.
    std::vector<uint8_t> block(deflateBound(&z, size));
    z.next_in = const_cast<Bytef*>(file.data() + start);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = block.data();
    z.avail_out = static_cast<uInt>(block.size());
    deflate(&z, Z_FINISH);
    block.resize(z.total_out);
    deflateEnd(&z);
    // The packed length includes the two bytes of the CK mark: a block of 30 bytes is stored as
    // 32. Both lengths are 16-bit, so chunk must be small enough for them.
    const size_t packed = block.size() + 2;
    out.insert(out.end(), {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(packed),
                           static_cast<uint8_t>(packed >> 8), 'C', 'K'});
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

}  // namespace Myrel::Testing
