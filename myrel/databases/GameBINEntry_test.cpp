/*
 * Checks that a record copies the bytes it is given, takes its key from the name or from the
 * caller, and is marked new by a change of its data but not by a rename. The records here belong
 * to no database, so a rename has no index to update.
 */
#include "myrel/databases/GameBINEntry.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "myrel/common/NameCRC.h"

namespace Myrel::Archives {
namespace {

const std::vector<uint8_t> kBytes = {1, 2, 3, 4, 5};

TEST(GameBINEntry, ConstructorsCopyTheGivenLengthAndKeyTheRecord) {
  GameBINEntry byName("Def", "abc", false, kBytes, 3);
  EXPECT_EQ(byName.NameEnum(), 0xCA6598D0u);
  EXPECT_EQ(byName.Length(), 3);
  EXPECT_EQ(byName.Data(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(byName.IsNew());
  EXPECT_FALSE(byName.IsXBox());

  GameBINEntry byEnum("Def", "abc", 77, true, kBytes, 5);
  EXPECT_EQ(byEnum.NameEnum(), 77u);
  EXPECT_TRUE(byEnum.IsXBox());
  // kBytes holds five bytes, so six is one too many.
  EXPECT_THROW(GameBINEntry("Def", "abc", false, kBytes, 6), std::out_of_range);
  EXPECT_THROW(GameBINEntry("Def", "abc", false, kBytes, -1), std::out_of_range);
}

TEST(GameBINEntry, RenamingRekeysButDoesNotMarkTheDataNew) {
  // Starting from the given key 77 shows that SetName replaces it.
  GameBINEntry entry("Def", "abc", 77, false, kBytes, 5);
  entry.SetName("xyz");
  EXPECT_EQ(entry.Name(), "xyz");
  EXPECT_EQ(entry.NameEnum(), NameCRC("xyz"));
  entry.SetDefinition("Other");
  EXPECT_EQ(entry.Definition(), "Other");
  EXPECT_FALSE(entry.IsNew());
}

TEST(GameBINEntry, ReplacingTheDataCopiesItAndMarksTheRecordNew) {
  GameBINEntry entry("Def", "abc", false, kBytes, 5);
  std::vector<uint8_t> replacement = {9, 8};
  entry.SetData(replacement);
  // This change would show through if the record only pointed at the source.
  replacement[0] = 0;
  EXPECT_EQ(entry.Data(), (std::vector<uint8_t>{9, 8}));
  EXPECT_EQ(entry.Length(), 2);
  EXPECT_TRUE(entry.IsNew());

  entry.SetData(kBytes.data(), 4);
  EXPECT_EQ(entry.Length(), 4);
  EXPECT_EQ(entry.GetData()[3], 4);
  entry.Dispose();
  // The second call finds no data left to free.
  entry.Dispose();
  EXPECT_EQ(entry.Length(), 0);
  EXPECT_TRUE(entry.Data().empty());
}

}  // namespace
}  // namespace Myrel::Archives
