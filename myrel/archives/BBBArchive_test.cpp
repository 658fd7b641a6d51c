/*
 * Builds archives in memory or from sample bytes, recompiles them into a temporary directory and
 * checks either the raw output or the archive read back from it. The two helpers add banks and
 * entries the way a caller would, so the tests also exercise the index and ownership rules of
 * AddBank and AddEntry. Layout tests read offsets from the recompile headers, which are filled in
 * during Recompile and so are examined after it.
 */
#include "myrel/archives/BBBArchive.h"

#include <gtest/gtest.h>

#include "myrel/common/Error.h"
#include "testing/ArchiveBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::Archives {
namespace {

using Testing::ArchiveBytes;
using Testing::Bytes;
using Testing::ReadBytes;
using Testing::TempDir;
using Testing::WriteBytes;

// The archive takes ownership of the bank, so the reference returned is good only while the
// archive still holds it. The index from AddBank is what leads back to the typed bank.
BBBBank& AddBank(BBBArchive& archive, uint32_t blockSize) {
  return archive[archive.AddBank(std::make_unique<BBBBank>(blockSize, archive))];
}

// Data is set before the entry is moved into the bank, because the local pointer is empty
// afterwards. The type is fixed at 0.
void AddEntry(BBBBank& bank, const std::string& symbol, uint32_t id, const std::string& data) {
  auto entry = std::make_unique<AssetEntry>(symbol, id, 0, bank);
  entry->SetData(Bytes(data));
  bank.AddEntry(std::move(entry));
}

// The bank table ends at 12 + 4 + 16 = 32, already a multiple of 4, so the data starts there. Five
// bytes and three of fill put the entry table at 40, and its 4 + 28 + 2 + 12 bytes end the file at
// 86.
TEST(BBBArchive, NewArchiveWithOneEntryRecompilesToTheDocumented86Bytes) {
  TempDir dir;
  BBBArchive archive(42);
  BBBBank& bank = AddBank(archive, 4);
  auto entry = std::make_unique<AssetEntry>("ab", 7, 3, bank);
  entry->SetData(Bytes("12345"));
  bank.AddEntry(std::move(entry));
  archive.Recompile((dir / "out.bbb").string());

  ArchiveBytes expected;
  expected.Str("BBBB");
  expected.U32(117);
  expected.U32(42);
  expected.U32(1);
  for (uint32_t v : {4u, 0u, 1u, 40u}) expected.U32(v);
  expected.Str("12345");
  expected.Raw({0, 0, 0});
  expected.U32(0);
  for (uint32_t v : {0u, 7u, 3u, 5u, 32u, 0u, 2u}) expected.U32(v);
  expected.Str("ab");
  for (uint32_t v : {0u, 0u, 0u}) expected.U32(v);
  ASSERT_EQ(expected.bytes.size(), 86u);
  EXPECT_EQ(ReadBytes(dir / "out.bbb"), expected.bytes);
}

TEST(BBBArchive, BlockSizeAlignsEveryEntryAndTheHeaderArea) {
  TempDir dir;
  BBBArchive archive(1);
  BBBBank& bank = AddBank(archive, 2048);
  // One byte short of a block: the data covers 2048 to 4094, leaving a single fill byte at 4095
  // before the next entry.
  AddEntry(bank, "a", 1, std::string(2047, 'a'));
  AddEntry(bank, "b", 2, "b");
  archive.Recompile((dir / "out.bbb").string());
  EXPECT_EQ(bank.Entries(0).RecompileHeader()->StartOffset, 2048u);
  EXPECT_EQ(bank.Entries(1).RecompileHeader()->StartOffset, 4096u);
  const auto bytes = ReadBytes(dir / "out.bbb");
  EXPECT_EQ(bytes[4095], 0);
  EXPECT_EQ(bytes[4096], 'b');
  // The last entry is filled up to its block as well, so the entry table starts at 6144 and not at
  // 4097.
  EXPECT_EQ(bank.RecompileHeader()->EntryStartOffset, 6144u);
}

TEST(BBBArchive, HeaderAreaHoldsTheWholeBankTable) {
  TempDir dir;
  BBBArchive archive(1);
  for (int i = 0; i < 3; ++i) AddBank(archive, 8);
  AddEntry(archive[2], "x", 1, "x");
  archive.Recompile((dir / "out.bbb").string());
  // 12 + 4 + 3 * 16 = 64 is a multiple of 8.
  EXPECT_EQ(archive[2].Entries(0).RecompileHeader()->StartOffset, 64u);
}

TEST(BBBArchive, OpensAndRecompilesKeepingReservedVersionAndContentType) {
  TempDir dir;
  auto desc = Testing::SampleArchive();
  // A version other than the default 117 shows that the value comes from the file and is not
  // reset.
  desc.version = 99;
  WriteBytes(dir / "in.bbb", Testing::BuildBBB(desc));
  BBBArchive archive((dir / "in.bbb").string());
  ASSERT_EQ(archive.Count(), 2);
  EXPECT_EQ(archive[0].SourceStartOffset(), 16u);
  EXPECT_EQ(archive[1].SourceStartOffset(), 32u);
  EXPECT_EQ(archive[0].SourceLength(), 16u);
  EXPECT_EQ(archive[0].Reserved(), 0x5151u);
  EXPECT_EQ(archive[0].BlockSize(), 4u);
  ASSERT_EQ(archive[0].EntryCount(), 3);
  EXPECT_EQ(archive[0].Entries(0).DevSources(), (std::vector<std::string>{"hero.max", "hero.tga"}));
  EXPECT_EQ(archive[0].Entries(1).Data(), Bytes("tex"));

  archive.Recompile((dir / "out.bbb").string());
  BBBArchive out((dir / "out.bbb").string());
  EXPECT_EQ(out.Header().Version, 99u);
  EXPECT_EQ(out.ContentType(), 7);
  EXPECT_EQ(out[0].Reserved(), 0x5151u);
  EXPECT_EQ(out[0].Entries(0).Data(), Bytes("hero!"));
  EXPECT_EQ(out[0].Entries(1).StartOffset() % 4, 0u);
  // The first recompile may move data onto block boundaries; from then on the layout must stay the
  // same, byte for byte.
  out.Recompile((dir / "again.bbb").string());
  EXPECT_EQ(ReadBytes(dir / "out.bbb"), ReadBytes(dir / "again.bbb"));
}

TEST(BBBArchive, AddEntryKeepsTheBankHeaderCountAndMarksTheBank) {
  TempDir dir;
  WriteBytes(dir / "in.bbb", Testing::BuildBBB(Testing::SampleArchive()));
  BBBArchive archive((dir / "in.bbb").string());
  BBBBank& bank = archive[1];
  // The bank starts out empty, and the first new ID it hands out is 1, as the reopened file
  // confirms below.
  AddEntry(bank, "new", bank.GetNewID(), "data");
  EXPECT_EQ(bank.CurrentHeader().EntryCount, 1u);
  EXPECT_TRUE(archive.HasBeenModified());
  archive.Recompile((dir / "out.bbb").string());
  BBBArchive out((dir / "out.bbb").string());
  ASSERT_EQ(out[1].EntryCount(), 1);
  EXPECT_EQ(out[1].Entries(0).ID(), 1u);
  EXPECT_EQ(out[1].Entries(0).Data(), Bytes("data"));
}

}  // namespace
}  // namespace Myrel::Archives
