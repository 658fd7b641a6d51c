#include "myrel/text/BIGTextGroup.h"

#include <gtest/gtest.h>

#include <vector>

#include "myrel/common/Error.h"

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
  const Bytes expected = {3, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1};
  EXPECT_EQ(group.ToBytes(), expected);
  EXPECT_EQ(BIGTextGroup::FromBytes(expected).Entries(), ids);

  group.SetEntries(std::vector<uint32_t>{9});
  EXPECT_EQ(group.ToBytes(), (Bytes{1, 0, 0, 0, 9, 0, 0, 0}));
}

TEST(BIGTextGroup, BytesAfterTheListAreNotPartOfIt) {
  const Bytes data = {1, 0, 0, 0, 5, 0, 0, 0, 0xAA, 0xBB};
  EXPECT_EQ(BIGTextGroup::FromBytes(data).Entries(), std::vector<uint32_t>{5});
}

TEST(BIGTextGroup, CountsPastTheEndRaiseFormatErrors) {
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

}  // namespace
}  // namespace Myrel::ContentManagement
