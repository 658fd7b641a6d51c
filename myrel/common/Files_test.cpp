#include "myrel/common/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <system_error>
#include <thread>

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

TEST(Files, RandomAccessReadsAndRefusesReadsPastTheEnd) {
  TempDir dir;
  const fs::path file = dir / "data.bin";
  WriteFileAtomically(file, Bytes("0123456789"));
  RandomAccessFile f(file);
  EXPECT_EQ(f.Size(), 10u);
  EXPECT_EQ(f.ReadAt(3, 4), Bytes("3456"));
  EXPECT_EQ(f.ReadAt(10, 0), Bytes(""));
  try {
    f.ReadAt(8, 3);
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_EQ(e.Offset(), 8u);
    EXPECT_EQ(e.Source(), file.string());
  }
  EXPECT_THROW(f.ReadAt(0xFFFFFFFFFFFFFFF0ull, 0x20), FormatError);
}

TEST(Files, MissingFilesRaiseSystemErrorsNamingThePath) {
  TempDir dir;
  const fs::path missing = dir / "nope.big";
  for (auto open : {+[](const fs::path& p) { ReadWholeFile(p); }, +[](const fs::path& p) { RandomAccessFile f(p); }}) {
    try {
      open(missing);
      FAIL();
    } catch (const std::system_error& e) {
      EXPECT_NE(std::string(e.what()).find("nope.big"), std::string::npos);
    }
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

// Every file below `folder`, by its name relative to it, with its bytes.
std::map<std::string, std::vector<uint8_t>> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) files[fs::relative(item.path(), folder).generic_string()] = ReadWholeFile(item.path());
  }
  return files;
}

TEST(FolderWriter, FilesAppearCompleteOnCommit) {
  TempDir dir;
  WriteFileAtomically(dir / "old.bin", Bytes("old bytes"));
  ::chmod((dir / "old.bin").c_str(), 0640);
  FolderWriter out(dir.Path());
  const std::vector<uint8_t> large(3 << 20, 0xA5);
  out.Write("old.bin", Bytes("replaced"));
  out.Write("large.bin", large);
  out.Write("bank/deeper/entry.dat", Bytes("in a folder made on the way"));
  out.Write("empty.bin", {});
  out.Write("twice.txt", Bytes("first"));
  out.Write("twice.txt", Bytes("second"));
  EXPECT_EQ(out.PendingCount(), 6u);
  EXPECT_EQ(ReadWholeFile(dir / "old.bin"), Bytes("old bytes")) << "nothing changes before Commit";
  EXPECT_FALSE(fs::exists(dir / "large.bin"));
  out.Commit();

  const std::map<std::string, std::vector<uint8_t>> expected = {
      {"old.bin", Bytes("replaced")},
      {"large.bin", large},
      {"bank/deeper/entry.dat", Bytes("in a folder made on the way")},
      {"empty.bin", {}},
      {"twice.txt", Bytes("second")}};
  EXPECT_EQ(FilesBelow(dir.Path()), expected) << "no temporary file may remain";
  struct stat st {};
  ASSERT_EQ(::stat((dir / "old.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
  const mode_t umask = ::umask(0);
  ::umask(umask);
  ASSERT_EQ(::stat((dir / "large.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~umask) << "a new file has the permissions of any new file";

  // The writer takes a new batch after Commit.
  out.Write("bank/later.dat", Bytes("later"));
  out.Commit();
  EXPECT_EQ(ReadWholeFile(dir / "bank" / "later.dat"), Bytes("later"));
  EXPECT_EQ(out.PendingCount(), 0u);
}

TEST(FolderWriter, AFailurePartWayLeavesNoTemporaryFileAndNoChange) {
  TempDir dir;
  WriteFileAtomically(dir / "kept.bin", Bytes("kept"));
  WriteFileAtomically(dir / "blocker", Bytes("a file where a folder is wanted"));
  {
    FolderWriter out(dir.Path());
    out.Write("kept.bin", Bytes("never committed"));
    out.Write("new.bin", Bytes("never committed"));
    EXPECT_THROW(out.Write("blocker/inside.bin", Bytes("x")), std::system_error);
    EXPECT_EQ(out.PendingCount(), 2u);
    // The host gives up: the writer goes out of scope without Commit.
  }
  const std::map<std::string, std::vector<uint8_t>> expected = {{"kept.bin", Bytes("kept")},
                                                                {"blocker", Bytes("a file where a folder is wanted")}};
  EXPECT_EQ(FilesBelow(dir.Path()), expected);
}

TEST(FolderWriter, NamesCannotLeaveTheFolder) {
  TempDir dir;
  fs::create_directory(dir / "inside");
  FolderWriter out(dir / "inside");
  for (const char* name : {"", "/etc/passwd", "../outside.bin", "bank/../../outside.bin", "..", ".", "bank/", "./a",
                           "bank/./a", "bank/.."}) {
    EXPECT_THROW(out.Write(name, Bytes("x")), Error) << '"' << name << '"';
  }
  out.Commit();
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
  EXPECT_EQ(EntriesIn(dir / "inside"), 0u);
  // Dots inside a name are no parts of their own.
  out.Write("..hidden..", Bytes("x"));
  out.Write("bank/a.b.c", Bytes("y"));
  out.Commit();
  EXPECT_EQ(ReadWholeFile(dir / "inside" / "..hidden.."), Bytes("x"));
  EXPECT_EQ(ReadWholeFile(dir / "inside" / "bank" / "a.b.c"), Bytes("y"));
}

TEST(FolderWriter, WritesFromSeveralThreadsAtOnce) {
  TempDir dir;
  FolderWriter out(dir.Path());
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&out, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string name = "folder" + std::to_string(i % 3) + "/" + std::to_string(t) + "-" + std::to_string(i);
        out.Write(name, Bytes(name));
      }
    });
  }
  threads.clear();  // joins
  out.Commit();
  const auto files = FilesBelow(dir.Path());
  EXPECT_EQ(files.size(), 200u);
  for (const auto& [name, bytes] : files) EXPECT_EQ(bytes, Bytes(name));
}

TEST(FolderWriter, TheFolderMustExist) {
  TempDir dir;
  EXPECT_THROW(FolderWriter(dir / "missing"), std::system_error);
  WriteFileAtomically(dir / "file", Bytes("x"));
  EXPECT_THROW(FolderWriter(dir / "file"), std::system_error);
}

}  // namespace
}  // namespace Myrel
