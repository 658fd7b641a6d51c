#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "myrel/common/ArchivesExport.h"

namespace Myrel {

// Writes a new file under a temporary name in the destination's folder and renames it over the
// destination only on Commit, after the data reached the disk. Until then an existing file of
// that name is untouched; a writer destroyed without Commit removes its temporary file, so a
// failure part-way leaves nothing behind. The temporary name is one of ours (see Files.h).
class MYREL_ARCHIVES_API AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path destination);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  const std::filesystem::path& Destination() const { return m_Destination; }
  uint64_t Position() const { return m_Position; }

  // Appends at the current position.
  void Write(std::span<const uint8_t> bytes);
  void WriteZeros(uint64_t count);
  // Room for the next `count` bytes (at most kBufferSize) in the write buffer, for a caller that
  // reads or builds them in place: it fills all of them before the writer is used again.
  std::span<uint8_t> Append(size_t count);
  static constexpr size_t kBufferSize = 1 << 20;
  // Overwrites bytes already written (a header completed last), leaving the position as it was.
  void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);

  void Commit();

 private:
  void Flush();
  void WriteAll(const uint8_t* data, size_t size, uint64_t offset);
  [[noreturn]] void FailWith(int error, const std::string& what) const;
  void Discard() noexcept;

  std::filesystem::path m_Destination;
  std::filesystem::path m_TempPath;
  int m_Fd = -1;
  uint64_t m_Position = 0;
  uint64_t m_BufferStart = 0;
  std::unique_ptr<uint8_t[]> m_Buffer;  // kBufferSize bytes, of which m_Buffered are in use
  size_t m_Buffered = 0;
  bool m_Committed = false;
};

}  // namespace Myrel
