/*
 * Checks the names table against small images built in memory, covering loading, lookups,
 * appending, saving, damaged input and release. The expected numbers follow from the layout: a
 * 20-byte header, then for each name a 4-byte key, the text and a zero byte, with offsets counted
 * from the header's end to the text. Lookups are mostly compared by entry address rather than by
 * text, because only the address tells which of several equal names was returned.
 */
#include "myrel/databases/NamesBINArchive.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/common/NameCRC.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::Archives {
namespace {

using Testing::BuildNamesTable;
using Testing::Bytes;
using Testing::GetU32;
using Testing::NamesTableDescription;

// The shared sample, 35 bytes in all: "ab" has its text at offset 4 and "xyz" at 4 + 2 + 5 = 11,
// so the next name would go to 11 + 3 + 5 = 19.
NamesTableDescription AbXyz() {
  NamesTableDescription table;
  table.names = {{0x11111111, "ab"}, {0x22222222, "xyz"}};
  return table;
}

TEST(NamesBINArchive, LoadsOffsetsAndKeysAndAppendsAfterTheLastName) {
  const Bytes file = BuildNamesTable(AbXyz());
  NamesBINArchive names(file, "names.bin");
  ASSERT_EQ(names.EntryCount(), 2);
  EXPECT_EQ(names.Entries(0).Offset(), 4u);
  EXPECT_EQ(names.Entries(0).Enum(), 0x11111111u);
  EXPECT_EQ(names.Entries(0).Name(), "ab");
  EXPECT_EQ(names.Entries(1).Offset(), 11u);
  EXPECT_EQ(names.Entries(1).Enum(), 0x22222222u);
  EXPECT_FALSE(names.HasBeenModified());

  const NamesBINEntry& added = names.AddEntry("third");
  EXPECT_EQ(added.Offset(), 19u);
  EXPECT_EQ(added.Enum(), NameCRC("third"));
  EXPECT_EQ(names.EntryCount(), 3);
  EXPECT_TRUE(names.HasBeenModified());

  const Bytes saved = names.SaveToBytes();
  EXPECT_EQ(GetU32(saved, 8), 3u);
  // The header's next offset moves past the added name: its offset 19, its 5 characters and 5
  // bytes of overhead make 29.
  EXPECT_EQ(GetU32(saved, 12), 19u + 5 + 5);
  EXPECT_EQ(saved.size(), file.size() + 4 + 5 + 1);
  // Producing the bytes does not reset the flag; it records that the table differs from what was
  // loaded.
  EXPECT_TRUE(names.HasBeenModified());
}

TEST(NamesBINArchive, SavingAnUnchangedTableChangesOnlyTheTwoCounts) {
  NamesTableDescription table;
  // 8-bit names, including bytes Windows-1252 leaves undefined, must come back byte for byte.
  table.names = {{1, "plain"}, {2, "caf\xE9"}, {3, "\x81\x8D\x8F\x90\x9D"}, {4, ""}, {5, "last"}};
  table.entryCount = 5;
  // Deliberately wrong: loading takes offsets from the records' positions and does not use this
  // field, so only saving replaces it.
  table.nextOffset = 999;
  const Bytes file = BuildNamesTable(table);
  NamesBINArchive names(file, "names.bin");
  EXPECT_EQ(names.Entries(1).Name(), "caf\xC3\xA9");

  Bytes expected = file;
  // The texts sit at 4, 14, 23, 33 and 38, the empty name still taking 5 bytes, so 999 becomes 38
  // + 4 + 5 = 47. The rest of the image must stay the same.
  Testing::SetU32(expected, 12, names.Entries(4).Offset() + 4 + 5);
  EXPECT_EQ(names.SaveToBytes(), expected);
}

TEST(NamesBINArchive, LookupsReturnTheFirstMatchInListOrder) {
  NamesTableDescription table;
  table.names = {{7, "dup"}, {7, "other"}, {9, "dup"}};
  NamesBINArchive names(BuildNamesTable(table), "names.bin");
  EXPECT_EQ(names.GetEntryByEnum(7), &names.Entries(0));
  EXPECT_EQ(names.GetEntryByEnum(9), &names.Entries(2));
  EXPECT_EQ(names.GetEntryByName("dup"), &names.Entries(0));
  EXPECT_EQ(names.GetEntryByName("DUP"), nullptr);
  EXPECT_EQ(names.GetEntryByOffset(4), &names.Entries(0));
  // The first record's text is at 4 and 3 long, so the second text is at 4 + 3 + 5 = 12.
  EXPECT_EQ(names.GetEntryByOffset(12), &names.Entries(1));
  EXPECT_EQ(names.GetEntryByOffset(5), nullptr);  // inside a name, not at its start
  EXPECT_EQ(names.GetEntryByOffset(0xFFFFFFFF), nullptr);
  EXPECT_EQ(names.GetEntryByEnum(8), nullptr);
  EXPECT_EQ(names.GetEntryIndex(&names.Entries(2)), 2);
}

TEST(NamesBINArchive, NamesLookedUpInTableOrderGiveTheFirstMatch) {
  // Looking names up in the order the table lists them, as a database save does, each lookup
  // right after the one for the name before it.
  NamesTableDescription table;
  table.names = {{1, "a"}, {2, "b"}, {3, "a"}, {4, "c"}, {5, "b"}, {6, "c"}};
  NamesBINArchive names(BuildNamesTable(table), "names.bin");
  names.AddEntry("a");
  names.AddEntry("d");
  names.AddEntry("d");
  // For each position, the position where its text first occurs: "a" at 2 and 6 leads back to 0,
  // and the second "d" at 8 to 7. The three names are added before any lookup, so the index is
  // built over loaded and added names together.
  const std::vector<int32_t> first = {0, 1, 0, 3, 1, 3, 0, 7, 7};
  ASSERT_EQ(names.EntryCount(), static_cast<int32_t>(first.size()));
  for (int32_t i = 0; i < names.EntryCount(); ++i) {
    EXPECT_EQ(names.GetEntryByName(names.Entries(i).Name()), &names.Entries(first[i])) << i;
  }
}

TEST(NamesBINArchive, LookupsInTableOrderCarryOnAcrossAddedNames) {
  // Adding names between two lookups in table order, enough of them that the list grows its
  // storage, leaves the next lookup right.
  NamesTableDescription table;
  for (uint32_t i = 0; i < 100; ++i) table.names.push_back({i, "name" + std::to_string(i)});
  NamesBINArchive names(BuildNamesTable(table), "names.bin");
  for (int32_t i = 0; i < 100; ++i) {
    EXPECT_EQ(names.GetEntryByName("name" + std::to_string(i)), &names.Entries(i)) << i;
    // Runs for i = 0, 10, up to 90: ten batches of 500 names, which bring the table to 5100
    // entries. The first batch comes after the first lookup, so all of them go into an index that
    // already exists.
    if (i % 10 == 0) {
      for (int32_t j = 0; j < 500; ++j) names.AddEntry("added" + std::to_string(i) + "_" + std::to_string(j));
    }
  }
  EXPECT_EQ(names.GetEntryByName("added90_499"), &names.Entries(names.EntryCount() - 1));
  EXPECT_EQ(names.GetEntryByName("name0"), &names.Entries(0));
}

TEST(NamesBINArchive, AnAddedNameIsFoundAtOnceByEveryLookup) {
  NamesBINArchive names(BuildNamesTable(AbXyz()), "names.bin");
  ASSERT_EQ(names.GetEntryByName("new"), nullptr);  // builds the indexes before the name exists
  const NamesBINEntry& added = names.AddEntry("new");
  EXPECT_EQ(names.GetEntryByName("new"), &added);
  EXPECT_EQ(names.GetEntryByOffset(added.Offset()), &added);
  EXPECT_EQ(names.GetEntryByEnum(NameCRC("new")), &added);

  // A duplicate is appended, but lookups still give the first.
  const NamesBINEntry& again = names.AddEntry("new");
  // `added` is still read after a second append, which works because entries keep their addresses.
  EXPECT_EQ(again.Offset(), added.Offset() + 3 + 5);
  EXPECT_EQ(names.GetEntryByName("new"), &added);
  EXPECT_EQ(names.EntryCount(), 4);
}

TEST(NamesBINArchive, EveryNameIsFoundByItsOffsetAsTheTableGrows) {
  NamesBINArchive names(BuildNamesTable(AbXyz()), "names.bin");
  for (int i = 0; i < 3000; ++i) names.AddEntry("name" + std::to_string(i));
  for (int32_t i = 0; i < names.EntryCount(); ++i) {
    const NamesBINEntry& entry = names.Entries(i);
    ASSERT_EQ(names.GetEntryByOffset(entry.Offset()), &entry) << i;
    // Texts start at least 5 bytes apart, so one byte past a start can never be another name's
    // offset.
    ASSERT_EQ(names.GetEntryByOffset(entry.Offset() + 1), nullptr) << i;
  }
  NamesBINArchive reloaded(names.SaveToBytes(), "saved.bin");
  // The two names of the sample come first, so position 2999 holds name 2999 - 2 = 2997. Finding
  // it by the old table's offset shows that computed offsets match positions in the saved file.
  EXPECT_EQ(reloaded.GetEntryByOffset(names.Entries(2999).Offset())->Name(), "name2997");
}

TEST(NamesBINArchive, OffsetsCountTheEightBitFormOfANewName) {
  NamesBINArchive names(BuildNamesTable(AbXyz()), "names.bin");
  const NamesBINEntry& accented = names.AddEntry("\xC3\xA9t\xC3\xA9");  // "été": three bytes when stored
  // In UTF-8 the name has 5 bytes; counting those would put the next name 2 bytes too far, and the
  // reloaded table below would disagree.
  EXPECT_EQ(names.AddEntry("next").Offset(), accented.Offset() + 3 + 5);
  NamesBINArchive reloaded(names.SaveToBytes(), "saved.bin");
  EXPECT_EQ(reloaded.Entries(2).Name(), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(reloaded.Entries(3).Offset(), accented.Offset() + 3 + 5);
}

TEST(NamesBINArchive, ANameWithAZeroByteIsRefused) {
  NamesBINArchive names(BuildNamesTable(AbXyz()), "names.bin");
  // The explicit length is needed: built from the literal alone, the string would stop at the zero
  // and be just "a".
  EXPECT_THROW(names.AddEntry(std::string("a\0b", 3)), Error);
  EXPECT_EQ(names.EntryCount(), 2);
  EXPECT_FALSE(names.HasBeenModified());
}

// Loading a table with no names succeeds; what fails is anything that needs a last name to work
// out the next offset.
TEST(NamesBINArchive, AnEmptyTableCannotGrowOrBeSaved) {
  NamesBINArchive names(BuildNamesTable({}), "empty.bin");
  EXPECT_EQ(names.EntryCount(), 0);
  EXPECT_THROW(names.AddEntry("a"), std::out_of_range);
  EXPECT_THROW(names.SaveToBytes(), std::out_of_range);
  EXPECT_THROW(names.Entries(0), std::out_of_range);
  EXPECT_THROW(names.Entries(-1), std::out_of_range);
  EXPECT_EQ(names.GetEntryByOffset(4), nullptr);
}

TEST(NamesBINArchive, DamagedTablesRaiseFormatErrorsNamingFileAndOffset) {
  const Bytes good = BuildNamesTable(AbXyz());
  struct Case {
    const char* what;
    Bytes file;
    uint64_t offset;
    const char* message;
  };
  NamesTableDescription tooMany = AbXyz();
  tooMany.entryCount = 3;
  NamesTableDescription huge = AbXyz();
  huge.entryCount = 0xFFFFFFFF;
  NamesTableDescription longFirstTable;
  longFirstTable.names = {{1, "abcdefgh"}, {2, "x"}};
  const Bytes longFirst = BuildNamesTable(longFirstTable);
  Bytes noZero = good;
  noZero.pop_back();
  // Offsets here are positions in the whole file, header included. The 35-byte cut of `longFirst`
  // leaves 2 bytes of the key that starts at 20 + 13 = 33. A count of 3 over 15 bytes just passes
  // the size check (15 / 5 = 3), so the loop finds the end at 35 instead. Without its last zero,
  // "xyz" is reported where its text starts, at 20 + 11 = 31.
  const Case cases[] = {
      {"shorter than the header", Bytes(good.begin(), good.begin() + 19), 0, "header"},
      {"ends inside a key", Bytes(longFirst.begin(), longFirst.begin() + 35), 33, "key of name 1 of 2"},
      {"more names counted than stored", BuildNamesTable(tooMany), 35, "key of name 2 of 3"},
      {"a count no file could hold", BuildNamesTable(huge), 20, "counts 4294967295 names"},
      {"a count the bytes cannot hold", Bytes(good.begin(), good.begin() + 29), 20, "counts 2 names"},
      {"last name without its zero", noZero, 31, "name 1 of 2 has no terminating zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      NamesBINArchive names(c.file, "damaged.bin");
      // Reached only when the constructor accepts the damaged image. An exception of another type
      // leaves the try block and fails the test as well.
      ADD_FAILURE() << "loaded";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.Source(), "damaged.bin");
      EXPECT_EQ(e.Offset(), c.offset);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(NamesBINArchive, SavesOverTheLoadedFileAndLeavesItAloneOnFailure) {
  Testing::TempDir dir;
  const auto path = dir / "names.bin";
  WriteFileAtomically(path, BuildNamesTable(AbXyz()));
  {
    NamesBINArchive names(path);
    EXPECT_EQ(names.OriginalFileName(), path.string());
    names.AddEntry("third");
    // Saves over the very file the archive was loaded from while the archive is still in use.
    names.Save(path);
  }
  NamesBINArchive reloaded(path);
  ASSERT_EQ(reloaded.EntryCount(), 3);
  EXPECT_EQ(reloaded.Entries(2).Name(), "third");
  EXPECT_EQ(reloaded.Header().NextOffset(), 19u + 5 + 5);

  const Bytes before = ReadWholeFile(path);
  NamesBINArchive empty(BuildNamesTable({}), "empty.bin");
  // The bytes are built before the file is written, so the exception comes before `path` is
  // touched.
  EXPECT_THROW(empty.Save(path), std::out_of_range);
  EXPECT_EQ(ReadWholeFile(path), before);
  EXPECT_THROW(NamesBINArchive(dir / "missing.bin"), std::system_error);
}

TEST(NamesBINArchive, DisposeReleasesEverythingAndMayBeRepeated) {
  NamesBINArchive names(BuildNamesTable(AbXyz()), "names.bin");
  names.Dispose();
  names.Dispose();
  EXPECT_EQ(names.EntryCount(), 0);
  // This lookup builds the indexes anew over the empty list, so it returns null instead of an
  // entry that is gone.
  EXPECT_EQ(names.GetEntryByName("ab"), nullptr);
  EXPECT_THROW(names.Header(), Error);
}

}  // namespace
}  // namespace Myrel::Archives
