/*
 * Drives FolderOutput on disk in both of its modes: a missing destination, built under a temporary
 * name and renamed on Commit, and an existing one, written into directly. Files opened at the path
 * that File returns are there at once, while those given to Write wait for Commit. Inner braces
 * end the life of a FolderOutput, so that its destructor has run before the folder is looked at.
 * The Inputs object is made first because FolderOutput keeps a reference to it.
 */
#include "tools/myrel/FolderOutput.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <span>
#include <string>

#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "testing/TempDir.h"
#include "tools/myrel/Inputs.h"

namespace Myrel::Cli {
namespace {

namespace fs = std::filesystem;
using Testing::TempDir;

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(FolderOutput, ANewFolderAppearsWholeOnCommit) {
  // "out/" has no last name of its own until the trailing separator is dropped, and "deeper/out"
  // needs a parent folder that does not exist yet.
  for (const std::string spelling : {"out", "out/", "deeper/out"}) {
    TempDir dir;
    const Inputs inputs;
    const fs::path destination = dir.Path() / spelling;
    {
      FolderOutput folder(destination, inputs);
      EXPECT_TRUE(folder.Path().filename().string().starts_with(".out.myrel-")) << folder.Path();
      // The unnamed stream closes at the end of the statement, so the file is complete before
      // Commit renames its folder.
      std::ofstream(folder.File("a.bin")) << "a";
      fs::create_directories(folder.Path() / "records");
      std::ofstream(folder.File("records/b.bin")) << "b";
      EXPECT_FALSE(fs::exists(destination)) << spelling;
      folder.Commit();
    }
    EXPECT_EQ(NamesIn(destination), (std::set<std::string>{"a.bin", "records"})) << spelling;
    EXPECT_TRUE(fs::exists(destination / "records" / "b.bin"));
    // The temporary folder is made beside the destination, so for "deeper/out" a leftover would be
    // in "deeper", not in the top folder.
    const fs::path beside = spelling.starts_with("deeper") ? dir / "deeper" : dir.Path();
    EXPECT_EQ(NamesIn(beside), std::set<std::string>{"out"}) << "no temporary folder remains";
  }
}

TEST(FolderOutput, AFailureLeavesNoHalfFolder) {
  TempDir dir;
  const Inputs inputs;
  {
    FolderOutput folder(dir / "out", inputs);
    std::ofstream(folder.File("a.bin")) << "a";
    // A failure before Commit: the folder goes out of scope.
  }
  EXPECT_TRUE(NamesIn(dir.Path()).empty());
}

TEST(FolderOutput, AnEmptyFolderIsWrittenInto) {
  TempDir dir;
  fs::create_directory(dir / "out");
  const Inputs inputs;
  FolderOutput folder(dir / "out", inputs);
  // No temporary folder is used here, so a.bin below is in its final place even before Commit.
  EXPECT_EQ(folder.Path(), dir / "out");
  std::ofstream(folder.File("a.bin")) << "a";
  folder.Commit();
  EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"out"});
  EXPECT_EQ(NamesIn(dir / "out"), std::set<std::string>{"a.bin"});
}

TEST(FolderOutput, AFolderHoldingFilesIsWrittenIntoButNeverOverAnInput) {
  TempDir dir;
  fs::create_directory(dir / "out");
  std::ofstream(dir / "out" / "kept.txt") << "kept";
  std::ofstream(dir / "out" / "main.big") << "archive";
  Inputs inputs;
  inputs.File((dir / "out" / "main.big").string(), kInputArchive);
  FolderOutput folder(dir / "out", inputs);
  EXPECT_EQ(folder.Path(), dir / "out");
  std::ofstream(folder.File("a.bin")) << "a";
  // The added "./" changes the spelling but not the file: File compares device and inode, so it
  // still finds the input.
  EXPECT_THROW(folder.File("./main.big"), Error);
  folder.Commit();
  EXPECT_EQ(NamesIn(dir / "out"), (std::set<std::string>{"a.bin", "kept.txt", "main.big"}));
}

std::string Text(const fs::path& file) {
  const auto bytes = ReadWholeFile(file);
  return {bytes.begin(), bytes.end()};
}

// The span borrows the text's storage. A literal passed here becomes a temporary string that lives
// until the end of the full expression, so the span holds only for the Write call it is part of.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Files written through Write are a batch: none is in place before Commit, in a new folder as in
// one that exists, where a file over an input is refused before anything of the batch is in place.
TEST(FolderOutput, WrittenFilesAreInPlaceOnlyOnCommit) {
  TempDir dir;
  fs::create_directory(dir / "existing");
  std::ofstream(dir / "existing" / "a.bin") << "old";
  std::ofstream(dir / "existing" / "main.big") << "archive";
  Inputs inputs;
  inputs.File((dir / "existing" / "main.big").string(), kInputArchive);
  for (const std::string name : {"new", "existing"}) {
    {
      FolderOutput folder(dir / name, inputs);
      folder.Write("a.bin", Bytes("new"));
      folder.Write("bank/b.bin", Bytes("b"));
      EXPECT_FALSE(fs::exists(dir / name / "bank" / "b.bin")) << name;
      if (name == "existing") {
        EXPECT_EQ(Text(dir / name / "a.bin"), "old");
        // Write checks the path through File before it hands the bytes to the batch, so main.big
        // never enters it.
        EXPECT_THROW(folder.Write("main.big", Bytes("over the input")), Error);
      }
      // The verb fails: the folder goes out of scope without Commit.
    }
    EXPECT_FALSE(fs::exists(dir / name / "bank" / "b.bin")) << name;
    {
      // For "new" the destination is still missing, since the destructor above removed the
      // temporary folder, so this run builds a fresh one.
      FolderOutput folder(dir / name, inputs);
      folder.Write("a.bin", Bytes("new"));
      folder.Write("bank/b.bin", Bytes("b"));
      folder.Commit();
    }
    EXPECT_EQ(Text(dir / name / "a.bin"), "new") << name;
    EXPECT_EQ(Text(dir / name / "bank" / "b.bin"), "b") << name;
  }
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"existing", "new"})) << "no temporary folder remains";
  EXPECT_EQ(NamesIn(dir / "existing"), (std::set<std::string>{"a.bin", "bank", "main.big"}));
  EXPECT_EQ(NamesIn(dir / "existing" / "bank"), std::set<std::string>{"b.bin"});
  EXPECT_EQ(Text(dir / "existing" / "main.big"), "archive");
}

}  // namespace
}  // namespace Myrel::Cli
