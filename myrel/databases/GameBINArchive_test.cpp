/*
 * Checks that game databases survive the trip from memory to file bytes and back, that the bytes
 * have the expected layout, and that bad input is refused. Databases come about in two ways:
 * filled with AddEntry and saved, or laid out field by field in a DatabaseDescription, so that the
 * loader is also tested without the saver. Saved bytes are examined through LayoutOf, GetU32 and
 * InflatedBlockOf, while whole databases are compared as the value lists RecordsOf makes. A save
 * may append names to the table passed to it, so a PC image must be loaded with that same table,
 * or a saved copy of it. Hand-written records refer to BaseNames by byte offset, so changing its
 * names or their order breaks their numbers.
 */
#include "myrel/databases/GameBINArchive.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/common/NameCRC.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::Archives {
namespace {

using Testing::BuildDatabase;
using Testing::BuildNamesTable;
using Testing::Bytes;
using Testing::DatabaseDescription;
using Testing::GetU32;
using Testing::InflatedBlockOf;
using Testing::LayoutOf;
using Testing::NamesTableDescription;

// The two headers differ in byte 1 alone, so a test that runs with both changes nothing but the
// format.
constexpr GameBINArchive::Header kPC{7, 0x01, 2, 3, 4, 5, 6, 7, 8};
constexpr GameBINArchive::Header kXBox{7, 0xAA, 2, 3, 4, 5, 6, 7, 8};

// Offsets 4 (DefA), 13 (DefB), 22 (rec1), 31 (rec2).
NamesTableDescription BaseNames() {
  // The keys are written by hand instead of being computed from the names, so a loaded PC record
  // shows whether its key was taken from this table. Each entry here takes 9 bytes, 4 for the key
  // and 5 for the name with its zero, which is why the offsets rise by 9.
  NamesTableDescription table;
  table.names = {{0xD0D0D0D0, "DefA"}, {0xD1D1D1D1, "DefB"}, {0xAAAA0001, "rec1"}, {0xAAAA0002, "rec2"}};
  return table;
}

// Gives repeating bytes that compress well: Pattern(10, 1) is 1 to 7 and then 1, 2, 3. The cast
// wraps large seeds around modulo 256, and size 0 gives an empty buffer.
Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i % 7);
  return bytes;
}

// Gives bytes that deflate cannot shrink, for the tests that need a large compressed stream. The
// standard fixes the output of mt19937 for a given seed, so the bytes are the same in each run and
// on each platform.
Bytes Random(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// One record held by value, so records of different databases can be compared with == on name,
// key, definition and data at once.
struct Stored {
  std::string name;
  uint32_t nameEnum;
  std::string definition;
  Bytes data;
  bool operator==(const Stored&) const = default;
};

// Copies the records out in order through the public accessors. Because this asks each record for
// its name, it also makes a loaded XBox database give up the stored form of its names, which the
// byte-for-byte test relies on.
std::vector<Stored> RecordsOf(const GameBINArchive& db) {
  std::vector<Stored> records;
  for (int32_t i = 0; i < db.EntryCount(); ++i) {
    const auto entry = db.Entries(i);
    records.push_back({entry->Name(), entry->NameEnum(), entry->Definition(), entry->Data()});
  }
  return records;
}

// The FirstEntry of every block record of a database file, the terminator's included.
std::vector<uint32_t> BlockStarts(const Bytes& file) {
  // The block table opens with a 4-byte count, followed by 8 bytes per block: the index of its
  // first record, then the offset of its stream. That is why the loop starts 4 bytes in and steps
  // by 8.
  const auto layout = LayoutOf(file);
  std::vector<uint32_t> starts;
  for (size_t i = 0; i < layout.blockCount; ++i) starts.push_back(GetU32(file, layout.blockTableAt + 4 + 8 * i));
  return starts;
}

// The size is the 9 header bytes plus five 4-byte fields. The record count is 0, but the block
// count is 1, because the terminator is counted as a block even when it stands alone.
TEST(GameBINArchive, AnEmptyDatabaseSavesAsTwentyNineBytes) {
  NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
  GameBINArchive db(kPC, names);
  Bytes expected(kPC.begin(), kPC.end());
  for (uint32_t field : {0u, 1u, 0u, 0u, 0u}) Testing::PutU32(expected, field);
  EXPECT_EQ(db.SaveToBytes(names), expected);

  GameBINArchive loaded(expected, "empty.bin", names);
  EXPECT_EQ(loaded.EntryCount(), 0);
  EXPECT_TRUE(loaded.IsPC());
  EXPECT_EQ(loaded.HeaderBytes(), kPC);
  // An empty names table is enough for an empty database.
  NamesBINArchive noNames(BuildNamesTable({}), "none.bin");
  GameBINArchive nothing(kXBox, noNames);
  EXPECT_EQ(nothing.SaveToBytes(noNames).size(), 29u);
}

// On PC a main table row holds the definition's offset in the names table, the record name's
// offset, and the record's position among the records of the same definition. A save must
// therefore add missing names before those offsets mean anything to a reader.
TEST(GameBINArchive, PCSaveKeysRecordsByNameOffsetsAndCountsPerDefinition) {
  NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
  GameBINArchive db(kPC, names);
  db.AddEntry("rec1", "DefA", Pattern(10, 1));
  db.AddEntry("rec2", "DefB", Pattern(20, 2));
  db.AddEntry("", "DefA", Pattern(0, 3));
  db.AddEntry("fresh", "NewDef", Pattern(5, 4));
  db.AddEntry("rec1", "NewDef", Pattern(1, 5));
  const Bytes file = db.SaveToBytes(names);

  // The two missing names were appended in the order the records needed them.
  ASSERT_EQ(names.EntryCount(), 6);
  // The fourth record needs both missing names, and its own name goes in ahead of its definition.
  // The table ended with rec2 at 31, so "fresh" starts at 31 + 9 = 40, and "NewDef" at 40 + 4 + 6
  // = 50.
  EXPECT_EQ(names.Entries(4).Name(), "fresh");
  EXPECT_EQ(names.Entries(4).Offset(), 40u);
  EXPECT_EQ(names.Entries(5).Name(), "NewDef");
  EXPECT_EQ(names.Entries(5).Offset(), 50u);

  const auto layout = LayoutOf(file);
  ASSERT_EQ(layout.recordCount, 5u);
  // The third row has 0xFFFFFFFF as the offset of an empty name, and 1 in the last column because
  // it is the second DefA record. The last row reuses offset 22, since a name already in the table
  // is not added again.
  const uint32_t expected[5][3] = {{4, 22, 0}, {13, 31, 0}, {4, 0xFFFFFFFF, 1}, {50, 40, 0}, {50, 22, 1}};
  for (size_t i = 0; i < 5; ++i) {
    for (size_t f = 0; f < 3; ++f) EXPECT_EQ(GetU32(file, layout.mainTableAt + 12 * i + 4 * f), expected[i][f]) << i;
  }
  // PC blocks hold the data alone.
  EXPECT_EQ(InflatedBlockOf(file, 0).size(), 5 * 2 + 10 + 20 + 0 + 5 + 1);

  GameBINArchive loaded(file, "db.bin", names);
  const auto records = RecordsOf(loaded);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0], (Stored{"rec1", 0xAAAA0001, "DefA", Pattern(10, 1)}));  // the key comes from the table
  // The missing-name offset loads as an empty name with key 0, not as an error.
  EXPECT_EQ(records[2], (Stored{"", 0, "DefA", {}}));
  EXPECT_EQ(records[3], (Stored{"fresh", NameCRC("fresh"), "NewDef", Pattern(5, 4)}));
}

TEST(GameBINArchive, XBoxRecordsCarryTheirNamesInTheBlock) {
  NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
  GameBINArchive db(kXBox, names);
  db.AddEntry("rec1", "DefA", Pattern(3, 1));
  db.AddEntry("", "DefA", Pattern(2, 2));
  db.AddEntry("caf\xC3\xA9", "DefB", Pattern(1, 3));
  const Bytes file = db.SaveToBytes(names);
  EXPECT_EQ(names.EntryCount(), 4);  // XBox record names are not added to the table

  const auto layout = LayoutOf(file);
  // On XBox the second field of a row is the name's key instead of an offset, and an empty name
  // has key 0.
  EXPECT_EQ(GetU32(file, layout.mainTableAt + 4), NameCRC("rec1"));
  EXPECT_EQ(GetU32(file, layout.mainTableAt + 12 + 4), 0u);
  // Each offset counts from the start of the block and points at the record's name. Three 2-byte
  // offsets put the first record at 6; "rec1" with its zero and 3 data bytes lead to 6 + 8 = 14,
  // and an empty name's lone zero with 2 data bytes to 14 + 3 = 17.
  Bytes expectedBlock = {6, 0, 14, 0, 17, 0};
  for (const Bytes& part : {Testing::BytesOf(std::string("rec1\0", 5)), Pattern(3, 1), Bytes{0}, Pattern(2, 2),
                            Testing::BytesOf(std::string("caf\xE9\0", 5)), Pattern(1, 3)}) {
    expectedBlock.insert(expectedBlock.end(), part.begin(), part.end());
  }
  EXPECT_EQ(InflatedBlockOf(file, 0), expectedBlock);

  GameBINArchive loaded(file, "db.bin", names);
  EXPECT_TRUE(loaded.IsXBox());
  EXPECT_EQ(RecordsOf(loaded), RecordsOf(db));
  // Length covers the data alone: the 5 name bytes stored ahead of it are not counted.
  EXPECT_EQ(loaded.Entries(2)->Length(), 1);
  EXPECT_TRUE(loaded.Entries(0)->IsXBox());
}

TEST(GameBINArchive, BlocksCloseAtTheByteAndRecordLimits) {
  struct Case {
    const char* what;
    GameBINArchive::Header header;
    std::vector<size_t> sizes;
    std::string name;
    std::vector<uint32_t> expectedStarts;
  };
  // A block holds at most 32768 bytes before compression, including 2 offset bytes per record: 2 *
  // 16382 + 4 is exactly 32768, and one byte more opens a new block. An XBox name adds its length
  // and a zero: 2 * (16380 + 11 + 2) = 32786 does not fit, although the same records fit on PC.
  // The last expected start belongs to the terminator and equals the record count.
  const Case cases[] = {
      {"exactly 32768 bytes with offsets", kPC, {16382, 16382}, "", {0, 2}},
      {"one byte more", kPC, {16382, 16383}, "", {0, 1, 2}},
      {"a third record that does not fit", kPC, {10000, 10000, 12762, 1}, "", {0, 3, 4}},
      {"PC: the names take no block room", kPC, {16380, 16380}, "abcdefghij", {0, 2}},
      {"XBox: the names count in the fit test", kXBox, {16380, 16380}, "abcdefghij", {0, 1, 2}},
      {"XBox: a lone record of 32766 bytes with its name", kXBox, {32766 - 11}, "abcdefghij", {0, 1}},
      {"2048 records at most", kPC, std::vector<size_t>(2049, 0), "", {0, 2048, 2049}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
    GameBINArchive db(c.header, names);
    // A single repeated byte compresses to very little, so only the size before compression and
    // the record count can close a block here.
    for (size_t size : c.sizes) db.AddEntry(c.name, "DefA", Bytes(size, 0x5A));
    const Bytes file = db.SaveToBytes(names);
    EXPECT_EQ(BlockStarts(file), c.expectedStarts);
    for (size_t b = 0; b + 1 < c.expectedStarts.size(); ++b) EXPECT_LE(InflatedBlockOf(file, b).size(), 32768u);
    GameBINArchive loaded(file, "db.bin", names);
    EXPECT_EQ(RecordsOf(loaded), RecordsOf(db));
  }
}

// Four records of 8190 + 2 bytes fill a block to exactly 32768, but random data gains a few bytes
// in a zlib stream and so passes the limit on compressed size. The expected starts 0, 2, 4 show
// the block being halved; moving only the last record out would give 0, 3, 4.
TEST(GameBINArchive, ABlockThatWouldCompressPastItsLimitIsSplit) {
  NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
  GameBINArchive db(kPC, names);
  for (uint32_t i = 0; i < 4; ++i) db.AddEntry("split", "DefA", Random(8190, i));  // 32768 bytes with offsets
  const Bytes file = db.SaveToBytes(names);
  EXPECT_EQ(BlockStarts(file), (std::vector<uint32_t>{0, 2, 4}));
  const auto layout = LayoutOf(file);
  for (size_t b = 0; b < 2; ++b) {
    // The second field of a block record is where its stream starts, and the same field of the
    // next record is where it ends. The terminator supplies the end of the last stream.
    const uint32_t start = GetU32(file, layout.blockTableAt + 4 + 8 * b + 4);
    const uint32_t end = GetU32(file, layout.blockTableAt + 4 + 8 * b + 12);
    EXPECT_LE(end - start, 32768u);
  }
  GameBINArchive loaded(file, "db.bin", names);
  EXPECT_EQ(RecordsOf(loaded), RecordsOf(db));
}

TEST(GameBINArchive, RecordsThatCannotBeStoredFailBeforeAnythingChanges) {
  struct Case {
    const char* what;
    GameBINArchive::Header header;
    std::vector<Bytes> data;
    std::string name;
    const char* message;
  };
  // The sizes sit just past a limit: 32767 + 2 is 32769, and 32760 + 7 + 2 is 32769 with the XBox
  // name. The random record fits uncompressed at 32768 and fails only once compressed. Two records
  // of 16400 bytes cannot share a block, so 1024 of them need 1024 blocks, one above the maximum.
  const Case cases[] = {
      {"PC record of 32767 bytes", kPC, {Bytes(32767, 1)}, "new", "needs 32769 bytes"},
      {"XBox record whose name tips it over", kXBox, {Bytes(32760, 1)}, "abcdef", "with its name and offset"},
      {"incompressible lone record", kPC, {Random(32766, 9)}, "new", "compresses to"},
      {"more than 1023 blocks", kPC, std::vector<Bytes>(1024, Bytes(16400, 0)), "new", "1024 blocks"},
      {"XBox name with a zero byte", kXBox, {Bytes(4, 1)}, std::string("a\0b", 3), "zero byte"},
      {"PC name with a zero byte", kPC, {Bytes(4, 1)}, std::string("a\0b", 3), "zero byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Testing::TempDir dir;
    const auto path = dir / "db.bin";
    NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
    GameBINArchive db(c.header, names);
    // NewDefinition is not in the names table, so a save that appended names before finding the
    // bad record would show up in the entry count below.
    for (const Bytes& data : c.data) db.AddEntry(c.name, "NewDefinition", data);
    try {
      db.Save(path, names);
      ADD_FAILURE() << "saved";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(names.EntryCount(), 4);
    // An empty directory also rules out a temporary file left behind by the failed save.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  }
}

// A database without records saves with an empty names table, but a record whose definition has to
// be added to such a table makes the save throw std::out_of_range.
TEST(GameBINArchive, SavingWithAnEmptyNamesTableFailsOutOfRange) {
  NamesBINArchive names(BuildNamesTable({}), "none.bin");
  GameBINArchive db(kPC, names);
  db.AddEntry("", "DefA", Pattern(1, 1));
  EXPECT_THROW(db.SaveToBytes(names), std::out_of_range);
}

TEST(GameBINArchive, SaveAndLoadRoundTripEveryRecordInBothFormats) {
  for (const auto& header : {kPC, kXBox}) {
    SCOPED_TRACE(header[1] == 0xAA ? "XBox" : "PC");
    NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
    GameBINArchive db(header, names);
    std::mt19937 random(42);
    for (int i = 0; i < 3000; ++i) {
      // Names repeat after 1700 records and each tenth is empty, so the round trip covers records
      // that share a name and records without one.
      const std::string name = i % 10 == 0 ? "" : "record_" + std::to_string(i % 1700);
      const std::string definition = "Def" + std::to_string(random() % 12);
      // C++ leaves open which of the two random() calls runs first, so the contents may vary
      // between compilers. The checks must compare with db and not with fixed values.
      db.AddEntry(name, definition, Pattern(20 + random() % 380, static_cast<uint8_t>(i)));
    }
    Testing::TempDir dir;
    db.Save(dir / "db.bin", names);
    // The table is saved after the database because db.Save appends names to it. Saved earlier, it
    // would lack names that the PC records point to by offset.
    names.Save(dir / "names.bin");

    NamesBINArchive loadedNames(dir / "names.bin");
    GameBINArchive loaded(dir / "db.bin", loadedNames);
    EXPECT_EQ(RecordsOf(loaded), RecordsOf(db));
    EXPECT_EQ(loaded.HeaderBytes(), header);
    EXPECT_GT(BlockStarts(ReadWholeFile(dir / "db.bin")).size(), 3u);

    // Saving what was loaded gives the same records again.
    GameBINArchive again(loaded.SaveToBytes(loadedNames), "again.bin", loadedNames);
    EXPECT_EQ(RecordsOf(again), RecordsOf(db));
    EXPECT_EQ(loadedNames.EntryCount(), names.EntryCount());  // nothing more to add
  }
}

// Saving a loaded file unchanged writes it again byte for byte, every block as compress2 at
// level 1 makes it; the XBox names include 8-bit characters, names longer than a short string
// holds, and empty ones.
TEST(GameBINArchive, ALoadedDatabaseSavesBackByteForByte) {
  for (const auto& header : {kPC, kXBox}) {
    SCOPED_TRACE(header[1] == 0xAA ? "XBox" : "PC");
    NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
    GameBINArchive db(header, names);
    std::mt19937 random(7);
    for (int i = 0; i < 2500; ++i) {
      std::string name = i % 9 == 0 ? "" : "a_record_with_a_longer_name_" + std::to_string(i % 1300);
      // When i is a multiple of 45 the name was empty before this, so it consists of these two
      // characters alone.
      if (i % 5 == 0) name += "\xC3\xA9\xE2\x82\xAC";  // é€: one 8-bit byte each
      db.AddEntry(name, "Def" + std::to_string(random() % 9), Random(10 + random() % 200, static_cast<uint32_t>(i)));
    }
    const Bytes file = db.SaveToBytes(names);
    const auto layout = LayoutOf(file);
    ASSERT_GT(layout.blockCount, 3u);
    for (size_t b = 0; b + 1 < layout.blockCount; ++b) {
      const uint32_t start = GetU32(file, layout.blockTableAt + 4 + 8 * b + 4);
      const uint32_t end = GetU32(file, layout.blockTableAt + 4 + 8 * b + 12);
      EXPECT_EQ(Bytes(file.begin() + layout.areaAt + start, file.begin() + layout.areaAt + end),
                Testing::Deflate(InflatedBlockOf(file, b)))
          << "block " << b;
    }
    GameBINArchive loaded(file, "db.bin", names);
    // This first save runs before any record is read, so it covers records still as they were
    // loaded.
    EXPECT_EQ(loaded.SaveToBytes(names), file);
    // And again once every record has been looked at.
    EXPECT_EQ(RecordsOf(loaded), RecordsOf(db));
    EXPECT_EQ(loaded.SaveToBytes(names), file);
  }
}

TEST(GameBINArchive, LoadsAFileLaidOutByHand) {
  const auto table = BaseNames();
  NamesBINArchive names(BuildNamesTable(table), "names.bin");
  DatabaseDescription pc;
  pc.header = kPC;
  // Each record lists its definition offset, name offset, position within the definition, and
  // data. Offset 23 falls inside the entry that starts at 22: for a record name this loads as no
  // name, whereas an unknown definition offset is a FormatError.
  pc.records = {
      {4, 22, 0, Pattern(5, 1)}, {13, 0xFFFFFFFF, 0, Pattern(3, 2)}, {4, 23, 1, {}}, {13, 31, 1, Pattern(1, 3)}};
  // The first block takes one record and the second the other three. The two byte fields stay
  // empty, so the builder forms the blocks from the records' own data.
  pc.blocks = {{1, {}, {}}, {3, {}, {}}};
  GameBINArchive db(BuildDatabase(pc), "pc.bin", names);
  const std::vector<Stored> expected = {{"rec1", 0xAAAA0001, "DefA", Pattern(5, 1)},
                                        {"", 0, "DefB", Pattern(3, 2)},
                                        {"", 0, "DefA", {}},  // offset 23 starts no name
                                        {"rec2", 0xAAAA0002, "DefB", Pattern(1, 3)}};
  EXPECT_EQ(RecordsOf(db), expected);
  EXPECT_FALSE(db.HasBeenModified());
}

TEST(GameBINArchive, RenamingALoadedRecordLeavesTheNamesTableAndOtherRecordsAlone) {
  NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
  DatabaseDescription pc;
  pc.records = {{4, 22, 0, Pattern(1, 1)}, {4, 22, 1, Pattern(1, 2)}, {13, 31, 0, Pattern(1, 3)}};
  GameBINArchive db(BuildDatabase(pc), "pc.bin", names);
  // This lookup builds the index before the renames, which then have to update it. Records 0 and 1
  // share the name at offset 22, so after the first is renamed the lookup must move on to record
  // 1.
  ASSERT_EQ(db.GetEntryByName("rec1"), db.Entries(0));
  db.Entries(0)->SetName("renamed");
  db.Entries(2)->SetDefinition("DefC");
  EXPECT_EQ(db.Entries(1)->Name(), "rec1");
  EXPECT_EQ(db.Entries(1)->Definition(), "DefA");
  EXPECT_EQ(names.Entries(2).Name(), "rec1");
  EXPECT_EQ(names.Entries(1).Name(), "DefB");
  EXPECT_EQ(db.GetEntryByName("rec1"), db.Entries(1));
  EXPECT_EQ(db.GetEntryByName("renamed"), db.Entries(0));
  // The names stay valid after the table they came from is released.
  names.Dispose();
  EXPECT_EQ(db.Entries(1)->Name(), "rec1");
}

TEST(GameBINArchive, LookupsFollowAddsAndRenames) {
  NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
  GameBINArchive db(kPC, names);
  const auto a0 = db.AddEntry("a", "DefA", Pattern(1, 1));
  const auto b1 = db.AddEntry("b", "DefB", Pattern(1, 2));
  const auto a2 = db.AddEntry("a", "DefA", Pattern(1, 3));
  // The first lookup builds the indexes, and the later adds and renames have to keep them correct.
  EXPECT_EQ(db.GetEntryByName("a"), a0);
  EXPECT_EQ(db.GetEntryByEnum(NameCRC("a")), a0);
  EXPECT_EQ(db.GetEntryIndex(a2), 2);

  a0->SetName("c");  // the next "a" becomes the first
  EXPECT_EQ(a0->NameEnum(), NameCRC("c"));
  EXPECT_EQ(db.GetEntryByName("a"), a2);
  EXPECT_EQ(db.GetEntryByEnum(NameCRC("a")), a2);
  EXPECT_EQ(db.GetEntryByName("c"), a0);
  a2->SetName("b");  // a later record takes a name an earlier one has
  EXPECT_EQ(db.GetEntryByName("b"), b1);
  EXPECT_EQ(db.GetEntryByName("a"), nullptr);
  // Record 0 has to go ahead of records 1 and 2 in the list for "b". Appending it in order of
  // renaming would make the lookup return b1.
  a0->SetName("b");  // and an earlier one takes it back
  EXPECT_EQ(db.GetEntryByName("b"), a0);
  EXPECT_EQ(db.GetEntryByName("c"), nullptr);

  const auto d3 = db.AddEntry("d", "DefB", Pattern(1, 4));
  EXPECT_EQ(db.GetEntryByName("d"), d3);
  EXPECT_EQ(db.GetEntryByEnum(NameCRC("d")), d3);
  EXPECT_EQ(db.GetEntriesByDefinition("DefB"), (std::vector<std::shared_ptr<GameBINEntry>>{b1, d3}));
  EXPECT_TRUE(db.GetEntriesByDefinition("Nothing").empty());
}

TEST(GameBINArchive, EntriesIndexingAndModifiedFlags) {
  NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
  DatabaseDescription pc;
  pc.records = {{4, 22, 0, Pattern(5, 1)}};
  GameBINArchive db(BuildDatabase(pc), "pc.bin", names);
  EXPECT_EQ(db.OriginalFileName(), "pc.bin");
  EXPECT_THROW(db.Entries(-1), std::out_of_range);
  EXPECT_EQ(db.Entries(1), nullptr);
  EXPECT_FALSE(db.HasBeenModified());
  // A rename leaves HasBeenModified false; only replacing data or adding a record sets it, even
  // when the added data is empty.
  db.Entries(0)->SetName("renamed");
  EXPECT_FALSE(db.HasBeenModified());
  db.Entries(0)->SetData(Pattern(2, 9));
  EXPECT_TRUE(db.HasBeenModified());

  GameBINArchive other(kPC, names);
  EXPECT_EQ(other.GetEntryIndex(db.Entries(0)), -1);
  EXPECT_FALSE(other.HasBeenModified());
  other.AddEntry("x", "DefA", Bytes{});
  EXPECT_TRUE(other.HasBeenModified());
}

TEST(GameBINArchive, RecordsOutliveTheDatabaseThatListedThem) {
  NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
  std::shared_ptr<GameBINEntry> kept;
  {
    GameBINArchive db(kPC, names);
    kept = db.AddEntry("a", "DefA", Pattern(4, 1));
    ASSERT_NE(db.GetEntryByName("a"), nullptr);
    db.Dispose();
    db.Dispose();
    EXPECT_EQ(db.EntryCount(), 0);
    EXPECT_EQ(db.GetEntryIndex(kept), -1);
    EXPECT_THROW(db.SaveToBytes(names), Error);
  }
  // The database is destroyed by now, so a rename must not reach back to it to update an index.
  kept->SetName("still fine");
  EXPECT_EQ(kept->Data(), Pattern(4, 1));
}

TEST(GameBINArchive, LoadedRecordsKeepTheirOwnBytesAndNamesWhenTheDatabaseGoes) {
  for (const auto& header : {kPC, kXBox}) {
    SCOPED_TRACE(header[1] == 0xAA ? "XBox" : "PC");
    NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
    GameBINArchive made(header, names);
    made.AddEntry("rec1", "DefA", Pattern(6, 1));
    made.AddEntry("a name longer than a string holds inline", "DefB", Pattern(3, 2));
    const Bytes image = made.SaveToBytes(names);
    std::shared_ptr<GameBINEntry> first, second;
    {
      GameBINArchive db(image, "db.bin", names);
      first = db.Entries(0);
      second = db.Entries(1);
    }
    names.Dispose();             // the strings the records share with the names table stay too
    first->GetData()[5] = 0xEE;  // records loaded from one block still own their bytes apart
    EXPECT_EQ(second->Data(), Pattern(3, 2));
    EXPECT_EQ(second->Name(), "a name longer than a string holds inline");
    EXPECT_EQ(second->Definition(), "DefB");
    // Both records came from one block. Releasing one must not free the memory the other still
    // uses.
    second.reset();
    EXPECT_EQ(first->Data().back(), 0xEE);
    EXPECT_EQ(first->Name(), "rec1");
    EXPECT_EQ(first->Definition(), "DefA");
  }
}

// A loaded XBox record carries its name as stored until it is asked for or renamed; saving
// writes each name as it is now, in its 8-bit form.
TEST(GameBINArchive, LoadedXBoxRecordsSaveTheirNamesAsTheyAreNow) {
  NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
  GameBINArchive made(kXBox, names);
  made.AddEntry("caf\xC3\xA9", "DefA", Pattern(1, 1));
  made.AddEntry("rec2", "DefA", Pattern(2, 2));
  made.AddEntry("third", "DefB", Pattern(3, 3));
  made.AddEntry("", "DefB", Pattern(1, 4));
  // The image is a temporary that is gone after this statement, so the database must keep its own
  // copy of all it needs from it.
  GameBINArchive loaded(made.SaveToBytes(names), "db.bin", names);
  EXPECT_EQ(loaded.GetEntryByName("caf\xC3\xA9"), loaded.Entries(0));
  loaded.Entries(1)->SetName("na\xC3\xAFve");
  loaded.Entries(2)->SetData(Pattern(4, 9));
  const Bytes file = loaded.SaveToBytes(names);

  // Four offsets take 8 bytes. The records then take 5 + 1, 6 + 2 and 6 + 4 bytes with their
  // names, giving starts at 14, 22 and 32; the renamed and the enlarged record each shift those
  // after them.
  Bytes expectedBlock = {8, 0, 14, 0, 22, 0, 32, 0};
  for (const Bytes& part :
       {Testing::BytesOf(std::string("caf\xE9\0", 5)), Pattern(1, 1), Testing::BytesOf(std::string("na\xEFve\0", 6)),
        Pattern(2, 2), Testing::BytesOf(std::string("third\0", 6)), Pattern(4, 9), Bytes{0}, Pattern(1, 4)}) {
    expectedBlock.insert(expectedBlock.end(), part.begin(), part.end());
  }
  EXPECT_EQ(InflatedBlockOf(file, 0), expectedBlock);
  GameBINArchive again(file, "again.bin", names);
  EXPECT_EQ(RecordsOf(again), RecordsOf(loaded));
  EXPECT_EQ(again.Entries(1)->NameEnum(), NameCRC("na\xC3\xAFve"));
}

TEST(GameBINArchive, SavesOverTheLoadedFileAndKeepsItOnFailure) {
  Testing::TempDir dir;
  NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
  DatabaseDescription pc;
  pc.records = {{4, 22, 0, Pattern(5, 1)}};
  WriteFileAtomically(dir / "db.bin", BuildDatabase(pc));
  GameBINArchive db(dir / "db.bin", names);
  db.AddEntry("second", "DefB", Pattern(7, 2));
  db.Save(dir / "db.bin");
  // The same names object is used for the reload, because the name "second" was appended to it in
  // memory and was never written to a file.
  GameBINArchive reloaded(dir / "db.bin", names);
  EXPECT_EQ(RecordsOf(reloaded), RecordsOf(db));

  const Bytes before = ReadWholeFile(dir / "db.bin");
  // 40000 bytes exceed what a block can hold, so the save fails while the file from the previous
  // save must stay as it is.
  db.AddEntry("big", "DefA", Bytes(40000, 0));
  EXPECT_THROW(db.Save(dir / "db.bin"), Error);
  EXPECT_EQ(ReadWholeFile(dir / "db.bin"), before);
}

// A valid two-block PC database to damage.
Bytes TwoBlocks() {
  DatabaseDescription pc;
  pc.records = {{4, 22, 0, Pattern(5, 1)}, {13, 31, 0, Pattern(3, 2)}, {4, 0xFFFFFFFF, 1, Pattern(2, 3)}};
  pc.blocks = {{1, {}, {}}, {2, {}, {}}};
  return BuildDatabase(pc);
}

TEST(GameBINArchive, EveryTruncationIsAFormatError) {
  NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
  const Bytes file = TwoBlocks();
  // The full file has to load first, otherwise the failures below would prove nothing about
  // truncation. The loop stops one byte short of the full length, so even a single missing byte at
  // the end must be noticed.
  ASSERT_NO_THROW(GameBINArchive(file, "db.bin", names));
  for (size_t length = 0; length < file.size(); ++length) {
    EXPECT_THROW(GameBINArchive(Bytes(file.begin(), file.begin() + length), "db.bin", names), FormatError) << length;
  }
}

TEST(GameBINArchive, DamagedFilesRaiseFormatErrorsThatSayWhatIsWrong) {
  NamesBINArchive names(BuildNamesTable(BaseNames()), "names.bin");
  const Bytes good = TwoBlocks();
  const auto layout = LayoutOf(good);
  // Here blocksAt is block 0's record, +8 is block 1's and +16 the terminator's; adding 4 to each
  // gives its stream offset. So +12 patches where block 1's stream starts, and +20 where it ends.
  const size_t blocksAt = layout.blockTableAt + 4;
  const auto patched = [&](size_t at, uint32_t value) {
    Bytes file = good;
    Testing::SetU32(file, at, value);
    return file;
  };
  // Builds a file with one block whose inflated bytes or whole stream are given by the case. The
  // record count in the block is overwritten here, so the 0 written in the cases has no effect.
  const auto withBlock = [](DatabaseDescription::Block block, size_t records, bool xbox = false) {
    DatabaseDescription db;
    if (xbox) db.header = kXBox;
    for (size_t i = 0; i < records; ++i) db.records.push_back({4, 22, 0, Pattern(4, 1)});
    block.records = records;
    db.blocks = {block};
    return BuildDatabase(db);
  };
  // Offset 2 followed by four data bytes is a valid block for one record, so only the damage to
  // the stream can cause the error. A zlib stream ends with a 4-byte checksum: cutting 3 bytes
  // leaves it incomplete, and flipping a bit in the last byte makes it wrong.
  const Bytes cutShort = Testing::Deflate(Bytes{2, 0, 1, 2, 3, 4});
  Bytes wrongChecksum = Testing::Deflate(Bytes{2, 0, 1, 2, 3, 4});
  wrongChecksum.back() ^= 1;
  struct Case {
    const char* what;
    Bytes file;
    std::string message;
  };
  // Some damage shows only against a neighbour: block 1 starting at 0xFFFF is found because the
  // terminator's 3 is smaller. In the XBox case record 0 spans bytes 4 to 6, "ab", and the zero at
  // 6 belongs to record 1, so the search for a name's end must stop at the record's own end.
  const Case cases[] = {
      {"a record count the file cannot hold", patched(9, 100000), "count 100000 of main table records"},
      {"terminator short of the records", patched(blocksAt + 16, 2), "covers 2 records but the main table lists 3"},
      {"terminator past the records", patched(blocksAt + 16, 4), "covers 4 records"},
      {"first block not at record 0", patched(blocksAt, 1), "starts at record 1, not 0"},
      {"blocks out of order", patched(blocksAt + 8, 0xFFFF), "before the block ahead of it"},
      {"stream past the area", patched(blocksAt + 12, 100000), "past the"},
      {"streams out of order", patched(blocksAt + 20, 1), "before the stream ahead of it"},
      {"a damaged stream", withBlock({0, {}, Bytes{0x78, 0x01, 0xFF, 0xFF, 0xFF}}, 1),
       "block 0 has a damaged zlib stream of 5 bytes"},
      {"a stream cut short", withBlock({0, {}, Bytes(cutShort.begin(), cutShort.end() - 3)}, 1),
       "damaged zlib stream of " + std::to_string(cutShort.size() - 3) + " bytes (data error)"},
      {"a stream whose checksum is wrong", withBlock({0, {}, wrongChecksum}, 1),
       "damaged zlib stream of " + std::to_string(wrongChecksum.size()) + " bytes (data error)"},
      {"a block that inflates past 65536 bytes", withBlock({0, Bytes(65537, 0), {}}, 1), "more than 65536"},
      {"too few bytes for the offsets", withBlock({0, Bytes{4, 0, 0}, {}}, 2), "too few for their offsets"},
      {"an offset past the block", withBlock({0, Bytes{9, 0, 1, 2}, {}}, 1),
       "block 0, record 0: its bytes 9 to 4 lie outside"},
      {"offsets going backwards", withBlock({0, Bytes{6, 0, 4, 0, 1, 2}, {}}, 2), "lie outside"},
      {"an XBox name without its zero", withBlock({0, Bytes{4, 0, 6, 0, 'a', 'b', 0}, {}}, 2, true), "no zero byte"},
      {"a definition missing from the names table", patched(layout.mainTableAt + 12, 5), "definition offset 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      GameBINArchive db(c.file, "damaged.bin", names);
      ADD_FAILURE() << "loaded";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.Source(), "damaged.bin");
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace Myrel::Archives
