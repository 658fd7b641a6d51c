#include "myrel/databases/internal/BlockInflater.h"

#include <new>

#include "myrel/common/ByteReader.h"
#include "myrel/databases/internal/Adler32.h"

namespace Myrel::Archives {

BlockInflater::BlockInflater() {
  if (inflateInit(&m_Stream) != Z_OK) throw std::bad_alloc();
}

BlockInflater::~BlockInflater() { inflateEnd(&m_Stream); }

int BlockInflater::Inflate(const uint8_t* stream, size_t length, uint8_t* out, size_t capacity, size_t& produced) {
  inflateReset(&m_Stream);
  // zlib still reads the stream's checksum but leaves checking it to ChecksumMatches, which is
  // several times faster at it.
  inflateValidate(&m_Stream, 0);
  m_Stream.next_in = const_cast<Bytef*>(stream);  // zlib only reads it
  m_Stream.avail_in = static_cast<uInt>(length);
  m_Stream.next_out = out;
  m_Stream.avail_out = static_cast<uInt>(capacity);
  const int status = inflate(&m_Stream, Z_FINISH);
  produced = m_Stream.total_out;
  switch (status) {
    case Z_STREAM_END:
      return ChecksumMatches(stream, out) ? Z_OK : Z_DATA_ERROR;
    case Z_NEED_DICT:
      return Z_DATA_ERROR;
    case Z_BUF_ERROR:
      // Room left over means the input ran out first.
      return m_Stream.avail_out > 0 ? Z_DATA_ERROR : Z_BUF_ERROR;
    default:
      return status;
  }
}

// The stream ended with its Adler-32 checksum of what it inflated to: the 4 bytes last read, most
// significant first.
bool BlockInflater::ChecksumMatches(const uint8_t* stream, const uint8_t* out) const {
  ByteReader stored({stream + m_Stream.total_in - 4, 4}, "a zlib stream");
  return Adler32(1, {out, m_Stream.total_out}) == stored.ReadU32BigEndian();
}

}  // namespace Myrel::Archives
