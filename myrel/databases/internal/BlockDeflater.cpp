#include "myrel/databases/internal/BlockDeflater.h"

#include <new>

namespace Myrel::Archives {

namespace {
constexpr int kLevel = 1;
}  // namespace

BlockDeflater::BlockDeflater() {
  if (deflateInit(&m_Stream, kLevel) != Z_OK) throw std::bad_alloc();
}

BlockDeflater::~BlockDeflater() { deflateEnd(&m_Stream); }

int BlockDeflater::Deflate(std::span<const uint8_t> image, uint8_t* out, size_t& length) {
  deflateReset(&m_Stream);
  m_Stream.next_in = const_cast<Bytef*>(image.data());  // zlib only reads it
  m_Stream.avail_in = static_cast<uInt>(image.size());
  m_Stream.next_out = out;
  m_Stream.avail_out = static_cast<uInt>(Bound(image.size()));
  const int status = deflate(&m_Stream, Z_FINISH);
  length = m_Stream.total_out;
  return status == Z_STREAM_END ? Z_OK : status;
}

}  // namespace Myrel::Archives
