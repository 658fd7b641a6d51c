#include "myrel/common/internal/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define MYREL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MYREL_ASAN 1
#endif
#endif
#ifdef MYREL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace Myrel::internal {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kMappedFrom = size_t{1} << 20;

size_t RoundUp(size_t size, size_t unit) { return (size + unit - 1) / unit * unit; }

// Maps `size` bytes (a multiple of kHugePage) starting on a kHugePage boundary, so that every
// extent can be a huge page: a larger mapping is made and its unaligned ends are given back.
uint8_t* MapAligned(size_t size) {
  if (size > SIZE_MAX - kHugePage) throw std::bad_alloc();
  const size_t padded = size + kHugePage;
  void* raw = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t end = start + padded;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
#ifdef MADV_HUGEPAGE
  // Only a hint: where huge pages are off, the memory is the same in pages of 4 KiB.
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<uint8_t*>(aligned);
}

// Mappings of one huge page, the size most buffers take, given back and kept for the next buffer
// instead of unmapped: memory reused so costs no clearing by the kernel and no fault, which for
// a program that loads a database again and again is a tenth of the load. At most
// kKept × 2 MiB are kept.
class SpareMappings {
 public:
  static SpareMappings& Instance() {
    static auto* spares = new SpareMappings;  // never destroyed: buffers may outlive statics
    return *spares;
  }

  uint8_t* Take() {
    const std::lock_guard lock(m_Mutex);
    return m_Count > 0 ? m_Mappings[--m_Count] : nullptr;
  }
  // False when full: the caller unmaps it.
  bool Keep(uint8_t* mapping) {
    const std::lock_guard lock(m_Mutex);
    if (m_Count == kKept) return false;
    m_Mappings[m_Count++] = mapping;
    return true;
  }

 private:
  static constexpr size_t kKept = 8;
  std::mutex m_Mutex;
  uint8_t* m_Mappings[kKept] = {};
  size_t m_Count = 0;
};

}  // namespace

#ifdef MYREL_ASAN
// AddressSanitizer's leak check looks for pointers in the heap but not in mappings of our own, so
// that everything a buffer points to would be reported lost: its builds take all from the heap.
constexpr bool kMapLargeBuffers = false;
#else
constexpr bool kMapLargeBuffers = true;
#endif

LargeBuffer::LargeBuffer(size_t size) : m_Size(size) {
  if (size > PTRDIFF_MAX) throw std::bad_alloc();
  if (size < kMappedFrom || !kMapLargeBuffers) {
    m_Data = new uint8_t[size];
    return;
  }
  m_MappedSize = RoundUp(size, kHugePage);
  if (m_MappedSize < size) throw std::bad_alloc();  // the size wrapped around
  if (m_MappedSize == kHugePage) m_Data = SpareMappings::Instance().Take();
  if (m_Data == nullptr) m_Data = MapAligned(m_MappedSize);
}

LargeBuffer::~LargeBuffer() { Release(); }

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : m_Data(std::exchange(other.m_Data, nullptr)),
      m_Size(std::exchange(other.m_Size, 0)),
      m_MappedSize(std::exchange(other.m_MappedSize, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    m_Data = std::exchange(other.m_Data, nullptr);
    m_Size = std::exchange(other.m_Size, 0);
    m_MappedSize = std::exchange(other.m_MappedSize, 0);
  }
  return *this;
}

void MarkUnusable([[maybe_unused]] const void* at, [[maybe_unused]] size_t size) {
#ifdef MYREL_ASAN
  __asan_poison_memory_region(at, size);
#endif
}

void MarkUsable([[maybe_unused]] const void* at, [[maybe_unused]] size_t size) {
#ifdef MYREL_ASAN
  __asan_unpoison_memory_region(at, size);
#endif
}

void LargeBuffer::Release() noexcept {
  if (m_MappedSize > 0) {
    MarkUsable(m_Data, m_MappedSize);
    if (m_MappedSize != kHugePage || !SpareMappings::Instance().Keep(m_Data)) ::munmap(m_Data, m_MappedSize);
  } else {
    delete[] m_Data;
  }
  m_Data = nullptr;
  m_Size = 0;
  m_MappedSize = 0;
}

}  // namespace Myrel::internal
