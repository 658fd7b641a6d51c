/*
 * Checks how files are told apart by content, and what is said when one of the wrong kind is
 * given. Small archives, names tables and databases are built in memory, some of them spoiled in
 * one respect, and written to a temporary folder, because the functions under test take paths. The
 * first test compares the kinds found; the second compares whole refusal messages through Refusal,
 * where an empty string stands for a file that passed.
 */
#include "tools/myrel/FileKind.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "myrel/common/Error.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::Cli {
namespace {

using Testing::BuildDatabase;
using Testing::BuildNamesTable;
using Testing::Bytes;
using Testing::BytesOf;
using Testing::DatabaseDescription;
using Testing::NamesTableDescription;

// The headers of archives of no banks: only their magic tells them.
Bytes EmptyBIG() { return BytesOf(std::string("BIGB\x65\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0", 20)); }
// The explicit length keeps the zero bytes, at the first of which a plain C string would end.
Bytes EmptyBBB() { return BytesOf(std::string("BBBB\x75\0\0\0\0\0\0\0\0\0\0\0", 16)); }

// A names table as our writer and the game's leave it: the next offset is the file's length less 16.
NamesTableDescription Names(std::vector<std::string> names) {
  NamesTableDescription table;
  // An empty table is its 20-byte header, and 20 less 16 is 4. Each name then adds its length, a
  // 4-byte key and a zero byte: "Weapon" alone gives 4 + 6 + 5 = 15, for a file of 31 bytes.
  uint32_t next = 4;
  for (auto& name : names) {
    next += static_cast<uint32_t>(name.size()) + 5;
    table.names.push_back({0x11111111, std::move(name)});
  }
  table.nextOffset = next;
  return table;
}

// The platform byte must not sway the result: the cases pass 0 and 0xAA and expect a database for
// both.
DatabaseDescription Database(uint8_t platform) {
  DatabaseDescription db;
  db.header[1] = platform;
  db.records = {{4, 0xFFFFFFFF, 0, {1, 2, 3}}, {4, 15, 1, {}}};
  return db;
}

class FileKindTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
    // The unnamed stream is closed at the end of the statement, so the bytes are on file before
    // the path is handed out.
    std::ofstream(m_Dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return m_Dir / name;
  }
  // GoogleTest makes a new fixture for each test, so the tests do not share this object.
  Testing::TempDir m_Dir;
};

TEST_F(FileKindTest, ToldByMagicOrByHowTheirCountsFitTheirLength) {
  struct Case {
    const char* name;
    Bytes bytes;
    FileKind kind;
  };
  DatabaseDescription twoBlocks = Database(0);
  // More than one block brings in the check that IsGameDatabase skips for a single block: the
  // first entry of the block table must be 0, 0.
  twoBlocks.blocks = {{1, {}, {}}, {1, {}, {}}};
  NamesTableDescription otherNextOffset = Names({"Weapon"});
  // No longer the file's length less 16, which is enough for IsNamesTable to say no.
  otherNextOffset.nextOffset = 0x12345678;
  Bytes cutDatabase = BuildDatabase(Database(0));
  // One byte short, the compressed area no longer ends exactly where the file does.
  cutDatabase.pop_back();
  const Case cases[] = {
      {"a.big", EmptyBIG(), FileKind::BIG},
      {"a.bbb", EmptyBBB(), FileKind::BBB},
      {"names.bin", BuildNamesTable(Names({"Weapon", "Creature", "SWORD_01"})), FileKind::NamesTable},
      {"empty-names.bin", BuildNamesTable(Names({})), FileKind::NamesTable},
      {"pc.bin", BuildDatabase(Database(0)), FileKind::GameDatabase},
      {"xbox.bin", BuildDatabase(Database(0xAA)), FileKind::GameDatabase},
      {"no-records.bin", BuildDatabase(DatabaseDescription{}), FileKind::GameDatabase},
      {"two-blocks.bin", BuildDatabase(twoBlocks), FileKind::GameDatabase},
      // What cannot be told is left to the reader of the kind asked for.
      {"other-next-offset.bin", BuildNamesTable(otherNextOffset), FileKind::Unknown},
      {"cut.bin", cutDatabase, FileKind::Unknown},
      {"text.txt", BytesOf("hello, world\n"), FileKind::Unknown},
      {"empty", {}, FileKind::Unknown},
      {"short", {'B', 'I'}, FileKind::Unknown},
  };
  // The names given to the files play no part. "short" has too few bytes for a magic, and the text
  // file's bytes at 9 read as a record count whose table would end far past its 13 bytes.
  for (const Case& c : cases) EXPECT_EQ(SniffFileKind(Write(c.name, c.bytes)), c.kind) << c.name;
  EXPECT_EQ(SniffFileKind(m_Dir / "missing"), FileKind::Unknown);
  // A folder is turned away by the regular-file test before anything is opened.
  EXPECT_EQ(SniffFileKind(m_Dir.Path()), FileKind::Unknown);
}

// The message RequireFileKind throws, or an empty string when it lets the file pass; an exception
// that is not an Error is not caught and fails the test.
std::string Refusal(const std::filesystem::path& path, FileKind expected, const char* noun) {
  try {
    RequireFileKind(path, expected, noun);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST_F(FileKindTest, AnotherKindIsNamedWithTheNounForIt) {
  const auto big = Write("textures.big", EmptyBIG());
  const auto names = Write("names.bin", BuildNamesTable(Names({"Weapon"})));
  const auto db = Write("game.bin", BuildDatabase(Database(0)));
  EXPECT_EQ(Refusal(big, FileKind::BBB, "bbb"), big.string() + " is a BIG archive (magic BIGB); use 'myrel big'");
  // The noun advised comes from the kind found, not from the noun that was running, here
  // "texture".
  EXPECT_EQ(Refusal(db, FileKind::BIG, "texture"), db.string() + " is a game definition database; use 'myrel gamebin'");
  EXPECT_EQ(Refusal(big, FileKind::NamesTable, "names"),
            big.string() + " is a BIG archive (magic BIGB); use 'myrel big'");
  // gamebin, which takes several kinds of file, says which it wanted instead.
  EXPECT_EQ(Refusal(names, FileKind::GameDatabase, "gamebin"),
            names.string() + " is a names table, not a game definition database");
  EXPECT_EQ(Refusal(db, FileKind::NamesTable, "gamebin"),
            db.string() + " is a game definition database, not a names table");
  // The extension is not looked at: the magic alone makes this a BBB archive.
  const auto bbb = Write("level.wad", EmptyBBB());
  EXPECT_EQ(Refusal(bbb, FileKind::BIG, "gamebin"), bbb.string() + " is a BBB archive (magic BBBB), not a BIG archive");
  // The right kind, an unknown kind and a missing file pass.
  EXPECT_EQ(Refusal(big, FileKind::BIG, "big"), "");
  EXPECT_EQ(Refusal(Write("x.txt", BytesOf("x")), FileKind::BIG, "big"), "");
  EXPECT_EQ(Refusal(m_Dir / "missing", FileKind::BIG, "big"), "");
}

}  // namespace
}  // namespace Myrel::Cli
