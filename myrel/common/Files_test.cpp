#include "myrel/common/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <system_error>

#include "myrel/common/Error.h"
#include "testing/TempDir.h"

namespace Myrel {
namespace {

namespace fs = std::filesystem;
using Testing::TempDir;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

size_t EntriesIn(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(Files, AtomicWriteCreatesAndReplaces) {
  TempDir dir;
  const fs::path file = dir / "out.bin";
  WriteFileAtomically(file, Bytes("first"));
  EXPECT_EQ(ReadWholeFile(file), Bytes("first"));
  WriteFileAtomically(file, Bytes("second, longer"));
  EXPECT_EQ(ReadWholeFile(file), Bytes("second, longer"));
  EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "no temporary file may remain";
}

TEST(Files, AbandonedWriteLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const fs::path file = dir / "archive.big";
  WriteFileAtomically(file, Bytes("original"));
  {
    AtomicFileWriter writer(file);
    writer.Write(Bytes("half of a new archive"));
    // A failure before Commit: the writer goes out of scope.
  }
  EXPECT_EQ(ReadWholeFile(file), Bytes("original"));
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(Files, FailingWriteLeavesNothing) {
  TempDir dir;
  EXPECT_THROW(WriteFileAtomically(dir / "missing-folder" / "out.bin", Bytes("x")), std::system_error);
  EXPECT_THROW(WriteFileAtomically(dir.Path() / "", Bytes("x")), std::system_error);
  EXPECT_EQ(EntriesIn(dir.Path()), 0u);
}

TEST(Files, ReplacingKeepsThePermissionsOfTheOldFile) {
  TempDir dir;
  const fs::path file = dir / "names.bin";
  WriteFileAtomically(file, Bytes("a"));
  ::chmod(file.c_str(), 0640);
  WriteFileAtomically(file, Bytes("b"));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(Files, WriteAtCompletesAHeaderWrittenLast) {
  TempDir dir;
  const fs::path file = dir / "out.bin";
  AtomicFileWriter writer(file);
  writer.WriteZeros(4);
  std::vector<uint8_t> big(3 << 20, 0x5A);  // larger than the write buffer
  writer.Write(big);
  writer.Write(Bytes("end"));
  writer.WriteAt(0, Bytes("HEAD"));
  EXPECT_THROW(writer.WriteAt(writer.Position() - 1, Bytes("xy")), std::system_error);
  EXPECT_EQ(writer.Position(), 4 + big.size() + 3);
  writer.Commit();

  const auto back = ReadWholeFile(file);
  ASSERT_EQ(back.size(), 4 + big.size() + 3);
  EXPECT_EQ(std::string(back.begin(), back.begin() + 4), "HEAD");
  EXPECT_EQ(back[4 + big.size() - 1], 0x5A);
  EXPECT_EQ(std::string(back.end() - 3, back.end()), "end");
}

TEST(Files, MissingFilesRaiseSystemErrorsNamingThePath) {
  TempDir dir;
  const fs::path missing = dir / "nope.big";
  try {
    ReadWholeFile(missing);
    FAIL();
  } catch (const std::system_error& e) {
    EXPECT_NE(std::string(e.what()).find("nope.big"), std::string::npos);
  }
  EXPECT_THROW(ReadWholeFile(dir.Path()), std::system_error);
}

TEST(Files, IsSameFileSeesThroughSpellings) {
  TempDir dir;
  const fs::path file = dir / "a.big";
  WriteFileAtomically(file, Bytes("x"));
  fs::create_symlink(file, dir / "link.big");
  EXPECT_TRUE(IsSameFile(file, dir.Path() / "." / "a.big"));
  EXPECT_TRUE(IsSameFile(file, dir / "link.big"));
  EXPECT_FALSE(IsSameFile(file, dir / "other.big"));
  WriteFileAtomically(dir / "b.big", Bytes("x"));
  EXPECT_FALSE(IsSameFile(file, dir / "b.big"));
}

}  // namespace
}  // namespace Myrel
