#include "myrel/common/internal/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <tuple>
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

// Mappings given back, kept for the next buffers instead of unmapped: memory reused costs no
// clearing by the kernel and no fault, which for a program that loads or saves databases again
// and again is a tenth of the work or more. At most kKeptBytes are kept, the latest given back.
class SpareMappings {
 public:
  static SpareMappings& Instance() {
    static auto* spares = new SpareMappings;  // never destroyed: buffers may outlive statics
    return *spares;
  }

  // A kept mapping of at least `size` bytes and at most twice that, the smallest there is (the
  // latest given back of those), with its size; nullptr when none fits.
  std::pair<uint8_t*, size_t> Take(size_t size) {
    const std::lock_guard lock(m_Mutex);
    Slot* best = nullptr;
    for (Slot& slot : m_Slots) {
      if (slot.mapping == nullptr || slot.size < size || slot.size / 2 > size) continue;
      if (best == nullptr || slot.size < best->size || (slot.size == best->size && slot.order > best->order)) {
        best = &slot;
      }
    }
    if (best == nullptr) return {nullptr, 0};
    const Slot taken = std::exchange(*best, Slot{});
    m_KeptBytes -= taken.size;
    return {taken.mapping, taken.size};
  }

  // Keeps a mapping, unmapping the oldest kept to make room; false when it is too large to keep.
  bool Keep(uint8_t* mapping, size_t size) {
    if (size > kKeptBytes) return false;
    const std::lock_guard lock(m_Mutex);
    Slot* slot = nullptr;
    while ((slot = FreeSlot()) == nullptr || m_KeptBytes + size > kKeptBytes) UnmapOldest();
    *slot = {mapping, size, ++m_Order};
    m_KeptBytes += size;
    return true;
  }

 private:
  static constexpr size_t kSlots = 16;
  static constexpr size_t kKeptBytes = size_t{32} << 20;
  struct Slot {
    uint8_t* mapping = nullptr;
    size_t size = 0;
    uint64_t order = 0;  // when it was given back
  };

  Slot* FreeSlot() {
    for (Slot& slot : m_Slots) {
      if (slot.mapping == nullptr) return &slot;
    }
    return nullptr;
  }
  // Only called while something is kept.
  void UnmapOldest() {
    Slot* oldest = nullptr;
    for (Slot& slot : m_Slots) {
      if (slot.mapping != nullptr && (oldest == nullptr || slot.order < oldest->order)) oldest = &slot;
    }
    ::munmap(oldest->mapping, oldest->size);
    m_KeptBytes -= oldest->size;
    *oldest = Slot{};
  }

  std::mutex m_Mutex;
  Slot m_Slots[kSlots];
  size_t m_KeptBytes = 0;
  uint64_t m_Order = 0;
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
  const size_t mapped = RoundUp(size, kHugePage);
  if (mapped < size) throw std::bad_alloc();  // the size wrapped around
  std::tie(m_Data, m_MappedSize) = SpareMappings::Instance().Take(mapped);
  if (m_Data == nullptr) {
    m_Data = MapAligned(mapped);
    m_MappedSize = mapped;
  }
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
  MarkUsable(m_Data, m_Size);
  if (m_MappedSize > 0) {
    if (!SpareMappings::Instance().Keep(m_Data, m_MappedSize)) ::munmap(m_Data, m_MappedSize);
  } else {
    delete[] m_Data;
  }
  m_Data = nullptr;
  m_Size = 0;
  m_MappedSize = 0;
}

}  // namespace Myrel::internal
