/*
 * Checks Manifest in layers: the spelling of names, the delayed report of bad JSON, reading from
 * disk, and access to fields. Most tests write a manifest.json into a temporary folder and compare
 * whole error messages through MessageOf, which gives "(no error)" when nothing is thrown. The
 * wording of the messages is therefore part of what is tested, and changing it in the code means
 * changing it here.
 */
#include "tools/myrel/Manifest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "testing/ErrorMessage.h"
#include "testing/TempDir.h"

namespace Myrel::Cli {
namespace {

namespace fs = std::filesystem;
using Testing::MessageOf;
using Testing::TempDir;

// Replaces a manifest already there. The stream closes at the end of the statement, so the text
// can be read back at once.
void WriteManifest(const TempDir& dir, const std::string& text) {
  std::ofstream(dir / Manifest::kFileName, std::ios::binary) << text;
}

TEST(Manifest, FilesItNamesMustStayInsideTheFolder) {
  struct Case {
    std::string name;
    bool inside;  // a relative path without ".."
    bool plain;   // and without "." or empty parts
  };
  const Case cases[] = {
      {"b0-e1-TEX.bin", true, true}, {"records/00001_WOLF.bin", true, true},
      {"./b0-e1.bin", true, false},  {"records//x.bin", true, true},  // a doubled separator is one separator
      {"records/", true, false},     {"..", false, false},
      {"../pc.bin", false, false},   {"records/../../x.bin", false, false},
      {"/etc/passwd", false, false}, {"", false, false},
  };
  // This folder need not exist: FileInFolder looks only at the spelling of the name and never at
  // the disk.
  const fs::path folder = "in";
  for (const Case& c : cases) {
    const std::string inside =
        MessageOf([&] { EXPECT_EQ(Manifest::FileInFolder(folder, c.name, "manifest file"), folder / c.name); });
    EXPECT_EQ(inside, c.inside ? "(no error)" : "manifest file '" + c.name + "' must be a relative path inside in")
        << c.name;
  }
  TempDir dir;
  WriteManifest(dir, "{}");
  // An empty object will do, as PlainFileInFolder uses the manifest's folder and not its document.
  const Manifest manifest(dir.Path());
  for (const Case& c : cases) {
    const std::string plain = MessageOf([&] { EXPECT_EQ(manifest.PlainFileInFolder(c.name, "m"), dir / c.name); });
    EXPECT_EQ(plain, c.plain ? "(no error)" : "m: '" + c.name + "' is not a plain path inside the folder") << c.name;
  }
}

TEST(Manifest, ReportsTextThatIsNotJsonWhenTheDocumentIsAskedFor) {
  TempDir dir;
  WriteManifest(dir, "{\"banks\": [");
  const Manifest broken(dir.Path());
  const std::string where = (dir / Manifest::kFileName).string();
  EXPECT_EQ(broken.Where(), where);
  // The text is 11 characters long and ends within the array, so the error is placed one past its
  // end, at column 12.
  EXPECT_EQ(MessageOf([&] { broken.Document(); }), where + ": not valid JSON at line 1, column 12");
  EXPECT_EQ(MessageOf([&] { broken.Object(); }), where + ": not a JSON object");

  WriteManifest(dir, "[1, 2]");
  // A new Manifest is needed to see the new text, because the file is read only in the
  // constructor.
  const Manifest list(dir.Path());
  // Document accepts any valid JSON value, here a list; only Object insists on an object.
  EXPECT_EQ(list.Document().size(), 2u);
  EXPECT_EQ(MessageOf([&] { list.Object(); }), where + ": not a JSON object");
}

TEST(Manifest, AMissingManifestIsAFileSystemError) {
  TempDir dir;
  try {
    const Manifest manifest(dir.Path());
    FAIL();
  } catch (const std::system_error& e) {
    // Only the file name is looked for, since the rest of the message is the system's own wording.
    EXPECT_NE(std::string(e.what()).find(Manifest::kFileName), std::string::npos);
  }
}

TEST(Manifest, ReadsOnlyRegularFilesInsideTheFolder) {
  TempDir outside;
  std::ofstream(outside / "secret.bin") << "secret";
  TempDir dir;
  WriteManifest(dir, "{}");
  std::ofstream(dir / "data.bin") << "data";
  // Two links with different outcomes: one to a file within the folder is followed, one that leads
  // out of it is refused.
  fs::create_symlink("data.bin", dir / "alias.bin");
  fs::create_symlink(outside / "secret.bin", dir / "out.bin");
  // An assertion, not an expectation: without the FIFO the refusal checked below would mean
  // nothing.
  ASSERT_EQ(::mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
  const Manifest manifest(dir.Path());
  EXPECT_EQ(manifest.ReadFile("data.bin", "file"), std::vector<uint8_t>({'d', 'a', 't', 'a'}));
  EXPECT_EQ(manifest.ReadPlainFile("alias.bin", "m"), std::vector<uint8_t>({'d', 'a', 't', 'a'}));
  // Joining an empty name adds the trailing separator, so a file name can follow this prefix
  // directly.
  const std::string refused = "refusing to read " + (dir / "").string();
  EXPECT_EQ(MessageOf([&] { manifest.ReadFile("out.bin", "file"); }),
            refused + "out.bin: it leads outside " + dir.Path().string());
  EXPECT_EQ(MessageOf([&] { manifest.ReadPlainFile("fifo.bin", "m"); }),
            refused + "fifo.bin: it is a FIFO, not a regular file");
  EXPECT_EQ(MessageOf([&] { manifest.ReadFile("../x.bin", "file"); }),
            "file '../x.bin' must be a relative path inside " + dir.Path().string());
  // The line break in the name comes out as \x0A, which keeps the message on one line.
  EXPECT_EQ(MessageOf([&] { manifest.ReadPlainFile("../bad\nname", "m"); }),
            "m: '../bad\\x0Aname' is not a plain path inside the folder");

  // The manifest itself: a FIFO in its place is refused at once, never waited on.
  fs::remove(dir / Manifest::kFileName);
  ASSERT_EQ(::mkfifo((dir / Manifest::kFileName).c_str(), 0600), 0);
  EXPECT_EQ(MessageOf([&] { const Manifest fifo(dir.Path()); }),
            refused + Manifest::kFileName + ": it is a FIFO, not a regular file");
}

TEST(Manifest, ReadingNamesTheManifestInErrorsOfTheJsonLibrary) {
  TempDir dir;
  WriteManifest(dir, R"({"id": "seven", "name": "WOLF"})");
  const Manifest manifest(dir.Path());
  const std::string where = (dir / Manifest::kFileName).string();
  EXPECT_EQ(manifest.Reading([&] { return Field<std::string>(manifest.Document(), "name", ""); }), "WOLF");
  EXPECT_EQ(MessageOf([&] { manifest.Reading([&] { return manifest.Document().at("banks").size(); }); }),
            where + ": [json.exception.out_of_range.403] key 'banks' not found");
  // rfind with position 0 returns 0 only if the message starts with this text, so the library's
  // wording after the error number is left open.
  EXPECT_EQ(MessageOf([&] {
              manifest.Reading([&] { return Field<uint32_t>(manifest.Document(), "id", 0); });
            }).rfind(where + ": [json.exception.type_error.302]", 0),
            0u);
  // Our own errors pass through as they are.
  EXPECT_EQ(MessageOf([&] { manifest.Reading([] { throw Error("bank 3 is not in a.big"); }); }),
            "bank 3 is not in a.big");
}

TEST(Manifest, FieldsWithDefaultsAndRequiredFields) {
  // "name" holds a number on purpose, for the wrong-type case at the end; "type", "devSources" and
  // "file" are absent, for the fallbacks and the missing field.
  const Json record = Json::parse(R"({"symbol": "TEX_HERO", "id": 7, "sources": ["a.tga"], "name": 5})");
  EXPECT_EQ(Field<std::string>(record, "symbol", ""), "TEX_HERO");
  EXPECT_EQ(Field<uint32_t>(record, "id", 0), 7u);
  EXPECT_EQ(Field<uint32_t>(record, "type", 3), 3u);
  EXPECT_EQ(Field<std::vector<std::string>>(record, "sources", {}), std::vector<std::string>{"a.tga"});
  EXPECT_EQ(Field<std::vector<std::string>>(record, "devSources", {}), std::vector<std::string>{});

  EXPECT_EQ(RequiredField(record, "symbol", Json::value_t::string, "record 0").get<std::string>(), "TEX_HERO");
  // The parser stores a plain 7 as number_unsigned, and RequiredField compares types exactly, so
  // this is the type to ask for.
  EXPECT_EQ(RequiredField(record, "id", Json::value_t::number_unsigned, "record 0").get<uint32_t>(), 7u);
  EXPECT_EQ(MessageOf([&] { RequiredField(record, "file", Json::value_t::string, "record 0"); }),
            "record 0 has no \"file\"");
  EXPECT_EQ(MessageOf([&] { RequiredField(record, "name", Json::value_t::string, "record 0"); }),
            "record 0: \"name\" has the wrong type");
}

}  // namespace
}  // namespace Myrel::Cli
