#include "myrel/databases/internal/BlockDeflater.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "myrel/common/ByteWriter.h"
#include "myrel/databases/internal/Adler32.h"

namespace Myrel::Archives {

namespace {
constexpr int kLevel = 1;
// compress2's window (32 KiB) and memory level; negative, for a raw deflate stream.
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;
// The zlib header of a 32 KiB window at levels below 2 (FLEVEL 0, no dictionary), and the
// checksum after the deflate data.
constexpr uint8_t kHeader[] = {0x78, 0x01};
constexpr size_t kTrailerSize = 4;
}  // namespace

// zlib is asked for the raw deflate data only, and the header and checksum are written around it
// here: zlib's own Adler-32 would take a tenth of the time of compressing a block.
BlockDeflater::BlockDeflater() {
  if (deflateInit2(&m_Stream, kLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();
  }
}

BlockDeflater::~BlockDeflater() { deflateEnd(&m_Stream); }

int BlockDeflater::Deflate(std::span<const uint8_t> image, uint8_t* out, size_t& length) {
  deflateReset(&m_Stream);
  m_Stream.next_in = const_cast<Bytef*>(image.data());  // zlib only reads it
  m_Stream.avail_in = static_cast<uInt>(image.size());
  std::copy(std::begin(kHeader), std::end(kHeader), out);
  m_Stream.next_out = out + sizeof kHeader;
  m_Stream.avail_out = static_cast<uInt>(Bound(image.size()) - sizeof kHeader - kTrailerSize);
  const int status = deflate(&m_Stream, Z_FINISH);
  if (status != Z_STREAM_END) return status == Z_OK ? Z_BUF_ERROR : status;  // Z_OK: out of room
  const uint32_t checksum = Adler32(1, image);
  ByteWriter trailer({out + sizeof kHeader + m_Stream.total_out, kTrailerSize});
  trailer.WriteU32BigEndian(checksum);
  length = sizeof kHeader + m_Stream.total_out + kTrailerSize;
  return Z_OK;
}

}  // namespace Myrel::Archives
