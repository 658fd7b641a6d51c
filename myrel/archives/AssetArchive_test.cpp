// Recompile's safety guarantees and damaged input, for both formats.
#include "myrel/archives/AssetArchive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "myrel/archives/BBBArchive.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "testing/ArchiveBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::Archives {
namespace {

namespace fs = std::filesystem;
using Testing::Bytes;
using Testing::ReadBytes;
using Testing::TempDir;
using Testing::WriteBytes;

// Counts the direct children of `dir`, whatever their kind: subdirectories and links count as one
// each, and nothing inside a subdirectory is counted.
size_t FilesIn(const fs::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& item : fs::directory_iterator(dir)) ++n;
  return n;
}

// Runs a recompile that must fail, and checks that it neither created a file nor touched the
// existing one at `target`.
template <typename Exception>
void ExpectRecompileFailsCleanly(AssetArchive& archive, const TempDir& dir, const std::string& messagePart) {
  // The target exists before the recompile, so the check covers both promises at once: its old
  // content must survive, and no temporary file may stay beside it.
  const auto target = dir / "existing.out";
  WriteBytes(target, Bytes("keep me"));
  // Taken after the target is written, so that the count includes it and any difference at the end
  // comes from the recompile alone.
  const size_t before = FilesIn(dir.Path());
  try {
    archive.Recompile(target.string());
    ADD_FAILURE() << "Recompile succeeded";
  } catch (const Exception& e) {
    // Only `Exception` is caught here; an exception of an unrelated type leaves the function and
    // fails the test. The message part then tells the expected failure from others of the same
    // type.
    EXPECT_NE(std::string(e.what()).find(messagePart), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadBytes(target), Bytes("keep me"));
  EXPECT_EQ(FilesIn(dir.Path()), before);
}

TEST(Recompile, WithoutBanksFailsOutOfRangeAndWritesNothing) {
  TempDir dir;
  BIGArchive big(1);
  ExpectRecompileFailsCleanly<std::out_of_range>(big, dir, "without banks");
  BBBArchive bbb(1);
  ExpectRecompileFailsCleanly<std::out_of_range>(bbb, dir, "without banks");
}

TEST(Recompile, BlockSizeZeroFailsBeforeWriting) {
  TempDir dir;
  BIGArchive first(1);
  // The arguments are name, ID, block size and archive, so this bank has block size 0. It holds no
  // entries, yet the recompile must fail, because bank 0 sets the block size of the archive.
  first.AddBank(std::make_unique<BIGBank>("zero", 0, 0, first));
  ExpectRecompileFailsCleanly<Error>(first, dir, "bank 0 has block size 0");

  BBBArchive later(1);
  // Bank 0 gets a usable block size here, so that only the second bank's block size of 0 is under
  // test.
  later.AddBank(std::make_unique<BBBBank>(1, later));
  later.AddBank(std::make_unique<BBBBank>(0, later));
  later.Recompile((dir / "empty-zero-bank.bbb").string());  // a bank of block size 0 without entries is fine
  // One entry is enough to change the outcome: CheckEntriesCanBeWritten returns early for a bank
  // without entries and looks at the block size only after that.
  later[1].AddEntry(std::make_unique<AssetEntry>("e", 1, 1, later[1]));
  ExpectRecompileFailsCleanly<Error>(later, dir, "block size 0");
}

TEST(Recompile, LengthBeyondTheDataHeldFailsBeforeWriting) {
  TempDir dir;
  BIGArchive archive(1);
  archive.AddBank(std::make_unique<BIGBank>("b", 0, 1, archive));
  auto entry = std::make_unique<AssetEntry>("e", 1, 1, archive[0]);
  entry->SetData(Bytes("abc"));
  // SetLength does not have to agree with the data held: the entry now claims 1000 bytes while
  // SetData gave it 3. The mismatch must surface when the data is read or written.
  entry->SetLength(1000);
  // Moving the unique_ptr into the bank passes on ownership but leaves the entry at its address,
  // so this reference stays valid as long as the bank keeps the entry.
  AssetEntry& held = *entry;
  archive[0].AddEntry(std::move(entry));
  EXPECT_THROW(held.Data(), Error);
  EXPECT_THROW(held.GetData(), Error);
  ExpectRecompileFailsCleanly<Error>(archive, dir, "more than the 3 bytes");

  held.SetLength(2);  // shorter is fine: the first Length bytes are the data
  EXPECT_EQ(held.Data(), Bytes("ab"));
}

TEST(Recompile, TooManyTypesInALoadedBankFailsBeforeWriting) {
  TempDir dir;
  Testing::ArchiveDesc desc;
  Testing::BankDesc bank{"b", 0, 1, 0, {}, std::vector<std::pair<uint32_t, uint32_t>>{}};
  // Types 0 to 1024 make 1025 distinct types, one more than the type table holds. The bank has to
  // come from a file, because loading turns on the writing of the type table, and without it the
  // number of types is not checked.
  for (uint32_t type = 0; type < 1025; ++type) bank.entries.push_back({0, type, type, "", 0, 0, {}, {}, {}, {}});
  desc.banks.push_back(bank);
  WriteBytes(dir / "types.big", Testing::BuildBIG(desc));
  {
    // The inner scope closes this archive before its source file is written again below.
    BIGArchive archive((dir / "types.big").string());
    ExpectRecompileFailsCleanly<Error>(archive, dir, "1025 distinct entry types");
  }
  // Dropping the last entry leaves 1024 types, exactly the capacity, which must still be accepted.
  desc.banks[0].entries.pop_back();
  WriteBytes(dir / "types.big", Testing::BuildBIG(desc));
  BIGArchive archive((dir / "types.big").string());
  archive.Recompile((dir / "ok.big").string());
  // The entry table starts with its number of types, so the word at EntryStartOffset is 1024.
  EXPECT_EQ(Testing::U32At(ReadBytes(dir / "ok.big"), archive[0].RecompileHeader()->EntryStartOffset), 1024u);
}

TEST(Recompile, RefusesItsOwnSourceFileWhateverThePathSpelling) {
  TempDir dir;
  const auto source = dir / "src.big";
  const auto original = Testing::BuildBIG(Testing::SampleArchive());
  WriteBytes(source, original);
  fs::create_directory(dir / "sub");
  fs::create_symlink(source, dir / "link.big");
  // A hard link is a second name for the same file and has no target to resolve, so comparing path
  // strings, even resolved ones, would not recognise it.
  fs::create_hard_link(source, dir / "hard.big");
  BIGArchive archive(source.string());
  for (const fs::path& spelling :
       {source, dir / "sub" / ".." / "src.big", dir / "." / "src.big", dir / "link.big", dir / "hard.big"}) {
    EXPECT_THROW(archive.Recompile(spelling.string()), Error) << spelling;
    EXPECT_EQ(ReadBytes(source), original);
  }
  // The four items are the source, the directory `sub` and the two links; a fifth would be
  // something a refused recompile left behind.
  EXPECT_EQ(FilesIn(dir.Path()), 4u);

  WriteBytes(dir / "src.bbb", Testing::BuildBBB(Testing::SampleArchive()));
  BBBArchive bbb((dir / "src.bbb").string());
  EXPECT_THROW(bbb.Recompile((dir / "sub" / ".." / "src.bbb").string()), Error);
}

TEST(Recompile, DataThatRunsPastTheEndOfTheFileFailsWhenReadAndBeforeWriting) {
  TempDir dir;
  auto desc = Testing::SampleArchive();
  // The record now claims 1 GiB of data in a file that is far smaller. Opening still succeeds,
  // because entry data is read on first use.
  desc.banks[0].entries[1].length = 1u << 30;
  WriteBytes(dir / "long.big", Testing::BuildBIG(desc));
  BIGArchive archive((dir / "long.big").string());
  AssetEntry& tex = archive[0].Entries(1);
  try {
    tex.GetData();
    ADD_FAILURE();
  } catch (const FormatError& e) {
    EXPECT_EQ(e.Source(), (dir / "long.big").string());
    // The error points at the place where the entry's data starts, not at the end of the file
    // where the read would stop.
    EXPECT_EQ(e.Offset(), tex.StartOffset());
  }
  // One bad length must not spoil its neighbours: entry 0 can still be read from the same archive.
  EXPECT_EQ(archive[0].Entries(0).Data(), Bytes("hero!"));
  ExpectRecompileFailsCleanly<FormatError>(archive, dir, "runs past the end of the file");
}

TEST(Recompile, DataPastTheEndOfAnEntryNotBuiltYetFailsAsForABuiltOne) {
  TempDir dir;
  auto desc = Testing::SampleArchive();
  desc.banks[0].entries[2].length = 1u << 30;
  WriteBytes(dir / "long.big", Testing::BuildBIG(desc));
  std::string built;
  try {
    BIGArchive archive((dir / "long.big").string());
    // Entries(i) builds the entry, so in this archive every entry is built before the recompile
    // checks them. The second archive below skips this loop and leaves its entries unbuilt.
    for (int32_t i = 0; i < archive[0].EntryCount(); ++i) archive[0].Entries(i).DevSources();
    archive.Recompile((dir / "out.big").string());
    ADD_FAILURE();
  } catch (const FormatError& e) {
    built = e.what();
  }
  BIGArchive archive((dir / "long.big").string());
  // For an unbuilt entry, CheckEntriesCanBeWritten first asks whether the file contains its data.
  // When it does not, the entry is built and runs the same check as above, so the message must
  // contain the one saved in `built`.
  ExpectRecompileFailsCleanly<FormatError>(archive, dir, built);
  EXPECT_NE(built.find("MESH_VILLAIN"), std::string::npos) << built;
}

// Every way a file can be cut short or lie about its counts must raise FormatError naming the
// file, at opening or when the data is read, and never crash or allocate from a wild count.
struct Damage {
  // Shown through SCOPED_TRACE, so that a failure inside the shared loop tells which damage caused
  // it.
  const char* name;
  // Selects both the builder of the sample bytes and the archive class that opens them.
  bool bbb;
  // Edits the complete sample bytes in place and may also shorten them.
  std::function<void(std::vector<uint8_t>&)> apply;
};

// Overwrites four bytes in little-endian order: 0x7FFFFFF0 becomes F0 FF FF 7F. The vector is not
// enlarged, so `at` + 4 must not exceed its size.
void Patch(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Offsets inside SampleArchive's BIG layout (see testing/ArchiveBuilder.h): data is 8 bytes at
// 16, the first entry table at 24 (count, 2 pairs), the first record at 44.
constexpr size_t kFirstRecord = 44;

TEST(DamagedInput, RaisesFormatErrorNamingTheFile) {
  // The BIG cases look up the bank table through the offset stored at byte 8, and the 4 added to
  // it skips the bank count. The positions after that depend on the layout of SampleArchive and
  // must be adjusted when the sample changes.
  const std::vector<Damage> cases = {
      {"bank table offset past the end", false, [](auto& b) { Patch(b, 8, 0x7FFFFFF0); }},
      {"huge bank count", false, [](auto& b) { Patch(b, Testing::U32At(b, 8), 0xFFFFFFFF); }},
      {"bank name without zero byte", false,
       [](auto& b) {
         const size_t table = Testing::U32At(b, 8);
         // Only 5 bytes remain after the 4-byte bank count, so the file ends before the name's
         // zero byte is reached.
         b.resize(table + 4 + 5);
       }},
      {"huge entry count", false, [](auto& b) { Patch(b, Testing::U32At(b, 8) + 4 + 13 + 4, 0x10000000); }},
      {"entry table offset past the end", false,
       [](auto& b) { Patch(b, Testing::U32At(b, 8) + 4 + 13 + 8, 0xFFFFFF00); }},
      {"huge type count", false, [](auto& b) { Patch(b, 24, 0x40000000); }},
      {"huge symbol name length", false, [](auto& b) { Patch(b, kFirstRecord + 24, 0xFFFFFFF0); }},
      {"huge source count", false, [](auto& b) { Patch(b, kFirstRecord + 28 + 9 + 4, 0x3FFFFFFF); }},
      {"huge sub-header length", false, [](auto& b) { Patch(b, kFirstRecord + 28 + 9 + 8 + 12 + 12, 0x7FFFFFFF); }},
      {"huge BBB bank count", true, [](auto& b) { Patch(b, 12, 0x0FFFFFFF); }},
      {"BBB entry count beyond the file", true, [](auto& b) { Patch(b, 16 + 8, 5000); }},
      {"BBB header only", true, [](auto& b) { b.resize(14); }},
  };
  TempDir dir;
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    // The bytes are built afresh for each case, so one damage never adds to another.
    auto bytes = damage.bbb ? Testing::BuildBBB(Testing::SampleArchive()) : Testing::BuildBIG(Testing::SampleArchive());
    damage.apply(bytes);
    const auto path = dir / "damaged";
    WriteBytes(path, bytes);
    try {
      if (damage.bbb) {
        // The archive is only constructed, never read from, so these damages must all be noticed
        // while opening.
        BBBArchive archive(path.string());
      } else {
        BIGArchive archive(path.string());
      }
      ADD_FAILURE() << "opened";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.Source(), path.string());
      // A damaged 32-bit offset can point far past the end, so the reported position may exceed
      // the file size, but by no more than 4 GiB. A larger value would hint at arithmetic that
      // wrapped.
      EXPECT_LE(e.Offset(), bytes.size() + 0x100000000ull);
    }
  }
}

template <typename Archive>
void ExpectEveryTruncationFails(const std::vector<uint8_t>& whole, const fs::path& path) {
  // Runs from the empty file up to one byte less than the whole. The full size is left out because
  // that file is valid and would open without an error.
  for (size_t size = 0; size < whole.size(); ++size) {
    WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
    try {
      Archive archive(path.string());
      // A BBB file keeps its entry tables last, so what opens must fail when its data is read.
      for (int32_t b = 0; b < archive.Count(); ++b) {
        // Asking for the data forces the reads that opening puts off; without this, a cut that
        // only affects entry data would go unnoticed.
        for (int32_t e = 0; e < archive[b].EntryCount(); ++e) archive[b].Entries(e).GetData();
      }
      ADD_FAILURE() << "a file cut to " << size << " of " << whole.size() << " bytes was read whole";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.Source(), path.string());
    }
  }
}

TEST(DamagedInput, EveryTruncationOfAnArchiveRaisesFormatError) {
  TempDir dir;
  ExpectEveryTruncationFails<BIGArchive>(Testing::BuildBIG(Testing::SampleArchive()), dir / "cut.big");
  auto desc = Testing::SampleArchive();
  // If bytes followed that no read needs, cutting them would raise no error and the helper would
  // report a failure.
  desc.banks.pop_back();  // the last entry record then ends the file
  ExpectEveryTruncationFails<BBBArchive>(Testing::BuildBBB(desc), dir / "cut.bbb");
}

TEST(DamagedInput, BanksSharingOneEntryTableCannotMultiplyTheEntries) {
  // Thousands of bank records all pointing at the same entry table would make a small file load
  // millions of entries; the records of all banks together must fit the file.
  TempDir dir;
  auto desc = Testing::SampleArchive();
  desc.banks.resize(1);
  auto bytes = Testing::BuildBBB(desc);
  const size_t banks = 2000;
  std::vector<uint8_t> table;
  Testing::ArchiveBytes out;
  out.Str("BBBB");
  out.U32(117);
  out.U32(0);
  out.U32(banks);
  // The header takes 16 bytes and each bank record 16 more, so the shared table starts at 16 + 16
  // * 2000 = 32016.
  const uint32_t entryTable = 16 + 16 * banks;
  for (size_t i = 0; i < banks; ++i) {
    out.U32(1);
    out.U32(0);
    // Every bank claims 100 entries, which makes 200,000 records or 8,000,000 bytes in a file of
    // 36,020 bytes. Nine banks use up 36,000 bytes of the budget, and the 20 left cannot cover the
    // tenth.
    out.U32(100);
    out.U32(entryTable);
  }
  // An entry table begins with its number of types; 0 means that the records follow directly.
  out.U32(0);
  for (int i = 0; i < 100; ++i) {
    for (int k = 0; k < 10; ++k) out.U32(0);  // 100 empty records of 40 bytes
  }
  WriteBytes(dir / "shared.bbb", out.bytes);
  EXPECT_THROW(BBBArchive{(dir / "shared.bbb").string()}, FormatError);
}

}  // namespace
}  // namespace Myrel::Archives

namespace Myrel::Archives {
namespace {

TEST(Recompile, OutputBeyondFourGiBFailsBeforeWriting) {
  // A damaged block size would otherwise have gigabytes of fill written before the offsets
  // overflowed.
  TempDir dir;
  auto desc = Testing::SampleArchive();
  // Each entry with data is padded to a full block of 2 GiB. Two of them already take
  // 4,294,967,296 bytes, one more than CheckOutputSize accepts.
  desc.banks[0].blockSize = 0x80000000;
  WriteBytes(dir / "huge.big", Testing::BuildBIG(desc));
  BIGArchive big((dir / "huge.big").string());
  ExpectRecompileFailsCleanly<Error>(big, dir, "more than the 4 GiB");
  WriteBytes(dir / "huge.bbb", Testing::BuildBBB(desc));
  BBBArchive bbb((dir / "huge.bbb").string());
  ExpectRecompileFailsCleanly<Error>(bbb, dir, "more than the 4 GiB");
}

}  // namespace
}  // namespace Myrel::Archives

namespace Myrel::Archives {
namespace {

// Builds in memory the archive `desc` describes, carrying every field its file would record.
void AddEntriesOf(AssetBank& bank, const Testing::BankDesc& desc) {
  for (const Testing::EntryDesc& e : desc.entries) {
    // The description holds the symbol in its stored 8-bit form, while the constructor is given
    // UTF-8, hence the conversion.
    auto entry = std::make_unique<AssetEntry>(CodePage::ToUtf8(e.symbol), e.id, e.type, bank);
    entry->SetMagicNumber(e.magic);
    entry->SetDevFileType(e.devFileType);
    entry->SetDevCRC(e.devCRC);
    entry->SetDevSources(e.sources);
    entry->SetSubHeader(e.subHeader);
    entry->SetData(e.data);
    bank.AddEntry(std::move(entry));
  }
  // Banks made in memory write an empty type table by default, whereas loaded ones write a full
  // one. Without this call the packed file would differ from the repacked one.
  bank.SetWritesTypeTable(true);
}

std::unique_ptr<AssetArchive> InMemory(const Testing::ArchiveDesc& desc, bool bbb) {
  if (bbb) {
    auto archive = std::make_unique<BBBArchive>(desc.contentType);
    // `magic` and `version` are optional in the description and are dereferenced without a check,
    // so the caller must have set both.
    archive->SetMagic(*desc.magic);
    archive->SetVersion(*desc.version);
    for (const Testing::BankDesc& b : desc.banks) {
      auto bank = std::make_unique<BBBBank>(b.blockSize, *archive);
      bank->SetReserved(b.reserved);
      AddEntriesOf(*bank, b);
      // The entries refer to their bank by address. Handing over the unique_ptr does not move the
      // bank itself, so those references stay valid.
      archive->AddBank(std::move(bank));
    }
    return archive;
  }
  auto archive = std::make_unique<BIGArchive>(desc.contentType);
  archive->SetMagic(*desc.magic);
  archive->SetVersion(*desc.version);
  for (const Testing::BankDesc& b : desc.banks) {
    // A BIG bank has a name and an ID where a BBB bank has a reserved word, so `reserved` is not
    // carried over in this branch.
    auto bank = std::make_unique<BIGBank>(CodePage::ToUtf8(b.name), b.id, b.blockSize, *archive);
    AddEntriesOf(*bank, b);
    archive->AddBank(std::move(bank));
  }
  return archive;
}

std::unique_ptr<AssetArchive> Open(const fs::path& path, bool bbb) {
  if (bbb) return std::make_unique<BBBArchive>(path.string());
  return std::make_unique<BIGArchive>(path.string());
}

TEST(RecompileFromMemory, WritesWhatARecompileOfTheSameArchiveLoadedFromItsFileWrites) {
  // An archive built in memory with its file's magic, version, BBB reserved words and entry
  // magic numbers, and banks that write their type tables, recompiles in one pass to the file
  // that opening the fixture and recompiling it gives; with block size 1 (no fill) both are the
  // fixture itself.
  struct Case {
    const char* name;
    bool bbb;
    uint32_t blockSize;
  };
  // With 4-byte blocks, the 5 bytes of "hero!" are followed by 3 zeros to reach 8; with block size
  // 1 no length needs any fill.
  const Case cases[] = {{"BIG, no fill", false, 1},
                        {"BIG, 4-byte blocks", false, 4},
                        {"BBB, no fill", true, 1},
                        {"BBB, 4-byte blocks", true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Testing::ArchiveDesc desc = Testing::SampleArchive();
    desc.magic = 0x31474D44;  // "DMG1"
    desc.version = 42;
    // Distinct values in these fields make a field that gets lost on the way show up as a
    // difference in the bytes.
    desc.banks[0].entries[2].magic = 0x77;
    desc.banks[1].reserved = 0xFEED;
    for (Testing::BankDesc& bank : desc.banks) bank.blockSize = c.blockSize;
    const std::vector<uint8_t> fixture = c.bbb ? Testing::BuildBBB(desc) : Testing::BuildBIG(desc);
    WriteBytes(dir / "fixture", fixture);
    Open(dir / "fixture", c.bbb)->Recompile((dir / "repacked").string());

    InMemory(desc, c.bbb)->Recompile((dir / "packed").string());
    EXPECT_EQ(ReadBytes(dir / "packed"), ReadBytes(dir / "repacked"));
    // With larger blocks the recompile adds fill, so only the two recompiled files are compared;
    // the fixture is a fair match only without fill.
    if (c.blockSize == 1) {
      EXPECT_EQ(ReadBytes(dir / "packed"), fixture);
    }
  }
}

TEST(RecompileFromMemory, BanksWriteAnEmptyTypeTableUnlessAsked) {
  TempDir dir;
  BIGArchive archive(1);
  auto bank = std::make_unique<BIGBank>("b", 1, 1, archive);
  auto entry = std::make_unique<AssetEntry>("e", 1, 9, *bank);
  bank->AddEntry(std::move(entry));
  EXPECT_FALSE(bank->WritesTypeTable());
  // AddBank returns the new index, which fetches the bank back from the archive that now owns it.
  // The reference stays good for both recompiles below.
  BIGBank& added = archive[archive.AddBank(std::move(bank))];
  archive.Recompile((dir / "plain.big").string());
  EXPECT_EQ(Testing::U32At(ReadBytes(dir / "plain.big"), added.RecompileHeader()->EntryStartOffset), 0u);
  added.SetWritesTypeTable(true);
  archive.Recompile((dir / "typed.big").string());
  const auto typed = ReadBytes(dir / "typed.big");
  // Read again after the second recompile, because the header describes the file written last.
  const uint32_t table = added.RecompileHeader()->EntryStartOffset;
  EXPECT_EQ(Testing::U32At(typed, table), 1u);
  EXPECT_EQ(Testing::U32At(typed, table + 4), 9u);
  EXPECT_EQ(Testing::U32At(typed, table + 8), 1u);
  // 4 bytes for the number of types, 8 for the one pair of type and count, and 41 for the record,
  // whose one-letter name adds 1 byte to the 40 of an empty record.
  EXPECT_EQ(added.RecompileHeader()->Length, 4u + 8 + 41);

  WriteBytes(dir / "loaded.big", Testing::BuildBIG(Testing::SampleArchive()));
  EXPECT_TRUE(BIGArchive((dir / "loaded.big").string())[1].WritesTypeTable());
}

TEST(RecompileFromMemory, HeaderFieldsAreEditedCopyOnWrite) {
  // Setting the magic and version of a loaded archive, a BBB bank's reserved word or an entry's
  // magic number edits a copy of the header read; the source header stays as read.
  TempDir dir;
  WriteBytes(dir / "in.bbb", Testing::BuildBBB(Testing::SampleArchive()));
  BBBArchive archive((dir / "in.bbb").string());
  archive.SetMagic(0x41414141);
  archive.SetVersion(7);
  archive[0].SetReserved(3);
  EXPECT_FALSE(archive.HasBeenModified());  // as for other fields of banks and archives
  // Unlike the changes above, editing an entry counts as a modification, and HasBeenModified finds
  // it through the bank.
  archive[0].Entries(1).SetMagicNumber(0x99);
  EXPECT_TRUE(archive.HasBeenModified());
  EXPECT_EQ(archive.SourceHeader().Magic, BBBHeader::kMagic);
  EXPECT_EQ(archive.SourceHeader().Version, 117u);
  EXPECT_EQ(archive[0].SourceHeader()->Reserved, 0x5151u);
  // The value read from the file is still 0 although the entry now reports 0x99, so the edit went
  // to a copy.
  EXPECT_EQ(archive[0].Entries(1).SourceHeader()->MagicNumber, 0u);
  EXPECT_EQ(archive[0].Entries(0).MagicNumber(), 0xABu);
  archive.Recompile((dir / "out.bbb").string());

  BBBArchive out((dir / "out.bbb").string());
  EXPECT_EQ(out.Magic(), 0x41414141u);
  EXPECT_EQ(out.Version(), 7u);
  // The content type was never set here: 7 is the sample's own value carried through, and only by
  // coincidence equals the version set above.
  EXPECT_EQ(out.ContentType(), 7);
  EXPECT_EQ(out[0].Reserved(), 3u);
  EXPECT_EQ(out[0].Entries(1).MagicNumber(), 0x99u);
  // The untouched entry keeps its stored number, so writing the edited header of entry 1 did not
  // affect entry 0.
  EXPECT_EQ(out[0].Entries(0).MagicNumber(), 0xABu);
}

}  // namespace
}  // namespace Myrel::Archives
