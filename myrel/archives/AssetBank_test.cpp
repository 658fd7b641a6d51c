/*
 * Checks how a bank numbers, finds, adds and recompiles its entries, using BIG archives made in
 * memory or written to a temporary directory and opened again. The main concern is that a loaded
 * bank builds its entry objects only on first use. Several tests therefore build none, some or all
 * of the entries of the same input and expect equal lookups, headers and output bytes. Helpers
 * describe an archive and have the builder turn it into bytes; where a test needs unusual offsets
 * or damage, those bytes are patched before the archive opens them.
 */
#include "myrel/archives/AssetBank.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/Error.h"
#include "testing/ArchiveBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::Archives {
namespace {

BIGBank& NewBank(BIGArchive& archive) {
  return archive[archive.AddBank(std::make_unique<BIGBank>("b", 0, 1, archive))];
}

TEST(AssetBank, GetNewIDIsOneMoreThanTheLargestAndWrapsAtTheTop) {
  // Each pair gives the IDs in the order they are added and the expected result. In the last one 3
  // makes the candidate 4, 0xFFFFFFFF wraps it to 0, and the entry with ID 0 raises it to 1.
  const std::vector<std::pair<std::vector<uint32_t>, uint32_t>> cases = {
      {{}, 1},
      {{0, 0}, 1},
      {{5, 2, 9}, 10},
      {{0xFFFFFFFF}, 0},
      {{0xFFFFFFFF, 3}, 4},  // after the wrap, later entries raise the candidate again from 0
      {{3, 0xFFFFFFFF, 0}, 1},
  };
  for (const auto& [ids, expected] : cases) {
    BIGArchive archive(1);
    BIGBank& bank = NewBank(archive);
    for (uint32_t id : ids) bank.AddEntry(std::make_unique<AssetEntry>("e", id, 0, bank));
    EXPECT_EQ(bank.GetNewID(), expected) << testing::PrintToString(ids);
    EXPECT_EQ(bank.GetNewID(), expected);  // nothing is reserved
  }
}

TEST(AssetBank, LookupsReturnTheFirstMatchInListOrder) {
  BIGArchive archive(1);
  BIGBank& bank = NewBank(archive);
  // Two entries share a name and two share ID 4, so a lookup that returned the last match would
  // give index 2 for "dup" and index 1 for ID 4 instead of 0.
  for (auto [name, id] : std::vector<std::pair<const char*, uint32_t>>{{"dup", 4}, {"other", 4}, {"dup", 6}}) {
    bank.AddEntry(std::make_unique<AssetEntry>(name, id, 0, bank));
  }
  EXPECT_EQ(bank.FindEntryBySymbolName("dup"), &bank.Entries(0));
  EXPECT_EQ(bank.FindEntryBySymbolName("DUP"), nullptr);
  EXPECT_EQ(bank.FindEntryBySymbolName("du"), nullptr);
  EXPECT_EQ(bank.FindEntryByID(4), &bank.Entries(0));
  EXPECT_EQ(bank.FindEntryByID(6), &bank.Entries(2));
  EXPECT_EQ(bank.FindEntryByID(5), nullptr);
  EXPECT_THROW(bank.Entries(3), std::out_of_range);
  EXPECT_THROW(bank.Entries(-1), std::out_of_range);
}

TEST(AssetBank, SymbolLookupComparesTheStoredEightBitName) {
  BIGArchive archive(1);
  BIGBank& bank = NewBank(archive);
  bank.AddEntry(std::make_unique<AssetEntry>("caf\u00e9", 1, 0, bank));
  // This entry is really named "?", so a lookup that converted its argument first and compared
  // bytes afterwards would wrongly find it for a character the code page lacks.
  bank.AddEntry(std::make_unique<AssetEntry>("?", 2, 0, bank));
  EXPECT_EQ(bank.FindEntryBySymbolName("caf\u00e9"), &bank.Entries(0));
  EXPECT_EQ(bank.FindEntryBySymbolName("\u4e2d"), nullptr);  // not "?", which it would store as
}

TEST(AssetBank, AddEntryMarksTheBankAndKeepsTheHeaderCount) {
  Testing::TempDir dir;
  Testing::WriteBytes(dir / "in.big", Testing::BuildBIG(Testing::SampleArchive()));
  BIGArchive archive((dir / "in.big").string());
  BIGBank& bank = archive[1];
  EXPECT_FALSE(bank.HasBeenModified());
  EXPECT_EQ(bank.AddEntry(std::make_unique<AssetEntry>("new", bank.GetNewID(), 0, bank)), 0);
  EXPECT_TRUE(bank.HasBeenModified());
  // The count in the bank's header has to agree with the one entry the bank now holds.
  EXPECT_EQ(bank.CurrentHeader().EntryCount, 1u);
  EXPECT_TRUE(archive.HasBeenModified());
}

TEST(AssetBank, AnEntryNeverAddedIsNeitherWrittenNorCounted) {
  Testing::TempDir dir;
  BIGArchive archive(1);
  BIGBank& bank = NewBank(archive);
  // Constructing an entry for a bank only ties it to that bank; it joins the list through
  // AddEntry.
  AssetEntry stray("stray", 1, 0, bank);
  stray.SetData(Testing::Bytes("stray"));
  EXPECT_FALSE(archive.HasBeenModified());
  archive.Recompile((dir / "out.big").string());
  BIGArchive out((dir / "out.big").string());
  EXPECT_EQ(out[0].EntryCount(), 0);
}

TEST(AssetBank, BankEditsCopyOnWriteWithoutMarkingTheArchive) {
  Testing::TempDir dir;
  Testing::WriteBytes(dir / "in.big", Testing::BuildBIG(Testing::SampleArchive()));
  BIGArchive archive((dir / "in.big").string());
  BIGBank& bank = archive[0];
  bank.SetID(77);
  bank.SetBlockSize(16);
  EXPECT_FALSE(archive.HasBeenModified());
  EXPECT_EQ(bank.EntryStartOffset(), 24u);
  archive.Recompile((dir / "out.big").string());
  EXPECT_EQ(bank.EntryStartOffset(), 24u);  // a recompile leaves the bank's own header alone
  BIGArchive out((dir / "out.big").string());
  EXPECT_EQ(out[0].ID(), 77u);
  EXPECT_EQ(out[0].BlockSize(), 16u);
  // In blocks of 16 the first entry's data and its zero fill take 16 to 32, which puts the second
  // entry at 32.
  EXPECT_EQ(out[0].Entries(0).StartOffset(), 16u);
  EXPECT_EQ(out[0].Entries(1).StartOffset(), 32u);
}

}  // namespace
}  // namespace Myrel::Archives

namespace Myrel::Archives {
namespace {

// A loaded bank builds its entry objects on first use; lookups before that read the stored
// records and must agree with what the entries report once built and edited.
struct LoadedDuplicates {
  // Declared before the archive so that it is destroyed after it: the file stays in place for as
  // long as the archive may read from it.
  Testing::TempDir dir;
  std::unique_ptr<BIGArchive> archive;
  LoadedDuplicates() {
    Testing::ArchiveDesc desc;
    Testing::BankDesc bank{"b", 1, 1, 0, {}, std::nullopt};
    for (auto [name, id] : std::vector<std::pair<const char*, uint32_t>>{{"dup", 4}, {"other", 4}, {"dup", 6}}) {
      // Each entry's data is its own name, so a test can tell whose bytes it got, and the data
      // lengths 3, 5 and 3 are not all alike.
      bank.entries.push_back({0, id, id, name, 0, 0, {"s.tga"}, {5}, Testing::Bytes(name), {}});
    }
    desc.banks.push_back(bank);
    Testing::WriteBytes(dir / "dup.big", Testing::BuildBIG(desc));
    archive = std::make_unique<BIGArchive>((dir / "dup.big").string());
  }
  BIGBank& Bank() const { return (*archive)[0]; }
};

TEST(AssetBank, LookupsOnALoadedBankTakeTheFirstMatchBeforeAndAfterEdits) {
  LoadedDuplicates loaded;
  BIGBank& bank = loaded.Bank();
  EXPECT_EQ(bank.FindEntryBySymbolName("dup"), &bank.Entries(0));
  EXPECT_EQ(bank.FindEntryBySymbolName("du"), nullptr);
  EXPECT_EQ(bank.FindEntryByID(6), &bank.Entries(2));
  EXPECT_EQ(bank.FindEntryByID(5), nullptr);
  EXPECT_EQ(bank.GetNewID(), 7u);
  EXPECT_EQ(&bank.Entries(1), &bank.Entries(1));  // built once, then the same object

  bank.Entries(0).SetID(9);
  bank.Entries(0).SetDevSymbolName("renamed");
  // Entry 0's stored record still says ID 4 and "dup", but its edited header counts: the first
  // match for ID 4 moves to entry 1 and for "dup" to entry 2.
  EXPECT_EQ(bank.FindEntryByID(4), &bank.Entries(1));
  EXPECT_EQ(bank.FindEntryByID(9), &bank.Entries(0));
  EXPECT_EQ(bank.FindEntryBySymbolName("dup"), &bank.Entries(2));
  EXPECT_EQ(bank.FindEntryBySymbolName("renamed"), &bank.Entries(0));
  // The edited ID 9 now exceeds the largest stored one, 6, so the answer moves from 7 to 10.
  EXPECT_EQ(bank.GetNewID(), 10u);
}

TEST(AssetBank, AnEntryBuiltLateMatchesOneReadFromTheFile) {
  LoadedDuplicates loaded;
  BIGBank& bank = loaded.Bank();
  for (int32_t i = bank.EntryCount() - 1; i >= 0; --i) {  // last first: none is built in order
    AssetEntry& entry = bank.Entries(i);
    // This constructor parses the record from the file itself, which gives an independent reading
    // to hold the bank's entry against.
    AssetEntry read(*loaded.archive, bank, entry.SourceStartOffset());
    ASSERT_NE(entry.SourceHeader(), nullptr);
    EXPECT_EQ(*entry.SourceHeader(), *read.SourceHeader()) << i;
    EXPECT_EQ(entry.SourceLength(), read.SourceLength()) << i;
    EXPECT_EQ(&entry.Bank(), &bank);
    EXPECT_EQ(&entry.Archive(), loaded.archive.get());
  }
  // SourceLength is the length of the header record, not of the data; records lie back to back, so
  // one record's start plus its length is the next one's start.
  EXPECT_EQ(bank.Entries(1).SourceStartOffset(), bank.Entries(0).SourceStartOffset() + bank.Entries(0).SourceLength());
  EXPECT_EQ(bank.Entries(2).Data(), Testing::Bytes("dup"));
  EXPECT_FALSE(loaded.archive->HasBeenModified());
  bank.Entries(2).SetDevCRC(1);
  EXPECT_TRUE(loaded.archive->HasBeenModified());
}

TEST(AssetBank, EntriesARecompileLeftUnbuiltGetTheRecompileHeadersOfBuiltOnes) {
  LoadedDuplicates partly;
  // Builds entry 1 alone. Entries 0 and 2 have no object during the recompile, so the bank has to
  // remember their new offsets until they are built below.
  partly.Bank().Entries(1).Data();
  partly.archive->Recompile((partly.dir / "partly.big").string());
  LoadedDuplicates fully;
  for (int32_t i = 0; i < fully.Bank().EntryCount(); ++i) fully.Bank().Entries(i).DevSources();
  fully.archive->Recompile((fully.dir / "fully.big").string());
  const BIGArchive out((partly.dir / "partly.big").string());
  for (int32_t i = partly.Bank().EntryCount() - 1; i >= 0; --i) {  // built now, last first
    const AssetEntry& entry = partly.Bank().Entries(i);
    ASSERT_NE(entry.RecompileHeader(), nullptr) << i;
    EXPECT_EQ(*entry.RecompileHeader(), *fully.Bank().Entries(i).RecompileHeader()) << i;
    // Nothing was edited, so the recompile header may differ from the loaded one in StartOffset
    // alone.
    AssetEntryHeader expected = *entry.SourceHeader();
    expected.StartOffset = out[0].Entries(i).StartOffset();
    EXPECT_EQ(*entry.RecompileHeader(), expected) << i;
  }
}

TEST(AssetBank, ARecompileHeaderKeepsTheHeaderOfItsRecompileThroughLaterEdits) {
  LoadedDuplicates loaded;
  BIGBank& bank = loaded.Bank();
  bank.Entries(0).DevSources();  // built before the recompile; the others after it
  loaded.archive->Recompile((loaded.dir / "one.big").string());
  for (int32_t i = 0; i < bank.EntryCount(); ++i) {
    AssetEntry& entry = bank.Entries(i);
    const uint32_t offset = BIGArchive((loaded.dir / "one.big").string())[0].Entries(i).StartOffset();
    // These edits come after the recompile, so its header still has to report the loaded DevCRC
    // and Length and the offset found in one.big.
    entry.SetDevCRC(77);
    entry.SetData(Testing::Bytes("longer data"));
    ASSERT_NE(entry.RecompileHeader(), nullptr) << i;
    EXPECT_EQ(entry.RecompileHeader()->DevCRC, 0u) << i;
    EXPECT_EQ(entry.RecompileHeader()->Length, entry.SourceHeader()->Length) << i;
    EXPECT_EQ(entry.RecompileHeader()->StartOffset, offset) << i;
  }
  loaded.archive->Recompile((loaded.dir / "two.big").string());
  const BIGArchive two((loaded.dir / "two.big").string());
  for (int32_t i = 0; i < bank.EntryCount(); ++i) {
    // The current header keeps its own StartOffset through a recompile, so the offset to expect
    // comes from the file just written.
    AssetEntryHeader expected = bank.Entries(i).CurrentHeader();
    expected.StartOffset = two[0].Entries(i).StartOffset();
    EXPECT_EQ(*bank.Entries(i).RecompileHeader(), expected) << i;
    EXPECT_EQ(two[0].Entries(i).DevCRC(), 77u) << i;
  }
}

TEST(AssetBank, RecompileOfAPartlyBuiltBankMatchesOneFullyBuilt) {
  LoadedDuplicates partly;
  partly.Bank().Entries(1).Data();
  partly.archive->Recompile((partly.dir / "partly.big").string());
  LoadedDuplicates fully;
  for (int32_t i = 0; i < fully.Bank().EntryCount(); ++i) fully.Bank().Entries(i).DevSources();
  fully.archive->Recompile((fully.dir / "fully.big").string());
  EXPECT_EQ(Testing::ReadBytes(partly.dir / "partly.big"), Testing::ReadBytes(fully.dir / "fully.big"));
  // With nothing edited, the output also has to equal the input file byte for byte.
  EXPECT_EQ(Testing::ReadBytes(partly.dir / "partly.big"), Testing::ReadBytes(partly.dir / "dup.big"));
}

}  // namespace
}  // namespace Myrel::Archives

namespace Myrel::Archives {
namespace {

TEST(AssetBank, ALargeLoadedTableIndexesEveryRecordAsAFullReadWould) {
  // Enough records that the table is read in several windows, with records across their edges.
  Testing::TempDir dir;
  Testing::ArchiveDesc desc;
  Testing::BankDesc bank{"b", 1, 1, 0, {}, std::nullopt};
  for (uint32_t i = 0; i < 4000; ++i) {
    // Lengths that cycle at 97, 13 and 31 make the record sizes uneven, so window edges fall at
    // many different places inside records. The number comes before the padding, which keeps each
    // name unique.
    const std::string name = "ENTRY_" + std::to_string(i) + std::string(i % 97, 'x');
    bank.entries.push_back(
        {i, i * 3, i % 5, name, 0, i, {std::string(i % 13, 's')}, std::vector<uint8_t>(i % 31, 7), {}, {}});
  }
  bank.entries[1234].symbol = std::string(70000, 'L');  // longer than any name the index reads
  desc.banks.push_back(bank);
  Testing::WriteBytes(dir / "large.big", Testing::BuildBIG(desc));
  BIGArchive archive((dir / "large.big").string());
  BIGBank& loaded = archive[0];
  ASSERT_EQ(loaded.EntryCount(), 4000);
  EXPECT_EQ(loaded.FindEntryBySymbolName(std::string(70000, 'L')), &loaded.Entries(1234));
  EXPECT_EQ(loaded.FindEntryBySymbolName(std::string(69999, 'L')), nullptr);
  for (uint32_t i = 0; i < 4000; i += 7) {
    const std::string& name = desc.banks[0].entries[i].symbol;
    EXPECT_EQ(loaded.FindEntryBySymbolName(name), &loaded.Entries(static_cast<int32_t>(i))) << i;
  }
  EXPECT_EQ(loaded.FindEntryByID(3 * 3999), &loaded.Entries(3999));
  EXPECT_EQ(loaded.GetNewID(), 3 * 3999 + 1);
  for (int32_t i = 0; i < 4000; ++i) {
    AssetEntry& entry = loaded.Entries(i);
    AssetEntry read(archive, loaded, entry.SourceStartOffset());
    ASSERT_EQ(*entry.SourceHeader(), *read.SourceHeader()) << i;
    ASSERT_EQ(entry.SourceLength(), read.SourceLength()) << i;
  }
}

TEST(AssetBank, AnEntryNeverBuiltFailsAtOpeningWhenItsRecordIsDamaged) {
  // The last record of a large table claims more sub-header bytes than the file holds.
  Testing::TempDir dir;
  Testing::ArchiveDesc desc;
  Testing::BankDesc bank{"b", 1, 1, 0, {}, std::nullopt};
  for (uint32_t i = 0; i < 5000; ++i) bank.entries.push_back({0, i, 0, std::string(80, 'n'), 0, 0, {}, {}, {}, {}});
  desc.banks.push_back(bank);
  auto bytes = Testing::BuildBIG(desc);
  // Follows the offsets in the file: the one at 8 leads to the bank table, whose record holds the
  // offset of the entry table.
  const uint32_t table = Testing::U32At(bytes, Testing::U32At(bytes, 8) + 4 + 2 + 8);
  // With an 80-byte name, no sources and no sub-header each record takes 120 bytes, so the last of
  // 5000 starts 4999 * 120 bytes after the first.
  const size_t last = table + 4 + 8 + size_t{4999} * (40 + 80);
  const size_t subHeaderLength = last + 28 + 80 + 8;
  // Four bytes of 0x7F claim a sub-header of 0x7F7F7F7F bytes, about 2 GiB, in a file of roughly
  // 600 KB.
  for (int i = 0; i < 4; ++i) bytes[subHeaderLength + i] = 0x7F;
  Testing::WriteBytes(dir / "bad.big", bytes);
  try {
    // Opening alone has to fail, with no entry asked for; the exception is caught by hand so that
    // its source and offset can be checked.
    BIGArchive archive((dir / "bad.big").string());
    ADD_FAILURE() << "opened";
  } catch (const FormatError& e) {
    EXPECT_EQ(e.Source(), (dir / "bad.big").string());
    // The offset reported is just after the 4-byte length, where the claimed bytes would begin.
    EXPECT_EQ(e.Offset(), subHeaderLength + 4);
  }
}

}  // namespace
}  // namespace Myrel::Archives

namespace Myrel::Archives {
namespace {

// One bank of entries whose stored data lie where a layout puts them, in a data area of
// non-zero bytes (so that fill copied from the file would show).
struct StoredLayout {
  const char* name;
  uint32_t blockSize;
  std::vector<uint32_t> lengths;
  // The data offset of entry i, given the previous entry's offset and padded length.
  std::function<uint32_t(size_t i, uint32_t previous, uint32_t paddedPrevious)> place;
};

// Builds an ordinary archive first, then overwrites its data area and patches the length and
// offset in each entry's record, so that the data lies where the layout says and not where the
// builder put it.
std::vector<uint8_t> ArchiveWithLayout(const StoredLayout& layout) {
  Testing::ArchiveDesc desc;
  Testing::BankDesc bank{"b", 1, layout.blockSize, 0, {}, std::nullopt};
  uint64_t area = 0;
  for (size_t i = 0; i < layout.lengths.size(); ++i) {
    // Rounds up to whole blocks: 37 bytes in blocks of 4 become 40, and 0 stays 0.
    const uint32_t padded = (layout.lengths[i] + layout.blockSize - 1) / layout.blockSize * layout.blockSize;
    // The 64 spare bytes per entry cover the gaps of 8 and the start shifted by 1 that the layouts
    // use.
    area += padded + 64;
    Testing::EntryDesc e{0, static_cast<uint32_t>(i + 1), 0, "E" + std::to_string(i), 0, 0, {}, {}, {}, {}};
    if (i == 5) e.subHeader.assign((1 << 20) + 3, 0x33);  // a record larger than any write buffer
    bank.entries.push_back(std::move(e));
  }
  bank.entries[0].data.resize(area);  // room for every layout
  desc.banks.push_back(bank);
  std::vector<uint8_t> bytes = Testing::BuildBIG(desc);
  const uint32_t bankTable = Testing::U32At(bytes, 8);
  const uint32_t table = Testing::U32At(bytes, bankTable + 4 + 2 + 8);
  const uint32_t dataStart = Testing::U32At(bytes, table + 4 + 8 + 16);
  // Setting the top bit keeps each byte non-zero, and the term i / 251 shifts the pattern along
  // the area, so that data copied from the wrong place is likely to differ.
  for (uint64_t i = 0; i < area; ++i) bytes[dataStart + i] = static_cast<uint8_t>(0x80 | (i * 7 + i / 251));
  uint64_t record = table + 4 + 8;  // one type
  uint32_t offset = dataStart;
  uint32_t padded = 0;
  for (size_t i = 0; i < layout.lengths.size(); ++i) {
    // The first call gets the start of the area and a padded length of 0, so a back-to-back layout
    // places entry 0 at the very start.
    offset = layout.place(i, offset, padded);
    padded = (layout.lengths[i] + layout.blockSize - 1) / layout.blockSize * layout.blockSize;
    Testing::ArchiveBytes patch{bytes};
    patch.Patch(record + 12, layout.lengths[i]);
    patch.Patch(record + 16, offset);
    bytes = std::move(patch.bytes);
    // Records vary in length (entry 5 holds over 1 MiB of sub-header), so the walk reads the name
    // length and then the sub-header length to reach the next one.
    record += 28 + Testing::U32At(bytes, record + 24);
    record += 8;  // no sources
    record += 4 + Testing::U32At(bytes, record);
  }
  return bytes;
}

TEST(AssetBank, StoredDataIsWrittenAsEachBuiltEntryWritesIt) {
  // Entries never built are copied in runs where their stored data lie back to back; whatever
  // the layout, the file must be the one a recompile of the same entries, each built, writes.
  const auto backToBack = [](size_t, uint32_t previous, uint32_t padded) { return previous + padded; };
  std::vector<uint32_t> small;
  // Gives the lengths 0, 37, 74, 10 and so on, all below 101: an empty first entry, then sizes in
  // no order.
  for (uint32_t i = 0; i < 40; ++i) small.push_back(i * 37 % 101);
  // Back to back, the lengths 0, 37 and 74 in blocks of 4 put the data at 0, 0 and 40 from the
  // start. Other layouts break that up with a shifted start, a gap before every third entry, or
  // one offset shared by all; the last two try entries without data and data larger than the
  // buffer.
  const std::vector<StoredLayout> layouts = {
      {"back to back", 4, small, backToBack},
      {"back to back, blocks of 3", 3, small, backToBack},
      {"back to back from an odd offset", 4, small,
       [](size_t i, uint32_t previous, uint32_t padded) { return i == 0 ? previous + 1 : previous + padded; }},
      {"with gaps", 4, small,
       [](size_t i, uint32_t previous, uint32_t padded) { return previous + padded + (i % 3 == 0 ? 8 : 0); }},
      {"all at one place", 4, small, [](size_t, uint32_t previous, uint32_t) { return previous; }},
      {"empty entries", 16, std::vector<uint32_t>(20, 0), backToBack},
      {"larger than the write buffer", 2048, {700000, 700000, 5, 300000, 800000, 1 << 20, 9, 9}, backToBack},
  };
  for (const StoredLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    Testing::TempDir dir;
    Testing::WriteBytes(dir / "in.big", ArchiveWithLayout(layout));
    // 0 builds nothing before the recompile; 3 builds entries 0, 3, 6 and so on, which leaves runs
    // of at most two unbuilt entries between them.
    for (const int builtEvery : {0, 3}) {
      BIGArchive stored((dir / "in.big").string());
      if (builtEvery != 0) {
        for (int32_t i = 0; i < stored[0].EntryCount(); i += builtEvery) stored[0].Entries(i).Data();
      }
      stored.Recompile((dir / "stored.big").string());
      BIGArchive built((dir / "in.big").string());
      for (int32_t i = 0; i < built[0].EntryCount(); ++i) built[0].Entries(i).Data();
      built.Recompile((dir / "built.big").string());
      ASSERT_EQ(Testing::ReadBytes(dir / "stored.big"), Testing::ReadBytes(dir / "built.big")) << builtEvery;
      // Entries built after the recompile have the offsets it gave them.
      for (int32_t i = 0; i < stored[0].EntryCount(); ++i) {
        EXPECT_EQ(*stored[0].Entries(i).RecompileHeader(), *built[0].Entries(i).RecompileHeader()) << i;
      }
    }
  }
}

}  // namespace
}  // namespace Myrel::Archives
