/*
 * Checks BIG archives from both sides: files built byte by byte are opened and compared field by
 * field, and archives made in memory are recompiled and compared with expected bytes or offsets.
 * Many tests go round twice, opening, recompiling and reopening, so that reader and writer must
 * agree with each other. The rest cover bank lookup, type checks on AddBank, closing, and file
 * access modes. Each test that needs files has its own temporary directory.
 */
#include "myrel/archives/BIGArchive.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "myrel/archives/BBBBank.h"
#include "myrel/archives/internal/ArchiveFile.h"
#include "myrel/common/Error.h"
#include "testing/ArchiveBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::Archives {
namespace {

using Testing::ArchiveBytes;
using Testing::BankDesc;
using Testing::Bytes;
using Testing::ReadBytes;
using Testing::TempDir;
using Testing::U32At;
using Testing::WriteBytes;

// The entry is tied to the bank it is given but not yet added to it; the caller owns it until it
// is passed to that bank's AddEntry.
std::unique_ptr<AssetEntry> NewEntry(AssetBank& bank, const std::string& symbol, uint32_t id, uint32_t type,
                                     const std::string& data) {
  auto entry = std::make_unique<AssetEntry>(symbol, id, type, bank);
  const auto bytes = Bytes(data);
  entry->SetData(bytes);
  return entry;
}

// The archive owns the new bank, and the reference returned depends on the archive keeping it.
BIGBank& AddBank(BIGArchive& archive, const std::string& name, uint32_t id, uint32_t blockSize) {
  const int32_t index = archive.AddBank(std::make_unique<BIGBank>(name, id, blockSize, archive));
  return archive[index];
}

// Block size 1 means no fill: the header takes 16 bytes, the data ends at 21, the entry table of
// 46 bytes ends at 67, and the bank table of 4 + 2 + 20 bytes brings the total to 93.
TEST(BIGArchive, NewArchiveWithOneEntryRecompilesToTheDocumented93Bytes) {
  TempDir dir;
  BIGArchive archive(510);
  BIGBank& bank = AddBank(archive, "b", 0, 1);
  bank.AddEntry(NewEntry(bank, "ab", 7, 3, "12345"));
  archive.Recompile((dir / "out.big").string());

  ArchiveBytes expected;
  expected.Str("BIGB");
  expected.U32(101);
  // The bank table offset, known only after the data and the entry table have been written: 16 + 5
  // + 46.
  expected.U32(67);
  expected.U32(510);
  expected.Str("12345");
  expected.U32(0);  // type count of a bank made in memory
  // The fixed part of the entry record: magic number, ID, type, data length, data offset 16,
  // DevFileType and the length of the symbol name, whose two characters follow without a zero
  // byte.
  for (uint32_t v : {0u, 7u, 3u, 5u, 16u, 0u, 2u}) expected.U32(v);
  expected.Str("ab");
  for (uint32_t v : {0u, 0u, 0u}) expected.U32(v);  // DevCRC, no sources, no sub-header
  expected.U32(1);
  expected.Str("b");
  expected.bytes.push_back(0);
  // The bank's ID, entry count, entry table offset 21, table length 46 and block size, in the
  // order in which the loading constructor reads them.
  for (uint32_t v : {0u, 1u, 21u, 46u, 1u}) expected.U32(v);
  ASSERT_EQ(expected.bytes.size(), 93u);
  EXPECT_EQ(ReadBytes(dir / "out.big"), expected.bytes);
  EXPECT_EQ(archive.RecompileHeader()->BankTableOffset, 67u);
}

TEST(BIGArchive, BlockSizeFillsTheHeaderAreaAndEachEntry) {
  TempDir dir;
  BIGArchive archive(1);
  BIGBank& bank = AddBank(archive, "tex", 1, 2048);
  // Data that fills its block exactly must not be given another block of fill, so the next entry
  // starts at 4096 and not at 6144.
  bank.AddEntry(NewEntry(bank, "full", 1, 0, std::string(2048, 'a')));
  bank.AddEntry(NewEntry(bank, "one", 2, 0, "b"));
  bank.AddEntry(NewEntry(bank, "next", 3, 0, "c"));
  archive.Recompile((dir / "out.big").string());

  const auto bytes = ReadBytes(dir / "out.big");
  EXPECT_EQ(bank.Entries(0).RecompileHeader()->StartOffset, 2048u);
  EXPECT_EQ(bank.Entries(1).RecompileHeader()->StartOffset, 4096u);
  EXPECT_EQ(bank.Entries(2).RecompileHeader()->StartOffset, 6144u);
  for (size_t i = 0; i < 2048; ++i) ASSERT_EQ(bytes[i], i < 4 ? "BIGB"[i] : bytes[i]) << i;
  // The header takes up 16 bytes, and the rest of its block has to be zero.
  for (size_t i = 16; i < 2048; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // The second entry holds one byte at 4096, so fill runs from 4097 up to the third entry.
  for (size_t i = 4097; i < 6144; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // The third entry's single byte is filled to a whole block too, which puts the entry table at
  // 8192.
  EXPECT_EQ(bank.RecompileHeader()->EntryStartOffset, 6144u + 2048u);
}

// With no entries, the table is just its type count. It sits right behind the 16-byte header,
// since block size 1 adds no fill.
TEST(BIGArchive, EmptyBankWritesAnEntryTableOfFourBytes) {
  TempDir dir;
  BIGArchive archive(1);
  AddBank(archive, "empty", 5, 1);
  archive.Recompile((dir / "out.big").string());
  EXPECT_EQ(archive[0].RecompileHeader()->Length, 4u);
  EXPECT_EQ(archive[0].RecompileHeader()->EntryStartOffset, 16u);
  // In file order: header, entry table, bank count, "empty" with its zero byte, and the bank
  // header, 50 bytes in total.
  EXPECT_EQ(ReadBytes(dir / "out.big").size(), 16u + 4 + 4 + 6 + 20);
}

TEST(BIGArchive, OpensEveryBankAndEntryFieldAsBuilt) {
  TempDir dir;
  const auto path = dir / "sample.big";
  WriteBytes(path, Testing::BuildBIG(Testing::SampleArchive()));
  BIGArchive archive(path.string());

  EXPECT_EQ(archive.OriginalFileName(), path.string());
  EXPECT_EQ(archive.ContentType(), 7);
  EXPECT_EQ(archive.Header().Magic, BIGHeader::kMagic);
  EXPECT_EQ(archive.Header().Version, 101u);
  ASSERT_EQ(archive.Count(), 2);
  BIGBank& meshes = archive[0];
  EXPECT_EQ(meshes.Name(), "GBANK_MESHES");
  EXPECT_EQ(meshes.ID(), 11u);
  EXPECT_EQ(meshes.BlockSize(), 4u);
  // The first record comes after the 4-byte bank count.
  EXPECT_EQ(meshes.SourceStartOffset(), archive.Header().BankTableOffset + 4);
  // The source length covers the stored name, its zero byte and the 20-byte header, so it varies
  // from bank to bank.
  EXPECT_EQ(meshes.SourceLength(), 12u + 1 + 20);
  ASSERT_EQ(meshes.EntryCount(), 3);
  // The sample's data is "hero!" and "tex", 8 bytes with no fill between them, although the bank's
  // block size is 4.
  EXPECT_EQ(meshes.EntryStartOffset(), 16u + 8);
  EXPECT_EQ(meshes.SourceStartOffset() + meshes.SourceLength(), archive[1].SourceStartOffset());

  AssetEntry& hero = meshes.Entries(0);
  EXPECT_EQ(hero.MagicNumber(), 0xABu);
  EXPECT_EQ(hero.ID(), 7u);
  EXPECT_EQ(hero.Type(), 3u);
  EXPECT_EQ(hero.Length(), 5u);
  EXPECT_EQ(hero.StartOffset(), 16u);
  EXPECT_EQ(hero.DevFileType(), 2u);
  EXPECT_EQ(hero.DevSymbolName(), "MESH_HERO");
  EXPECT_EQ(hero.DevCRC(), 0xDEADBEEFu);
  EXPECT_THAT(hero.DevSources(), testing::ElementsAre("hero.max", "hero.tga"));
  EXPECT_THAT(hero.SubHeader(), testing::ElementsAre(1, 2, 3));
  // Type table of two pairs, then the record: 40 + 9 + (4 + 8) * 2 + 3.
  EXPECT_EQ(hero.SourceStartOffset(), meshes.EntryStartOffset() + 4 + 16);
  EXPECT_EQ(hero.SourceLength(), 40u + 9 + 24 + 3);
  // Records follow each other without fill, so an error in the length of one would shift the next.
  EXPECT_EQ(meshes.Entries(1).SourceStartOffset(), hero.SourceStartOffset() + hero.SourceLength());
  // Opening reads the entry headers but leaves the data in the file; Data still returns it when
  // asked.
  EXPECT_FALSE(hero.HoldsData());
  EXPECT_EQ(hero.Data(), Bytes("hero!"));
  // Symbol names are handed out as UTF-8 whatever bytes the file holds, so the accented letters
  // must survive the conversion.
  EXPECT_EQ(meshes.Entries(1).DevSymbolName(), "TEX_\u00e9T\u00e9");
  EXPECT_EQ(archive[1].EntryCount(), 0);
  EXPECT_FALSE(archive.HasBeenModified());
}

TEST(BIGArchive, RecompileOfALoadedArchiveIsStableByteForByte) {
  TempDir dir;
  WriteBytes(dir / "sample.big", Testing::BuildBIG(Testing::SampleArchive()));
  {
    // The inner scope closes the source archive before its output is opened below.
    BIGArchive archive((dir / "sample.big").string());
    archive.Recompile((dir / "first.big").string());
    // A second recompile of the same object must not be affected by the offsets that the first one
    // recorded.
    archive.Recompile((dir / "again.big").string());
  }
  BIGArchive first((dir / "first.big").string());
  first.Recompile((dir / "second.big").string());
  EXPECT_EQ(ReadBytes(dir / "first.big"), ReadBytes(dir / "second.big"));
  EXPECT_EQ(ReadBytes(dir / "first.big"), ReadBytes(dir / "again.big"));

  // The rewritten file keeps every field and datum; data now starts on the 4-byte blocks.
  ASSERT_EQ(first.Count(), 2);
  const AssetEntry& tex = first[0].Entries(1);
  // "hero!" ends at 21 and is filled up to 24, the next multiple of the bank's block size 4.
  EXPECT_EQ(tex.StartOffset(), 16u + 8);
  EXPECT_EQ(first[0].Entries(1).DevSymbolName(), "TEX_\u00e9T\u00e9");
  EXPECT_EQ(first[0].Entries(0).Data(), Bytes("hero!"));
  // An entry without data must keep its place and its zero length.
  EXPECT_EQ(first[0].Entries(2).Length(), 0u);
  EXPECT_EQ(first[0].Name(), "GBANK_MESHES");
  EXPECT_EQ(first[1].ID(), 12u);
  EXPECT_EQ(first.ContentType(), 7);
}

TEST(BIGArchive, LoadedBankWritesItsTypeTableInOrderOfFirstAppearance) {
  TempDir dir;
  Testing::ArchiveDesc desc;
  BankDesc bank{"b", 1, 1, 0, {}, std::vector<std::pair<uint32_t, uint32_t>>{}};  // stored table left empty
  // Type 3 comes first and appears three times, type 1 once, so sorting by type or counting
  // wrongly would give different bytes.
  for (uint32_t type : {3u, 1u, 3u, 3u}) bank.entries.push_back({0, type, type, "e", 0, 0, {}, {}, Bytes("x"), {}});
  desc.banks.push_back(bank);
  WriteBytes(dir / "in.big", Testing::BuildBIG(desc));
  BIGArchive archive((dir / "in.big").string());
  archive.Recompile((dir / "out.big").string());

  const auto bytes = ReadBytes(dir / "out.big");
  const uint32_t table = archive[0].RecompileHeader()->EntryStartOffset;
  // The count is followed by pairs of type and number of entries: (3, 3), then (1, 1). As the
  // stored table was empty, they must have been worked out from the entries.
  EXPECT_EQ(U32At(bytes, table), 2u);
  EXPECT_EQ(U32At(bytes, table + 4), 3u);
  EXPECT_EQ(U32At(bytes, table + 8), 3u);
  EXPECT_EQ(U32At(bytes, table + 12), 1u);
  EXPECT_EQ(U32At(bytes, table + 16), 1u);
}

TEST(BIGArchive, RenamedBankIsWrittenUnderItsNewNameWithoutCountingAsModified) {
  TempDir dir;
  WriteBytes(dir / "in.big", Testing::BuildBIG(Testing::SampleArchive()));
  BIGArchive archive((dir / "in.big").string());
  archive[1].SetName("RENAMED");
  // The name is kept apart from the bank header, and changing it leaves the flag alone. A caller
  // that recompiles only modified archives would therefore miss a rename.
  EXPECT_FALSE(archive.HasBeenModified());
  archive.Recompile((dir / "out.big").string());
  BIGArchive out((dir / "out.big").string());
  EXPECT_EQ(out[1].Name(), "RENAMED");
  EXPECT_EQ(out["GBANK_EMPTY"], nullptr);
}

// Two banks share ID 4 and two share the name "beta", so a search that returned the last match
// would fail here.
TEST(BIGArchive, BankLookupsTakeTheFirstMatchAndReturnNoneOtherwise) {
  BIGArchive archive(1);
  AddBank(archive, "alpha", 4, 1);
  AddBank(archive, "beta", 4, 1);
  AddBank(archive, "beta", 9, 1);
  EXPECT_EQ(archive["beta"], &archive[1]);
  EXPECT_EQ(archive["Beta"], nullptr);
  EXPECT_EQ(archive["gamma"], nullptr);
  EXPECT_EQ(archive.FindBankByName("beta"), &archive[1]);
  EXPECT_EQ(archive.FindBankByName("BETA"), nullptr);
  EXPECT_EQ(archive.FindBankByID(4), &archive[0]);
  EXPECT_EQ(archive.FindBankByID(9), &archive[2]);
  EXPECT_EQ(archive.FindBankByID(5), nullptr);
  // An index out of range throws, unlike the lookups by name or ID, which return nullptr.
  EXPECT_THROW(archive[3], std::out_of_range);
  EXPECT_THROW(archive[-1], std::out_of_range);
}

TEST(BIGArchive, AddBankAppendsWithoutMarkingModifiedAndRefusesOtherFormats) {
  BIGArchive big(1);
  EXPECT_EQ(big.AddBank(std::make_unique<BIGBank>("a", 0, 1, big)), 0);
  EXPECT_EQ(big.AddBank(std::make_unique<BIGBank>("b", 0, 1, big)), 1);
  EXPECT_FALSE(big.HasBeenModified());
  // The bank is refused for its type even though it was built for this very archive, and the count
  // below shows that nothing was added.
  EXPECT_THROW(big.AddBank(std::make_unique<BBBBank>(1, big)), Error);
  EXPECT_EQ(big.Count(), 2);
}

TEST(BIGArchive, CloseTwiceAndDisposeAfterCloseAreHarmless) {
  TempDir dir;
  WriteBytes(dir / "in.big", Testing::BuildBIG(Testing::SampleArchive()));
  BIGArchive archive((dir / "in.big").string());
  archive.Close();
  // Close drops the banks along with the file, so references to banks or entries must not be used
  // after it.
  EXPECT_EQ(archive.Count(), 0);
  EXPECT_EQ(archive.SourceFile(), nullptr);
  archive.Close();
  archive.Dispose();
  archive.Dispose();
}

TEST(BIGArchive, OpenReadOnlyServesFilesThatCannotBeWritten) {
  TempDir dir;
  const auto path = dir / "ro.big";
  WriteBytes(path, Testing::BuildBIG(Testing::SampleArchive()));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  BIGArchive archive(path.string(), OpenMode::ReadOnly);
  EXPECT_FALSE(archive.SourceFile()->IsWritable());
  EXPECT_EQ(archive[0].Entries(0).Data(), Bytes("hero!"));
  if (::geteuid() != 0) {  // root may open anything for writing
    // The default mode is ReadWrite, which needs write permission even if the caller means only to
    // read.
    EXPECT_THROW(BIGArchive{path.string()}, std::system_error);
  }
  EXPECT_THROW(BIGArchive{(dir / "missing.big").string()}, std::system_error);
}

}  // namespace
}  // namespace Myrel::Archives

namespace Myrel::Archives {
namespace {

TEST(BIGArchive, LargeAndNeighbouringDataIsCopiedExactly) {
  // Unchanged data is streamed from the source through a read-ahead window: entries that span
  // the window's end and entries larger than it must come out unchanged.
  TempDir dir;
  Testing::ArchiveDesc desc;
  Testing::BankDesc bank{"big", 1, 1, 0, {}, std::nullopt};
  uint32_t seed = 1;
  // Two entries of 3 MiB, one of 9 MiB and one of 5 bytes: neighbours of medium size, one large
  // block, and a short tail behind it.
  for (size_t size : {size_t{3} << 20, size_t{3} << 20, size_t{9} << 20, size_t{5}}) {
    Testing::EntryDesc entry;
    entry.id = seed;
    entry.data.resize(size);
    // The generator relies on unsigned wrap-around, which is well defined, and takes the top byte,
    // since the low bits of such a sequence repeat quickly. From seed 1 the first state is
    // 0x41C67EA6, so the first byte is 0x41. The fixed seed makes each run the same, and varied
    // bytes reveal data copied from the wrong offset.
    for (uint8_t& b : entry.data) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    bank.entries.push_back(std::move(entry));
  }
  desc.banks.push_back(bank);
  WriteBytes(dir / "in.big", Testing::BuildBIG(desc));
  BIGArchive archive((dir / "in.big").string());
  archive.Recompile((dir / "out.big").string());
  BIGArchive out((dir / "out.big").string());
  // Compared with the description and not with the input file, so a fault shared by both files
  // would still show.
  for (int32_t e = 0; e < 4; ++e) EXPECT_EQ(out[0].Entries(e).Data(), desc.banks[0].entries[e].data) << e;
}

}  // namespace
}  // namespace Myrel::Archives
