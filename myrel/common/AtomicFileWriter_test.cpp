/*
 * Runs the writer against real files in a temporary folder and reads the results back. The cases
 * cover giving up before Commit, patching earlier bytes, and mixing in-place room with ordinary
 * writes across buffer boundaries.
 */
#include "myrel/common/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "myrel/common/Files.h"
#include "testing/TempDir.h"

namespace Myrel {
namespace {

namespace fs = std::filesystem;
using Testing::EntriesIn;
using Testing::TempDir;
using Testing::TextBytes;

TEST(AtomicFileWriter, AbandonedWriteLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const fs::path file = dir / "archive.big";
  WriteFileAtomically(file, TextBytes("original"));
  {
    AtomicFileWriter writer(file);
    writer.Write(TextBytes("half of a new archive"));
    // A failure before Commit: the writer goes out of scope.
  }
  EXPECT_EQ(ReadWholeFile(file), TextBytes("original"));
  // One entry means that the temporary file is gone, not just that the old content survived.
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFileWriter, WriteAtCompletesAHeaderWrittenLast) {
  TempDir dir;
  const fs::path file = dir / "out.bin";
  AtomicFileWriter writer(file);
  writer.WriteZeros(4);
  // These 3145728 bytes skip the buffer, which first forces out the 4 zeros.
  std::vector<uint8_t> big(3 << 20, 0x5A);  // larger than the write buffer
  writer.Write(big);
  writer.Write(TextBytes("end"));
  writer.WriteAt(0, TextBytes("HEAD"));
  // One byte remains before the end and two are offered, so the call is refused and the position
  // stays at 4 + 3145728 + 3.
  EXPECT_THROW(writer.WriteAt(writer.Position() - 1, TextBytes("xy")), std::system_error);
  EXPECT_EQ(writer.Position(), 4 + big.size() + 3);
  writer.Commit();

  const auto back = ReadWholeFile(file);
  ASSERT_EQ(back.size(), 4 + big.size() + 3);
  EXPECT_EQ(std::string(back.begin(), back.begin() + 4), "HEAD");
  EXPECT_EQ(back[4 + big.size() - 1], 0x5A);
  EXPECT_EQ(std::string(back.end() - 3, back.end()), "end");
}

TEST(AtomicFileWriter, RoomFilledInPlaceLandsInOrderWithWrites) {
  TempDir dir;
  const fs::path file = dir / "out.bin";
  AtomicFileWriter writer(file);
  std::vector<uint8_t> expected;
  // After 3 + 1 bytes, asking for 1048575 forces a flush; the '|' that follows fills the buffer to
  // exactly 1048576 without one. The full-size request then needs an empty buffer.
  for (size_t size : {size_t{3}, AtomicFileWriter::kBufferSize - 1, size_t{2}, AtomicFileWriter::kBufferSize}) {
    const std::span<uint8_t> room = writer.Append(size);
    for (size_t i = 0; i < size; ++i) room[i] = static_cast<uint8_t>(i + size);
    for (size_t i = 0; i < size; ++i) expected.push_back(static_cast<uint8_t>(i + size));
    writer.Write(TextBytes("|"));
    expected.push_back('|');
  }
  // One byte over the limit is refused before the counters move, so the position check below still
  // holds.
  EXPECT_THROW(writer.Append(AtomicFileWriter::kBufferSize + 1), std::system_error);
  EXPECT_EQ(writer.Position(), expected.size());
  writer.Commit();
  EXPECT_EQ(ReadWholeFile(file), expected);
}

}  // namespace
}  // namespace Myrel
