#include "myrel/common/internal/LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "myrel/common/Files.h"
#include "testing/TempDir.h"

namespace Myrel::internal {
namespace {

// Sizes on both sides of where buffers are mapped instead of taken from the heap, and of the
// 2 MiB extents mappings are made of: every byte can be written and read back.
TEST(LargeBuffer, HoldsEveryByteOfEachSize) {
  const size_t sizes[] = {0, 1, 4096, (size_t{1} << 20) - 1, size_t{1} << 20, (size_t{2} << 20) + 1, size_t{5} << 20};
  for (const size_t size : sizes) {
    LargeBuffer buffer(size);
    ASSERT_EQ(buffer.Size(), size);
    for (size_t i = 0; i < size; ++i) buffer.Data()[i] = static_cast<uint8_t>(i * 7);
    size_t wrong = 0;
    for (size_t i = 0; i < size; ++i) wrong += buffer.Data()[i] != static_cast<uint8_t>(i * 7);
    EXPECT_EQ(wrong, 0u) << size;
  }
}

TEST(LargeBuffer, MovesLeaveTheSourceEmpty) {
  LargeBuffer mapped(size_t{3} << 20);
  mapped.Data()[0] = 42;
  LargeBuffer taken(std::move(mapped));
  EXPECT_EQ(mapped.Data(), nullptr);
  EXPECT_EQ(mapped.Size(), 0u);
  EXPECT_EQ(taken.Data()[0], 42);
  LargeBuffer small(10);
  small = std::move(taken);  // the small buffer is freed, the mapping moves
  EXPECT_EQ(small.Size(), size_t{3} << 20);
  EXPECT_EQ(small.Data()[0], 42);
}

// A program that loads databases one after the other reuses the memory the last one released.
TEST(LargeBuffer, ReleasedMappingsServeTheNextBuffers) {
  uint8_t* first = nullptr;
  {
    LargeBuffer buffer(size_t{14} << 20);
    if (!buffer.Mapped()) GTEST_SKIP() << "this build takes every buffer from the heap";
    first = buffer.Data();
  }
  LargeBuffer again(size_t{13} << 20);  // fits the 14 MiB released
  EXPECT_EQ(again.Data(), first);
  LargeBuffer another(size_t{13} << 20);  // while that one is held, a new mapping
  EXPECT_NE(another.Data(), first);
  EXPECT_TRUE(another.Mapped());
}

TEST(LargeBuffer, ImpossibleSizesRaiseBadAlloc) { EXPECT_THROW(LargeBuffer(SIZE_MAX - 10), std::bad_alloc); }

TEST(LargeArray, KeepsValuesInOrder) {
  LargeArray<uint64_t> values(300000);  // 2.4 MB, mapped
  for (uint64_t i = 0; i < 300000; ++i) values.push_back(i * i);
  ASSERT_EQ(values.size(), 300000u);
  EXPECT_EQ(values[0], 0u);
  EXPECT_EQ(values[299999], uint64_t{299999} * 299999);
}

TEST(ReadWholeFileToLargeBuffer, ReadsWhatReadWholeFileReads) {
  const Testing::TempDir dir;
  std::vector<uint8_t> bytes((size_t{1} << 20) + 123);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i ^ (i >> 8));
  WriteFileAtomically(dir.Path() / "big.bin", bytes);
  const LargeBuffer read = ReadWholeFileToLargeBuffer(dir.Path() / "big.bin");
  EXPECT_EQ(std::vector<uint8_t>(read.Data(), read.Data() + read.Size()), bytes);
  EXPECT_THROW(ReadWholeFileToLargeBuffer(dir.Path() / "missing.bin"), std::system_error);
}

}  // namespace
}  // namespace Myrel::internal
