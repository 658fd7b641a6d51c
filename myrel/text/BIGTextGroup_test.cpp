/*
 * Checks the stored form of a group byte by byte, then the same reading and writing through an
 * entry of a real archive file. The expected bytes are written out by hand, so reader and writer
 * are each held to the layout and not merely to each other.
 */
#include "myrel/text/BIGTextGroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/Error.h"
#include "testing/ArchiveBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::ContentManagement {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(BIGTextGroup, AnEmptyGroupIsFourZeroBytes) {
  EXPECT_EQ(BIGTextGroup().ToBytes(), Bytes(4, 0));
  EXPECT_TRUE(BIGTextGroup::FromBytes(Bytes(4, 0)).Entries().empty());
}

TEST(BIGTextGroup, EntriesRoundTripAsACountAndTheirIds) {
  BIGTextGroup group;
  const std::vector<uint32_t> ids = {1, 0xFFFFFFFF, 0x01020304};
  group.SetEntries(ids);
  // Little-endian: the count 3, then each ID with its lowest byte first, so 0x01020304 becomes 4,
  // 3, 2, 1.
  const Bytes expected = {3, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1};
  EXPECT_EQ(group.ToBytes(), expected);
  EXPECT_EQ(BIGTextGroup::FromBytes(expected).Entries(), ids);

  group.SetEntries(std::vector<uint32_t>{9});
  EXPECT_EQ(group.ToBytes(), (Bytes{1, 0, 0, 0, 9, 0, 0, 0}));
}

TEST(BIGTextGroup, BytesAfterTheListAreNotPartOfIt) {
  // A count of 1 covers 4 + 4 = 8 bytes; the last two are ignored without an error.
  const Bytes data = {1, 0, 0, 0, 5, 0, 0, 0, 0xAA, 0xBB};
  EXPECT_EQ(BIGTextGroup::FromBytes(data).Entries(), std::vector<uint32_t>{5});
}

TEST(BIGTextGroup, CountsPastTheEndRaiseFormatErrors) {
  // No count at all, a count cut to 3 bytes, 2 IDs claimed with one stored, and the largest count
  // with one stored.
  const std::vector<Bytes> cases = {
      {},
      {1, 0, 0},
      {2, 0, 0, 0, 1, 0, 0, 0},
      {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0},
  };
  for (const auto& data : cases) {
    SCOPED_TRACE(data.size());
    EXPECT_THROW(BIGTextGroup::FromBytes(data, "group 3"), Myrel::FormatError);
  }
}

TEST(BIGTextGroup, DisposeEmptiesTheList) {
  auto group = BIGTextGroup::FromBytes(Bytes{1, 0, 0, 0, 5, 0, 0, 0});
  group.Dispose();
  group.Dispose();
  EXPECT_EQ(group.ToBytes(), Bytes(4, 0));
}

TEST(BIGTextGroup, ReadsAnEntryFromItsArchiveAndWritesBackOnlyItsData) {
  Testing::TempDir dir;
  Testing::ArchiveDesc desc;
  desc.banks.push_back({"TEXT", 1, 4, 0, {}, std::nullopt});
  desc.banks[0].entries.push_back(
      {0, 40, 1, "GROUP_QUEST", 0, 3, {}, {7}, Bytes{2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}, {}});
  desc.banks[0].entries.push_back({0, 41, 1, "GROUP_CUT", 0, 0, {}, {}, Bytes{2, 0, 0, 0, 5, 0, 0, 0}, {}});
  Testing::WriteBytes(dir / "text.big", Testing::BuildBIG(desc));
  Archives::BIGArchive archive((dir / "text.big").string(), Archives::OpenMode::ReadOnly);
  Archives::AssetEntry& entry = archive[0].Entries(0);

  BIGTextGroup group(entry);
  EXPECT_EQ(group.Entries(), (std::vector<uint32_t>{5, 6}));
  // Writing an empty group shrinks the data from 12 bytes to 4, while sub-header and symbol name
  // must stay.
  BIGTextGroup().ApplyToEntry(entry);
  EXPECT_EQ(entry.Data(), Bytes(4, 0));
  EXPECT_EQ(entry.Length(), 4u);
  EXPECT_EQ(entry.SubHeader(), Bytes{7});
  EXPECT_EQ(entry.DevSymbolName(), "GROUP_QUEST");
  EXPECT_TRUE(BIGTextGroup(entry).Entries().empty());

  try {
    // The count 2 needs 8 bytes and only 4 follow, so the error points just past the count, at 4.
    BIGTextGroup cut(archive[0].Entries(1));
    ADD_FAILURE() << "no error";
  } catch (const Myrel::FormatError& e) {
    EXPECT_EQ(e.Source(), "data of entry 'GROUP_CUT' (ID 41) in " + (dir / "text.big").string());
    EXPECT_EQ(e.Offset(), 4u) << e.what();
  }
}

}  // namespace
}  // namespace Myrel::ContentManagement
