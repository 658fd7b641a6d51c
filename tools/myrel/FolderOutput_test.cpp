#include "tools/myrel/FolderOutput.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "myrel/common/Error.h"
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
  for (const std::string spelling : {"out", "out/", "deeper/out"}) {
    TempDir dir;
    const Inputs inputs;
    const fs::path destination = dir.Path() / spelling;
    {
      FolderOutput folder(destination, inputs);
      EXPECT_TRUE(folder.Path().filename().string().starts_with(".out.myrel-")) << folder.Path();
      std::ofstream(folder.File("a.bin")) << "a";
      fs::create_directories(folder.Path() / "records");
      std::ofstream(folder.File("records/b.bin")) << "b";
      EXPECT_FALSE(fs::exists(destination)) << spelling;
      folder.Commit();
    }
    EXPECT_EQ(NamesIn(destination), (std::set<std::string>{"a.bin", "records"})) << spelling;
    EXPECT_TRUE(fs::exists(destination / "records" / "b.bin"));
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
  EXPECT_THROW(folder.File("./main.big"), Error);
  folder.Commit();
  EXPECT_EQ(NamesIn(dir / "out"), (std::set<std::string>{"a.bin", "kept.txt", "main.big"}));
}

}  // namespace
}  // namespace Myrel::Cli
