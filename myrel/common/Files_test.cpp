/*
 * Exercises the file helpers against real files, links, FIFOs and child processes in temporary
 * folders. ReadInFolder and StreamInFolder turn the outcome of a guarded read, bytes or exception,
 * into one string, so that a single table drives both routes through the same names. GonePid and
 * Zombie supply ids of ended processes, collected and uncollected, from which the sweeping test
 * builds the names of leftovers; NamesIn then shows what a write left in the folder. Leftovers
 * must be in place before the write that is to sweep them, since a folder already swept under its
 * path is not swept again by the same process.
 */
#include "myrel/common/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>
#include <system_error>

#include "myrel/common/AtomicFileWriter.h"
#include "myrel/common/Error.h"
#include "testing/TempDir.h"

namespace Myrel {
namespace {

namespace fs = std::filesystem;
using Testing::EntriesIn;
using Testing::TempDir;
using Testing::TextBytes;

// The second write goes over an existing file and is longer (14 bytes after 5), so both the
// creating and the replacing route are read back.
TEST(Files, AtomicWriteCreatesAndReplaces) {
  TempDir dir;
  const fs::path file = dir / "out.bin";
  WriteFileAtomically(file, TextBytes("first"));
  EXPECT_EQ(ReadWholeFile(file), TextBytes("first"));
  WriteFileAtomically(file, TextBytes("second, longer"));
  EXPECT_EQ(ReadWholeFile(file), TextBytes("second, longer"));
  EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "no temporary file may remain";
}

// Two ways to fail: the parent folder does not exist, and the path ends in a slash (joining ""
// adds one), so it names no file. The final count shows that neither a temporary file nor the
// missing folder was made.
TEST(Files, FailingWriteLeavesNothing) {
  TempDir dir;
  EXPECT_THROW(WriteFileAtomically(dir / "missing-folder" / "out.bin", TextBytes("x")), std::system_error);
  EXPECT_THROW(WriteFileAtomically(dir.Path() / "", TextBytes("x")), std::system_error);
  EXPECT_EQ(EntriesIn(dir.Path()), 0u);
}

// Replacing by rename puts a new inode at the path, so the old mode survives only if the writer
// copies it. 0640 differs from the 0644 that a new file gets under the common umask 022, so a mode
// that was not carried over shows.
TEST(Files, ReplacingKeepsThePermissionsOfTheOldFile) {
  TempDir dir;
  const fs::path file = dir / "names.bin";
  WriteFileAtomically(file, TextBytes("a"));
  ::chmod(file.c_str(), 0640);
  WriteFileAtomically(file, TextBytes("b"));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // st_mode also holds the file type; the mask leaves just the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(Files, MissingFilesRaiseSystemErrorsNamingThePath) {
  TempDir dir;
  const fs::path missing = dir / "nope.big";
  try {
    ReadWholeFile(missing);
    // FAIL returns from the test, so a read that wrongly succeeds cannot slip past the catch
    // below.
    FAIL();
  } catch (const std::system_error& e) {
    EXPECT_NE(std::string(e.what()).find("nope.big"), std::string::npos);
  }
  // On Linux a folder can be opened for reading and fails only at the read itself, so this reaches
  // a later failure than the missing file does.
  EXPECT_THROW(ReadWholeFile(dir.Path()), std::system_error);
}

TEST(Files, IsSameFileSeesThroughSpellings) {
  TempDir dir;
  const fs::path file = dir / "a.big";
  WriteFileAtomically(file, TextBytes("x"));
  fs::create_symlink(file, dir / "link.big");
  // The two paths differ as text ("." is an extra part) but lead to one inode, as does the link
  // below.
  EXPECT_TRUE(IsSameFile(file, dir.Path() / "." / "a.big"));
  EXPECT_TRUE(IsSameFile(file, dir / "link.big"));
  EXPECT_FALSE(IsSameFile(file, dir / "other.big"));
  // Same bytes, different inode: the comparison is of identity, not of content.
  WriteFileAtomically(dir / "b.big", TextBytes("x"));
  EXPECT_FALSE(IsSameFile(file, dir / "b.big"));
}

// What reading FOLDER/NAME gives: the bytes, or the start of the refusal.
std::string ReadInFolder(const fs::path& folder, const std::string& name) {
  // The prefixes keep the outcomes apart in one string: "read " for bytes, "system error: " for a
  // failing system call, and a refusal as its bare message, which begins with "refusing to read".
  try {
    const auto bytes = ReadRegularFileInFolder(folder, name);
    return "read " + std::string(bytes.begin(), bytes.end());
  } catch (const Error& e) {
    return e.what();
  } catch (const std::system_error& e) {
    return std::string("system error: ") + e.what();
  }
}

// The same through RegularFileInFolderSize and StreamRegularFileInFolder.
std::string StreamInFolder(const fs::path& folder, const std::string& name) {
  try {
    std::string text;
    // The size is an argument, so it is measured before streaming starts. For a refused or missing
    // name the exception therefore comes from RegularFileInFolderSize, and the stream call is
    // never entered.
    StreamRegularFileInFolder(folder, name, RegularFileInFolderSize(folder, name),
                              [&text](std::span<const uint8_t> piece) { text.append(piece.begin(), piece.end()); });
    return "read " + text;
  } catch (const Error& e) {
    return e.what();
  } catch (const std::system_error& e) {
    return std::string("system error: ") + e.what();
  }
}

// Each name goes through both the whole read and the measured stream, which must give the same
// answer. The refusals cover the two separate rules: where a path leads once its links are
// resolved, and what kind of file it ends at.
TEST(Files, ReadRegularFileInFolderReadsOnlyRegularFilesInside) {
  TempDir outside;
  WriteFileAtomically(outside / "secret.bin", TextBytes("secret"));
  TempDir dir;
  // The folder under test lies one level below the temporary folder, so that "../beside.bin" names
  // a file that does exist: it must be refused for its place, not reported as missing.
  const fs::path folder = dir / "pack";
  fs::create_directories(folder / "sub");
  WriteFileAtomically(folder / "data.bin", TextBytes("data"));
  WriteFileAtomically(folder / "sub" / "deep.bin", TextBytes("deep"));
  WriteFileAtomically(dir / "beside.bin", TextBytes("beside"));
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  // A relative link target is resolved from the folder holding the link, so this one ends at
  // pack/sub/deep.bin, while "../beside.bin" below climbs out of pack.
  fs::create_symlink("sub/deep.bin", folder / "inside-link.bin");
  fs::create_symlink(outside / "secret.bin", folder / "outside-link.bin");
  fs::create_symlink("../beside.bin", folder / "up-link.bin");
  // The target is both outside and a device. The expected text is "it leads outside", so the place
  // is judged before the kind.
  fs::create_symlink("/dev/null", folder / "null-link");
  fs::create_symlink("fifo", folder / "fifo-link");
  fs::create_symlink("missing.bin", folder / "dangling.bin");

  // Joining "" ends the folder's path in a slash, so appending a name gives the full path of the
  // message, as in "refusing to read T/pack/fifo: it is a FIFO" for a temporary folder T.
  const std::string refused = "refusing to read " + (folder / "").string();
  const struct {
    std::string name, expected;
  } cases[] = {
      {"data.bin", "read data"},
      {"sub/deep.bin", "read deep"},
      {"inside-link.bin", "read deep"},  // a link that stays inside is followed
      {"outside-link.bin", refused + "outside-link.bin: it leads outside " + folder.string()},
      {"up-link.bin", refused + "up-link.bin: it leads outside"},
      {"../beside.bin", refused + "../beside.bin: it leads outside"},
      {"null-link", refused + "null-link: it leads outside"},
      {"fifo", refused + "fifo: it is a FIFO, not a regular file"},  // must not block
      {"fifo-link", refused + "fifo-link: it is a FIFO, not a regular file"},
      {"sub", refused + "sub: it is a folder, not a regular file"},
      {"missing.bin", "system error: cannot open " + (folder / "missing.bin").string()},
      {"dangling.bin", "system error: cannot open " + (folder / "dangling.bin").string()},
  };
  for (const auto& c : cases) {
    const std::string got = ReadInFolder(folder, c.name);
    // Just the beginning is compared, as long as the expected text: some cases stop early, such as
    // "up-link.bin", which leaves out the folder that the message goes on to name.
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.name;
    const std::string streamed = StreamInFolder(folder, c.name);
    EXPECT_EQ(streamed.substr(0, c.expected.size()), c.expected) << c.name << ", measured and streamed";
  }
  // 25 is the length of "system error: cannot open". Here the folder itself is missing, which
  // counts as a failure to open and not as a refusal.
  EXPECT_EQ(ReadInFolder(dir / "no-folder", "data.bin").substr(0, 25), "system error: cannot open");
}

TEST(Files, StreamRegularFileInFolderPassesLargeFilesInPiecesAndRefusesOnesThatChanged) {
  TempDir dir;
  // 2.5 MiB and 7 bytes, 2621447 in all: two full pieces of 1048576 bytes and a last one of
  // 524295, hence the three pieces expected below. The odd 7 bytes keep the size from being a
  // multiple of any round buffer size.
  std::vector<uint8_t> large((5u << 20) / 2 + 7);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 131 >> 3);
  WriteFileAtomically(dir / "large.bin", large);
  ASSERT_EQ(RegularFileInFolderSize(dir.Path(), "large.bin"), large.size());
  std::vector<uint8_t> joined;
  size_t pieces = 0;
  StreamRegularFileInFolder(dir.Path(), "large.bin", large.size(), [&](std::span<const uint8_t> piece) {
    EXPECT_LE(piece.size(), 1u << 20);
    joined.insert(joined.end(), piece.begin(), piece.end());
    ++pieces;
  });
  EXPECT_EQ(joined, large);
  EXPECT_EQ(pieces, 3u);

  // The file shrinks to 9 bytes while the caller still holds the old size, as when a file changes
  // between listing and reading. The sink must not be called even once, so a consumer never has to
  // undo a partial file.
  WriteFileAtomically(dir / "large.bin", TextBytes("now short"));
  try {
    StreamRegularFileInFolder(dir.Path(), "large.bin", large.size(),
                              [](std::span<const uint8_t>) { ADD_FAILURE() << "nothing may be passed"; });
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "refusing to read " + (dir / "large.bin").string() +
                                         ": it changed size since it was listed (" + std::to_string(large.size()) +
                                         " bytes, now 9)");
  }
}

// The FIFO has no writer, so an ordinary open for reading would wait forever and hang the test
// instead of failing it.
TEST(Files, ReadRegularFileRefusesWhatIsNotAFileWithoutBlocking) {
  TempDir dir;
  WriteFileAtomically(dir / "doc.json", TextBytes("{}"));
  fs::create_symlink(dir / "doc.json", dir / "link.json");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadRegularFile(dir / "link.json"), TextBytes("{}"));
  // No folder bounds this function, so "/dev/null" is refused for being a device, where the link
  // to it inside a folder was refused for its place.
  const struct {
    fs::path path;
    std::string why;
  } refused[] = {{dir / "fifo", "a FIFO"}, {"/dev/null", "a device"}, {dir.Path(), "a folder"}};
  for (const auto& c : refused) {
    try {
      ReadRegularFile(c.path);
      // ADD_FAILURE records the failure and goes on, so the remaining kinds are still tried.
      ADD_FAILURE() << c.path;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "refusing to read " + c.path.string() + ": it is " + c.why + ", not a regular file");
    }
  }
}

// A process id that no process has: that of a child which has ended.
pid_t GonePid() {
  // The child leaves through _exit, which skips the exit handlers and the flushing of buffers it
  // inherited from the test. Waiting for it frees its id, which a Zombie keeps taken.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// A child that has ended but is not collected yet, until `Collect`.
class Zombie {
 public:
  // Fork returns before the child has necessarily ended, so the constructor polls every
  // millisecond until it has. Without that wait the sweep could still meet a running process and
  // rightly keep its file.
  Zombie() : m_Pid(::fork()) {
    if (m_Pid == 0) ::_exit(0);
    while (!IsZombie()) ::usleep(1000);
  }
  ~Zombie() { Collect(); }
  pid_t Pid() const { return m_Pid; }
  void Collect() {
    int status = 0;
    // The guard makes a second call harmless: after the first, m_Pid is -1, and waitpid(-1) would
    // wait for any child of the test.
    if (m_Pid > 0) ::waitpid(m_Pid, &status, 0);
    m_Pid = -1;
  }

 private:
  // The stat line reads like "4711 (name) Z 4700 ...": the state letter follows the name in
  // parentheses. Searching for ") Z" avoids splitting at spaces, which the name may contain.
  bool IsZombie() const {
    std::ifstream stat("/proc/" + std::to_string(m_Pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    return line.find(") Z") != std::string::npos;
  }
  // -1 once collected; until then the kernel keeps the id reserved, so no new process can get it.
  pid_t m_Pid;
};

// A set, so that comparisons do not depend on the order in which the file system lists entries.
// Hidden names are included, which the temporary files need.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(Files, TemporariesAreNamedAsOurs) {
  TempDir dir;
  // With process id 4242 this accepts ".out.bin.myrel-4242-k3Xp9a.tmp". The dots are escaped, and
  // regex_match demands that the whole name fits.
  const std::string pattern = "\\.out\\.bin\\.myrel-" + std::to_string(::getpid()) + "-[A-Za-z0-9]{6}\\.tmp";
  {
    AtomicFileWriter writer(dir / "out.bin");
    writer.Write(TextBytes("x"));
    const auto names = NamesIn(dir.Path());
    // ASSERT rather than EXPECT, because the next line dereferences the first name, which an empty
    // set does not have.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(*names.begin(), std::regex(pattern))) << *names.begin();
  }
  const fs::path file = CreateTemporaryFileBeside(dir / "out.bin");
  EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(pattern))) << file;
  EXPECT_TRUE(fs::is_regular_file(file));
  const fs::path folder = CreateTemporaryFolderBeside(dir / "out.bin");
  EXPECT_TRUE(std::regex_match(folder.filename().string(), std::regex(pattern))) << folder;
  EXPECT_TRUE(fs::is_directory(folder));
  // Being in the destination's own folder keeps both on one file system, which a rename into place
  // needs.
  EXPECT_EQ(folder.parent_path(), dir.Path());
}

TEST(Files, TheFirstWriteIntoAFolderRemovesTemporariesOfGoneProcesses) {
  TempDir dir;
  const std::string gone = std::to_string(GonePid());
  // Must stay uncollected until the write below. A signal probe such as kill(pid, 0) still
  // succeeds for it, so the sweep has to look at more than whether the id exists.
  const Zombie zombie;  // ended, so gone, though its process id is still taken
  const std::string ended = std::to_string(zombie.Pid());
  const std::string live = std::to_string(::getpid());
  // Apart from the first, each name breaks the pattern in some part, so a looser match would
  // delete a file that must stay.
  const std::set<std::string> kept = {
      ".out.bin.myrel-" + live + "-Ab12Cd.tmp",   // a live process's: it may still be writing
      ".out.bin.Ab12Cd",                          // not named as ours
      ".out.bin.myrel-" + gone + "-Ab12Cd.part",  // another suffix
      ".out.bin.myrel-x" + gone + "-Ab12Cd.tmp",  // no process id
      "out.bin.myrel-" + gone + "-Ab12Cd.tmp",    // not hidden
      ".myrel-" + gone + "-Ab12Cd.tmp",           // no destination name
  };
  // The sweep is not tied to the destination being written: ".other.big" and ".extracted" go as
  // well, though the write is to "out.bin".
  const std::set<std::string> stale = {
      ".out.bin.myrel-" + gone + "-Ab12Cd.tmp",
      ".other.big.myrel-" + gone + "-zzzzzz.tmp",
      ".extracted.myrel-" + gone + "-Qw34Er.tmp",  // a folder, with files in it
      ".out.bin.myrel-" + ended + "-Zz99Zz.tmp",
  };
  // Left behind by other processes: written plainly, not through our writers.
  const auto leave = [&](const fs::path& path) { std::ofstream(path) << "left"; };
  for (const auto& name : kept) leave(dir / name);
  for (const auto& name : stale) {
    // The nested file makes the folder impossible to remove with a plain rmdir, so the sweep has
    // to empty it first.
    if (name.starts_with(".extracted")) {
      fs::create_directories(dir / name / "sub");
      leave(dir / name / "sub" / "file.bin");
    } else {
      leave(dir / name);
    }
  }
  // The first write of this process into the folder, hence the one that sweeps; everything above
  // had to be left there before it.
  WriteFileAtomically(dir / "out.bin", TextBytes("new"));
  // Six kept names and the new file remain, so the four stale ones must be gone.
  std::set<std::string> expected = kept;
  expected.insert("out.bin");
  EXPECT_EQ(NamesIn(dir.Path()), expected);
}

// A folder swept once and then found under another path (moved, or a new folder given the inode
// of a removed one) is swept again there.
TEST(Files, AFolderWithASweptFoldersInodeIsSweptUnderItsNewPath) {
  TempDir dir;
  fs::create_directory(dir / "first");
  // Sweeps "first" while it holds nothing stale, so the folder now counts as done.
  WriteFileAtomically(dir / "first" / "out.bin", TextBytes("new"));
  // A rename keeps device and inode, so a record made by those alone would take "second" for swept
  // and leave the stale file added next.
  fs::rename(dir / "first", dir / "second");
  const std::string stale = ".out.bin.myrel-" + std::to_string(GonePid()) + "-Ab12Cd.tmp";
  std::ofstream(dir / "second" / stale) << "left";
  WriteFileAtomically(dir / "second" / "out.bin", TextBytes("newer"));
  EXPECT_EQ(NamesIn(dir / "second"), std::set<std::string>{"out.bin"});
}

}  // namespace
}  // namespace Myrel
