/*
 * Exercises entries made in memory and entries loaded from a sample archive that is written to
 * disk for the test. The cases follow an entry from its untouched source record and unread data,
 * through edits, to a recompile whose output is compared or read back. Along the way they pin down
 * which data survives a Purge or a recompile, and when a data source is read.
 */
#include "myrel/archives/AssetEntry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/Error.h"
#include "testing/ArchiveBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::Archives {
namespace {

using Testing::Bytes;
using Testing::TempDir;
using Testing::WriteBytes;

// The sample archive written to a temporary folder and opened.
struct LoadedSample {
  // Members are destroyed in reverse order, so the archive goes before the folder that contains
  // its file.
  TempDir dir;
  std::unique_ptr<BIGArchive> archive;
  LoadedSample() {
    WriteBytes(dir / "sample.big", Testing::BuildBIG(Testing::SampleArchive()));
    archive = std::make_unique<BIGArchive>((dir / "sample.big").string());
  }
  // The entry belongs to the archive, so the reference is good only while this sample lives.
  AssetEntry& Hero() const { return (*archive)[0].Entries(0); }
};

TEST(AssetEntry, NewEntryStartsZeroedWithEmptyNewData) {
  BIGArchive archive(1);
  BIGBank bank("b", 0, 1, archive);
  AssetEntry entry("sym", 7, 3, bank);
  EXPECT_EQ(entry.MagicNumber(), 0u);
  EXPECT_EQ(entry.ID(), 7u);
  EXPECT_EQ(entry.Type(), 3u);
  EXPECT_EQ(entry.Length(), 0u);
  EXPECT_EQ(entry.StartOffset(), 0u);
  EXPECT_EQ(entry.DevFileType(), 0u);
  EXPECT_EQ(entry.DevCRC(), 0u);
  EXPECT_TRUE(entry.DevSources().empty());
  EXPECT_TRUE(entry.SubHeader().empty());
  EXPECT_EQ(entry.GetSubHeaderLength(), 0u);
  EXPECT_TRUE(entry.IsNew());
  EXPECT_TRUE(entry.DataIsNew());
  EXPECT_EQ(&entry.Bank(), &bank);
  EXPECT_EQ(&entry.Archive(), &archive);
  EXPECT_EQ(entry.SourceStartOffset(), 0u);
  // 40 bytes of numbers plus the three bytes of "sym".
  EXPECT_EQ(AssetEntry::GetHeaderLength(entry.CurrentHeader()), 43u);
  EXPECT_EQ(AssetEntry::GetHeaderLength(AssetEntryHeader{}), 40u);
  // This works without a file because the empty data is held in memory; after a Purge the same
  // call would fail.
  EXPECT_TRUE(entry.Data().empty());
}

TEST(AssetEntry, HeaderRecordLengthCountsNameSourcesAndSubHeader) {
  BIGArchive archive(1);
  BIGBank bank("b", 0, 1, archive);
  AssetEntry entry("\u00e9t\u00e9", 1, 1, bank);  // three characters, three bytes on disk
  entry.SetDevSources({"a.tga", ""});
  entry.SetSubHeader(Bytes("xyz"));
  // The name takes five bytes in UTF-8 (2 + 1 + 2), so a length of 3 shows that it is counted
  // after conversion to 8-bit text.
  EXPECT_EQ(entry.CurrentHeader().DevSymbolNameLength, 3u);
  // The empty source still costs its 4-byte length field, which brings the sum to 59.
  EXPECT_EQ(AssetEntry::GetHeaderLength(entry.CurrentHeader()), 40u + 3 + (4 + 5) + 4 + 3);
  EXPECT_EQ(entry.DevSymbolName(), "\u00e9t\u00e9");
  EXPECT_THAT(entry.DevSources(), testing::ElementsAre("a.tga", ""));
  EXPECT_EQ(std::vector<uint8_t>(entry.GetSubHeader(), entry.GetSubHeader() + 3), Bytes("xyz"));
}

TEST(AssetEntry, LoadedEntryReadsDataLazilyAndStaysUnchangedByReads) {
  LoadedSample sample;
  AssetEntry& hero = sample.Hero();
  // Opening the archive reads the header record but leaves the data in the file.
  EXPECT_FALSE(hero.HoldsData());
  EXPECT_EQ(hero.Data(), Bytes("hero!"));
  EXPECT_TRUE(hero.HoldsData());
  // Data read from the file is held but not new, so reading alone must not mark anything as
  // modified.
  EXPECT_FALSE(hero.IsNew());
  EXPECT_FALSE(sample.archive->HasBeenModified());
  hero.Purge();
  EXPECT_FALSE(hero.HoldsData());
  EXPECT_EQ(hero.Data(), Bytes("hero!"));
}

TEST(AssetEntry, EditsGoToTheNewHeaderOnly) {
  LoadedSample sample;
  AssetEntry& hero = sample.Hero();
  // This has to be a copy: a reference would follow any change to the source record and the
  // comparison below would prove nothing.
  const AssetEntryHeader before = *hero.SourceHeader();
  const uint32_t start = hero.SourceStartOffset(), length = hero.SourceLength();
  hero.SetID(99);
  EXPECT_TRUE(hero.IsNew());
  EXPECT_TRUE(sample.archive->HasBeenModified());
  EXPECT_EQ(hero.ID(), 99u);
  EXPECT_EQ(*hero.SourceHeader(), before);
  EXPECT_EQ(hero.SourceStartOffset(), start);
  EXPECT_EQ(hero.SourceLength(), length);
  // From here on the untouched fields are read from the new header, so they show that the first
  // edit copied the whole record and not just the ID.
  EXPECT_EQ(hero.MagicNumber(), 0xABu);
  EXPECT_EQ(hero.Type(), 3u);
  EXPECT_EQ(hero.DevSymbolName(), "MESH_HERO");
  EXPECT_EQ(hero.DevCRC(), 0xDEADBEEFu);
  EXPECT_THAT(hero.DevSources(), testing::ElementsAre("hero.max", "hero.tga"));
  EXPECT_THAT(hero.SubHeader(), testing::ElementsAre(1, 2, 3));
  EXPECT_EQ(hero.Data(), Bytes("hero!"));
  // A header edit makes the entry new but not its data, which still comes from the file.
  EXPECT_FALSE(hero.DataIsNew());
}

TEST(AssetEntry, EachKindOfEditMarksTheArchiveModified) {
  const std::vector<std::pair<const char*, std::function<void(AssetEntry&)>>> edits = {
      {"Type", [](AssetEntry& e) { e.SetType(1); }},
      {"Length", [](AssetEntry& e) { e.SetLength(1); }},
      {"DevFileType", [](AssetEntry& e) { e.SetDevFileType(1); }},
      {"DevSymbolName", [](AssetEntry& e) { e.SetDevSymbolName("x"); }},
      {"DevCRC", [](AssetEntry& e) { e.SetDevCRC(1); }},
      {"DevSources", [](AssetEntry& e) { e.SetDevSources({}); }},
      {"SubHeader", [](AssetEntry& e) { e.SetSubHeader(Bytes("s")); }},
      {"Data", [](AssetEntry& e) { e.SetData(Bytes("d")); }},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    // Each edit gets a fresh archive; in a shared one, the first edit would leave the modified
    // mark set and hide a later edit that fails to set it.
    LoadedSample sample;
    edit((*sample.archive)[0].Entries(2));
    EXPECT_TRUE((*sample.archive)[0].Entries(2).IsNew());
    EXPECT_TRUE(sample.archive->HasBeenModified());
  }
}

TEST(AssetEntry, SetDataCopiesEvenTheEntrysOwnBytesAndSetsLength) {
  LoadedSample sample;
  AssetEntry& hero = sample.Hero();
  // The pointer leads into the very buffer that SetData replaces. Three bytes from position 1 of
  // "hero!" are "ero".
  hero.SetData(hero.GetData() + 1, 3);
  EXPECT_EQ(hero.Data(), Bytes("ero"));
  EXPECT_EQ(hero.Length(), 3u);
  EXPECT_TRUE(hero.DataIsNew());
  EXPECT_EQ(hero.SourceHeader()->Length, 5u);
  hero.Purge();  // back to the file: at the source offset with the current length
  EXPECT_FALSE(hero.DataIsNew());
  // Purge gives up the new bytes but not the edited Length of 3, so only the first three of the
  // five stored bytes are read.
  EXPECT_EQ(hero.Data(), Bytes("her"));
}

TEST(AssetEntry, RecompileReleasesUnchangedDataAndKeepsNewData) {
  LoadedSample sample;
  AssetEntry& hero = sample.Hero();
  AssetEntry& tex = (*sample.archive)[0].Entries(1);
  hero.GetData();
  tex.SetData(Bytes("TEX!"));
  sample.archive->Recompile((sample.dir / "one.big").string());
  // Hero's bytes can be read from the file again, so they are released; the new bytes of the other
  // entry exist only in memory and have to stay.
  EXPECT_FALSE(hero.HoldsData());
  EXPECT_TRUE(tex.HoldsData());
  sample.archive->Recompile((sample.dir / "two.big").string());
  // The second run has to fetch the released data again and reuse the kept data, so equal files
  // show that a recompile can be repeated.
  EXPECT_EQ(Testing::ReadBytes(sample.dir / "one.big"), Testing::ReadBytes(sample.dir / "two.big"));
  EXPECT_EQ(hero.StartOffset(), 16u);  // the source offset; the new one is in the recompile header
  EXPECT_EQ(hero.RecompileHeader()->StartOffset, 16u);
  // Hero's five bytes at 16 end at 21, and the next data starts at 24, after a gap of three bytes.
  EXPECT_EQ(tex.RecompileHeader()->StartOffset, 24u);

  BIGArchive out((sample.dir / "one.big").string());
  EXPECT_EQ(out[0].Entries(1).Data(), Bytes("TEX!"));
  EXPECT_EQ(out[0].Entries(0).Data(), Bytes("hero!"));
}

// Data in memory handed out in pieces of `piece` bytes, each read counted; `shortBy` bytes fewer
// than it claims to hold, as a source that breaks its promise would.
class PieceSource : public EntryDataSource {
 public:
  // `piece` must be at least 1, or the loop in Stream would not advance.
  PieceSource(std::string bytes, size_t piece, size_t shortBy = 0)
      : m_Bytes(std::move(bytes)), m_Piece(piece), m_ShortBy(shortBy) {}
  // Reports the full count even when `shortBy` makes Stream deliver less.
  uint64_t Size() const override { return m_Bytes.size(); }
  void Stream(const std::function<void(std::span<const uint8_t>)>& sink) const override {
    // Counts calls of Stream, not the pieces handed out.
    ++reads;
    // The pieces point into this local vector, so a sink must copy what it wants to keep.
    const auto bytes = Bytes(m_Bytes);
    // With "12345", pieces of 2 and `shortBy` 2, it hands out 2 bytes at 0 and 1 byte at 2, then
    // stops at 4 because 4 + 2 is not below 5. Adding on the left keeps the unsigned subtraction
    // below from wrapping.
    for (size_t at = 0; at + m_ShortBy < bytes.size(); at += m_Piece) {
      sink(std::span<const uint8_t>(bytes).subspan(at, std::min(m_Piece, bytes.size() - m_ShortBy - at)));
    }
  }
  mutable int reads = 0;

 private:
  std::string m_Bytes;
  size_t m_Piece;
  size_t m_ShortBy;
};

TEST(AssetEntry, DataSourceIsReadOnlyWhenWrittenAndGivesTheBytesSetDataWould) {
  LoadedSample sample;
  AssetEntry& hero = sample.Hero();
  AssetEntry& tex = (*sample.archive)[0].Entries(1);
  hero.SetData(Bytes("a longer hero"));
  tex.SetData(Bytes("TEX!"));
  // This file, written from data held in memory, is the reference for the streamed one.
  sample.archive->Recompile((sample.dir / "from-memory.big").string());

  // Thirteen bytes in pieces of 3 end with a piece of one byte, so an uneven tail is covered too.
  const auto heroSource = std::make_shared<PieceSource>("a longer hero", 3);
  const auto texSource = std::make_shared<PieceSource>("TEX!", 1);
  hero.SetDataSource(heroSource);
  tex.SetDataSource(texSource);
  EXPECT_EQ(hero.Length(), 13u);
  EXPECT_TRUE(hero.IsNew());
  EXPECT_TRUE(hero.DataIsNew());
  EXPECT_FALSE(hero.HoldsData());
  // Length came from Size alone; nothing has been streamed so far.
  EXPECT_EQ(heroSource->reads, 0);
  sample.archive->Recompile((sample.dir / "from-source.big").string());
  EXPECT_EQ(Testing::ReadBytes(sample.dir / "from-source.big"), Testing::ReadBytes(sample.dir / "from-memory.big"));
  EXPECT_EQ(heroSource->reads, 1);
  EXPECT_FALSE(hero.HoldsData()) << "streamed, never held";

  EXPECT_EQ(hero.Data(), Bytes("a longer hero"));  // read whole when asked for
  EXPECT_TRUE(hero.HoldsData());
  hero.Purge();  // the source stays the entry's data
  EXPECT_TRUE(hero.DataIsNew());
  EXPECT_EQ(hero.Data(), Bytes("a longer hero"));
  // One read by the recompile, one by the first Data call and one by the call after Purge.
  EXPECT_EQ(heroSource->reads, 3);
  hero.SetData(Bytes("mem"));  // replaces the source
  // With the source replaced, Purge has only the file to go back to: the data is no longer new and
  // the read count stays at 3.
  hero.Purge();
  EXPECT_FALSE(hero.DataIsNew());
  EXPECT_EQ(heroSource->reads, 3);
}

// The first case asks for more than the source claims to hold. In the second the claimed size
// matches Length, so the shortfall shows only once the bytes are streamed.
TEST(AssetEntry, DataSourceShorterThanTheLengthFailsWithoutWritingAFile) {
  const struct {
    const char* what;
    size_t shortBy;
    uint32_t length;  // set after the source, 0 to keep its size
    const char* message;
  } cases[] = {
      {"Length raised past the source", 0, 9, "its Length of 9 bytes is more than the 5 bytes of its data source"},
      {"a source that gives less than it claims", 2, 0, "its data source gave 3 of its Length of 5 bytes"},
  };
  for (const auto& c : cases) {
    LoadedSample sample;
    AssetEntry& hero = sample.Hero();
    hero.SetDataSource(std::make_shared<PieceSource>("12345", 2, c.shortBy));
    if (c.length != 0) hero.SetLength(c.length);
    try {
      sample.archive->Recompile((sample.dir / "out.big").string());
      // Records the failure without throwing, so the remaining checks and cases still run.
      ADD_FAILURE() << c.what;
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr(c.message)) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(sample.dir / "out.big")) << c.what;
    // A null source is an error, not a way to clear the data.
    EXPECT_THROW(hero.SetDataSource(nullptr), Error);
  }
}

TEST(AssetEntry, CopyTakesTheCurrentHeaderAndAPrivateCopyOfTheData) {
  LoadedSample sample;
  AssetEntry& hero = sample.Hero();
  // Edited before copying, so the copy has to take the new header and not the source record.
  hero.SetDevCRC(5);
  BIGArchive target(1);
  // The archive takes ownership of the bank, and AddBank gives the index to find it again.
  BIGBank& bank = target[target.AddBank(std::make_unique<BIGBank>("t", 0, 1, target))];
  AssetEntry copy(hero, bank);
  EXPECT_EQ(copy.MagicNumber(), 0xABu);
  EXPECT_EQ(copy.ID(), 7u);
  EXPECT_EQ(copy.Type(), 3u);
  EXPECT_EQ(copy.DevSymbolName(), "MESH_HERO");
  EXPECT_EQ(copy.DevCRC(), 5u);
  EXPECT_EQ(copy.DevFileType(), 2u);
  EXPECT_EQ(copy.DevSources(), hero.DevSources());
  EXPECT_EQ(copy.SubHeader(), hero.SubHeader());
  // The offset is copied along with the header, but the copy has no source record, hence the
  // SourceStartOffset of 0 below.
  EXPECT_EQ(copy.StartOffset(), 16u);
  EXPECT_EQ(copy.SourceHeader(), nullptr);
  EXPECT_EQ(copy.SourceStartOffset(), 0u);
  EXPECT_TRUE(copy.IsNew());
  EXPECT_TRUE(copy.DataIsNew());
  EXPECT_EQ(&copy.Archive(), &target);
  hero.SetData(Bytes("changed"));
  EXPECT_EQ(copy.Data(), Bytes("hero!"));
  // Once the source archive is closed, the copy can only answer from its own bytes.
  sample.archive->Close();
  EXPECT_EQ(copy.Data(), Bytes("hero!"));
}

TEST(AssetEntry, DataWithNoFileToReadFromFails) {
  BIGArchive archive(1);
  BIGBank bank("b", 0, 1, archive);
  AssetEntry entry("e", 1, 1, bank);
  // Drops the empty data the constructor set. With no file behind the archive GetData must then
  // throw, even though Length is 0.
  entry.Purge();
  EXPECT_THROW(entry.GetData(), Error);
}

TEST(AssetEntry, LoadConstructorRequiresTheBanksArchive) {
  LoadedSample sample;
  BIGArchive other(1);
  // The bank belongs to the sample's archive, so pairing it with another one is refused.
  EXPECT_THROW(AssetEntry(other, (*sample.archive)[0], sample.Hero().SourceStartOffset()), Error);
  // Loads the same record a second time as a separate object, without adding it to the bank.
  AssetEntry again(*sample.archive, (*sample.archive)[0], sample.Hero().SourceStartOffset());
  EXPECT_EQ(*again.SourceHeader(), *sample.Hero().SourceHeader());
  EXPECT_EQ(again.SourceLength(), sample.Hero().SourceLength());
}

TEST(AssetEntry, DisposeTwiceIsHarmless) {
  LoadedSample sample;
  sample.Hero().GetData();
  sample.Hero().Dispose();
  sample.Hero().Dispose();
  EXPECT_FALSE(sample.Hero().HoldsData());
  // The header is gone after Dispose, so reading a field throws instead of returning zero.
  EXPECT_THROW(sample.Hero().ID(), Error);
}

}  // namespace
}  // namespace Myrel::Archives
