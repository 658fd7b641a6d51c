#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <new>
#include <type_traits>

namespace Myrel::internal {

// Working memory of a megabyte or more, mapped straight from the kernel in whole 2 MiB extents
// and marked for transparent huge pages where the kernel offers them (madvise mode): the first
// touch of fresh memory otherwise costs a page fault every 4 KiB, which on a database of a few
// megabytes takes longer than inflating it. Smaller sizes come from the heap, where a page is
// seldom fresh. Mappings released are kept, the latest 32 MiB of them, for the buffers made next.
// The bytes are not set to anything; std::bad_alloc when there is no memory.
class LargeBuffer {
 public:
  LargeBuffer() = default;
  explicit LargeBuffer(size_t size);
  ~LargeBuffer();
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  uint8_t* Data() const { return m_Data; }
  size_t Size() const { return m_Size; }
  // Whether the memory is a mapping of its own rather than from the heap.
  bool Mapped() const { return m_MappedSize > 0; }

 private:
  void Release() noexcept;

  uint8_t* m_Data = nullptr;
  size_t m_Size = 0;
  size_t m_MappedSize = 0;  // 0 for memory from the heap
};

// For AddressSanitizer builds, which cannot tell the pieces a caller cuts from one buffer apart:
// bytes marked unusable are reported when read or written, until marked usable again. No-ops in
// other builds. A LargeBuffer is all usable again once released.
void MarkUnusable(const void* at, size_t size);
void MarkUsable(const void* at, size_t size);

// Up to a fixed number of plain values in a LargeBuffer, added in order.
template <class T>
class LargeArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

 public:
  LargeArray() = default;
  explicit LargeArray(size_t capacity) : m_Memory(capacity * sizeof(T)) {}

  // The caller adds at most `capacity` values.
  T& push_back(const T& value) { return *new (Data() + m_Size++) T(value); }
  T& operator[](size_t index) { return Data()[index]; }
  const T& operator[](size_t index) const { return Data()[index]; }
  size_t size() const { return m_Size; }

 private:
  T* Data() const { return reinterpret_cast<T*>(m_Memory.Data()); }

  LargeBuffer m_Memory;
  size_t m_Size = 0;
};

// The whole of `path`, read as ReadWholeFile reads it (with its errors), into a LargeBuffer.
LargeBuffer ReadWholeFileToLargeBuffer(const std::filesystem::path& path);

}  // namespace Myrel::internal
