/*
 * Checks the batch writer through the files that end up on disk. FilesBelow gathers a whole tree
 * into a map, so one comparison proves names, bytes and the absence of leftover temporaries. The
 * tests cover a full commit, giving up part-way, refused names, parallel writes and a bad root
 * folder.
 */
#include "myrel/common/FolderWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "testing/TempDir.h"

namespace Myrel {
namespace {

namespace fs = std::filesystem;
using Testing::EntriesIn;
using Testing::TempDir;
using Testing::TextBytes;

// Every file below `folder`, by its name relative to it, with its bytes.
std::map<std::string, std::vector<uint8_t>> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    // Keys use forward slashes relative to the root, such as "bank/deeper/entry.dat"; folders
    // themselves are not listed.
    if (item.is_regular_file()) files[fs::relative(item.path(), folder).generic_string()] = ReadWholeFile(item.path());
  }
  return files;
}

TEST(FolderWriter, FilesAppearCompleteOnCommit) {
  TempDir dir;
  WriteFileAtomically(dir / "old.bin", TextBytes("old bytes"));
  ::chmod((dir / "old.bin").c_str(), 0640);
  FolderWriter out(dir.Path());
  const std::vector<uint8_t> large(3 << 20, 0xA5);
  out.Write("old.bin", TextBytes("replaced"));
  out.Write("large.bin", large);
  out.Write("bank/deeper/entry.dat", TextBytes("in a folder made on the way"));
  out.Write("empty.bin", {});
  out.Write("twice.txt", TextBytes("first"));
  out.Write("twice.txt", TextBytes("second"));
  // Six writes, five names: "twice.txt" is pending twice, each with its own temporary, and the
  // later rename wins.
  EXPECT_EQ(out.PendingCount(), 6u);
  EXPECT_EQ(ReadWholeFile(dir / "old.bin"), TextBytes("old bytes")) << "nothing changes before Commit";
  EXPECT_FALSE(fs::exists(dir / "large.bin"));
  out.Commit();

  const std::map<std::string, std::vector<uint8_t>> expected = {
      {"old.bin", TextBytes("replaced")},
      {"large.bin", large},
      {"bank/deeper/entry.dat", TextBytes("in a folder made on the way")},
      {"empty.bin", {}},
      {"twice.txt", TextBytes("second")}};
  EXPECT_EQ(FilesBelow(dir.Path()), expected) << "no temporary file may remain";
  struct stat st {};
  ASSERT_EQ(::stat((dir / "old.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
  // The umask can be read only by setting it, so it is put back at once. With 022 a new file is
  // expected to have 0666 & ~022 = 0644.
  const mode_t umask = ::umask(0);
  ::umask(umask);
  ASSERT_EQ(::stat((dir / "large.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~umask) << "a new file has the permissions of any new file";

  // The writer takes a new batch after Commit.
  out.Write("bank/later.dat", TextBytes("later"));
  out.Commit();
  EXPECT_EQ(ReadWholeFile(dir / "bank" / "later.dat"), TextBytes("later"));
  EXPECT_EQ(out.PendingCount(), 0u);
}

TEST(FolderWriter, AFailurePartWayLeavesNoTemporaryFileAndNoChange) {
  TempDir dir;
  WriteFileAtomically(dir / "kept.bin", TextBytes("kept"));
  WriteFileAtomically(dir / "blocker", TextBytes("a file where a folder is wanted"));
  {
    FolderWriter out(dir.Path());
    out.Write("kept.bin", TextBytes("never committed"));
    out.Write("new.bin", TextBytes("never committed"));
    // "blocker" is a file, so making the folder fails before any temporary exists, and the two
    // earlier writes stay pending.
    EXPECT_THROW(out.Write("blocker/inside.bin", TextBytes("x")), std::system_error);
    EXPECT_EQ(out.PendingCount(), 2u);
    // The host gives up: the writer goes out of scope without Commit.
  }
  const std::map<std::string, std::vector<uint8_t>> expected = {
      {"kept.bin", TextBytes("kept")}, {"blocker", TextBytes("a file where a folder is wanted")}};
  EXPECT_EQ(FilesBelow(dir.Path()), expected);
}

TEST(FolderWriter, NamesCannotLeaveTheFolder) {
  TempDir dir;
  fs::create_directory(dir / "inside");
  FolderWriter out(dir / "inside");
  // "bank/" and ".." have no usable file name; "bank/../../outside.bin" starts inside and climbs
  // out later, so checking just the first part would miss it.
  for (const char* name : {"", "/etc/passwd", "../outside.bin", "bank/../../outside.bin", "..", ".", "bank/", "./a",
                           "bank/./a", "bank/.."}) {
    EXPECT_THROW(out.Write(name, TextBytes("x")), Error) << '"' << name << '"';
  }
  // Nothing is pending, so this returns at once. One entry in the outer folder is "inside" itself;
  // none within it shows that not even "bank" was made, as names are checked before folders are
  // created.
  out.Commit();
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
  EXPECT_EQ(EntriesIn(dir / "inside"), 0u);
  // Dots inside a name are no parts of their own.
  out.Write("..hidden..", TextBytes("x"));
  out.Write("bank/a.b.c", TextBytes("y"));
  out.Commit();
  EXPECT_EQ(ReadWholeFile(dir / "inside" / "..hidden.."), TextBytes("x"));
  EXPECT_EQ(ReadWholeFile(dir / "inside" / "bank" / "a.b.c"), TextBytes("y"));
}

TEST(FolderWriter, WritesFromSeveralThreadsAtOnce) {
  TempDir dir;
  FolderWriter out(dir.Path());
  // Declared after the writer, so on any early exit the threads are joined before the writer is
  // destroyed.
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&out, t] {
      for (int i = 0; i < 50; ++i) {
        // The four threads share three folders and so compete to create them, while thread and
        // index keep the 4 * 50 = 200 names distinct.
        const std::string name = "folder" + std::to_string(i % 3) + "/" + std::to_string(t) + "-" + std::to_string(i);
        out.Write(name, TextBytes(name));
      }
    });
  }
  // Has to come before Commit, which must not overlap a Write.
  threads.clear();  // joins
  out.Commit();
  const auto files = FilesBelow(dir.Path());
  EXPECT_EQ(files.size(), 200u);
  // Each file holds its own name, so bytes that landed under another thread's name would show.
  for (const auto& [name, bytes] : files) EXPECT_EQ(bytes, TextBytes(name));
}

TEST(FolderWriter, TheFolderMustExist) {
  TempDir dir;
  EXPECT_THROW(FolderWriter(dir / "missing"), std::system_error);
  // A path that exists but is no folder passes stat and is caught by the separate type check.
  WriteFileAtomically(dir / "file", TextBytes("x"));
  EXPECT_THROW(FolderWriter(dir / "file"), std::system_error);
}

}  // namespace
}  // namespace Myrel
