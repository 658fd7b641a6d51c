/*
 * Checks that entry records are split and decoded alike whichever route reads them: loading a
 * whole archive, WholeRecordFinder over a stretch of memory, ReadEntryRecords over a file, and
 * AssetEntryHeader::Read from either. Records turns described entries into bytes, and
 * StartsByLayout walks those bytes by their length fields alone to give the expected starts.
 * FinderTables feeds both the finder's test and the reader's, so both meet the same good, failing
 * and misleading guesses. The last tests cover damaged records and the position left behind a
 * record.
 */
#include "myrel/archives/internal/EntryRecordReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "myrel/archives/AssetEntryHeader.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/internal/ArchiveFile.h"
#include "myrel/common/ByteReader.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "testing/ArchiveBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::Archives {
namespace {

using Testing::ArchiveBytes;
using Testing::ReadBytes;
using Testing::TempDir;
using Testing::WriteBytes;

// The records of one bank, back to back.
std::vector<uint8_t> Records(const std::vector<Testing::EntryDesc>& entries) {
  // The type table is given as present but empty, so only its four-byte count precedes the first
  // record and is dropped below.
  Testing::BankDesc bank{"", 0, 1, 0, entries, std::vector<std::pair<uint32_t, uint32_t>>{}};
  ArchiveBytes out;
  Testing::Detail::WriteEntryTable(out, bank, std::vector<uint32_t>(entries.size(), 0));
  return std::vector<uint8_t>(out.bytes.begin() + 4, out.bytes.end());  // without the type count
}

// Loads a bank of uneven records, compares two of every three entries with their descriptions,
// then recompiles and expects the input back byte for byte.
TEST(EntryRecordReader, ReadsRecordsOfEverySizeAcrossTheEndsOfWhatWasRead) {
  // The table is read in windows that start at 4 KiB and grow to 256 KiB: records straddle their
  // ends, and some are larger than any window.
  Testing::ArchiveDesc desc;
  Testing::BankDesc bank{"b", 1, 1, 0, {}, std::nullopt};
  for (uint32_t i = 0; i < 3000; ++i) {
    // The differing moduli keep neighbouring records unequal in length. Entry 75, for example, is
    // named E75 plus 14 n's, has sources of 0, 7 and 14 bytes and a sub-header of one byte.
    Testing::EntryDesc e{i % 5, i, i % 3, "E" + std::to_string(i) + std::string(i % 61, 'n'), i, ~i, {}, {}, {}, {}};
    for (uint32_t s = 0; s < i % 4; ++s) e.sources.push_back(std::string(s * 7, 's'));
    e.subHeader.assign(i % 37, static_cast<uint8_t>(i));
    e.data = {static_cast<uint8_t>(i)};
    bank.entries.push_back(std::move(e));
  }
  // This 300 KiB sub-header outgrows even the largest window. The 20000 sources below take 4 + 3
  // bytes each, so that list alone spans 140000 bytes.
  bank.entries[700].subHeader.assign(300 << 10, 0x5A);
  bank.entries[701].symbol = std::string(100 << 10, 'L');
  bank.entries[1500].sources.assign(20000, "src");
  desc.banks.push_back(bank);
  const std::vector<uint8_t> fixture = Testing::BuildBIG(desc);
  TempDir dir;
  WriteBytes(dir / "in.big", fixture);

  BIGArchive archive((dir / "in.big").string());
  BIGBank& loaded = archive[0];
  ASSERT_EQ(loaded.EntryCount(), 3000);
  // Visits 0, 1, 3, 4, 6 and so on. Indices with remainder 2 modulo 3, such as 701 with its long
  // name, are left for the recompile below.
  for (int32_t i = 0; i < 3000; i += 1 + i % 3) {
    const Testing::EntryDesc& e = bank.entries[static_cast<size_t>(i)];
    // The digits behind the E make each symbol unique, so the lookup must return this very object.
    ASSERT_EQ(loaded.FindEntryBySymbolName(CodePage::ToUtf8(e.symbol)), &loaded.Entries(i)) << i;
    const AssetEntryHeader& h = *loaded.Entries(i).SourceHeader();
    EXPECT_EQ(h.MagicNumber, e.magic) << i;
    EXPECT_EQ(h.DevCRC, e.devCRC) << i;
    EXPECT_EQ(h.DevSources.size(), e.sources.size()) << i;
    EXPECT_EQ(h.SubHeader, e.subHeader) << i;
  }
  // What the recompile writes of the entries never built comes from the same reader.
  archive.Recompile((dir / "out.big").string());
  EXPECT_EQ(ReadBytes(dir / "out.big"), fixture);
}

// Where each record of `bytes` starts, read one after another by the layout alone.
std::vector<uint32_t> StartsByLayout(const std::vector<uint8_t>& bytes, size_t count) {
  std::vector<uint32_t> starts;
  uint64_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    starts.push_back(static_cast<uint32_t>(at));
    // The name length lies at 24 and the name at 28; the source count follows four bytes behind
    // the name. For NAME with one source "ab" and a two-byte sub-header, `at` goes 0, 32, 40, 46,
    // 52.
    at += 28 + uint64_t{LittleEndianU32(&bytes[at + 24])};
    const uint32_t sources = LittleEndianU32(&bytes[at + 4]);
    at += 8;
    for (uint32_t s = 0; s < sources; ++s) at += 4 + uint64_t{LittleEndianU32(&bytes[at])};
    at += 4 + uint64_t{LittleEndianU32(&bytes[at])};
  }
  starts.push_back(static_cast<uint32_t>(at));  // where the last ends
  return starts;
}

struct Table {
  const char* name;
  std::vector<Testing::EntryDesc> entries;
};

// Tables of records on which the finder's guesses work, fail, or are led astray.
std::vector<Table> FinderTables() {
  std::vector<Table> tables;
  auto many = [](uint32_t n, auto make) {
    std::vector<Testing::EntryDesc> entries;
    for (uint32_t i = 0; i < n; ++i) entries.push_back(make(i));
    return entries;
  };
  tables.push_back({"short printable names", many(20000, [](uint32_t i) {
                      return Testing::EntryDesc{0, i + 1, i % 3, "TXT_LINE_" + std::to_string(i), 0, 0, {}, {}, {}, {}};
                    })});
  tables.push_back({"names of every length with sources and sub-headers", many(9000, [](uint32_t i) {
                      // Names run from 1 to 300 bytes, and a guess refuses those above 255. A part
                      // aimed among the long ones may find no start and stay empty; the part
                      // before it then runs to the end of the stretch.
                      Testing::EntryDesc e{i, i, i % 7, std::string(1 + i % 300, 'a' + i % 26), i, ~i, {}, {}, {}, {}};
                      for (uint32_t s = 0; s < i % 3; ++s) e.sources.push_back(std::string(s * 5, 's'));
                      e.subHeader.assign(i % 50, static_cast<uint8_t>(i));
                      return e;
                    })});
  // A name length of zero is refused even at a true record start.
  tables.push_back(
      {"empty names", many(12000, [](uint32_t i) { return Testing::EntryDesc{0, i, 0, "", 0, 0, {}, {}, {}, {}}; })});
  // Each name repeats one byte from 0 to 31, below the 0x20 that a guess demands of every name
  // byte.
  tables.push_back({"names of control bytes", many(12000, [](uint32_t i) {
                      return Testing::EntryDesc{0,  i,  0, std::string(8, static_cast<char>(i % 32)), 0, 0, {},
                                                {}, {}, {}};
                    })});
  // Sub-headers holding whole runs of records: a guess that lands in one finds records there.
  const std::vector<uint8_t> decoys = Records(many(12, [](uint32_t i) {
    return Testing::EntryDesc{0, 900 + i, 0, "DECOY_" + std::to_string(i), 0, 0, {}, {}, {}, {}};
  }));
  tables.push_back({"sub-headers that look like records", many(6000, [&decoys](uint32_t i) {
                      Testing::EntryDesc e{0, i, 0, "REAL_" + std::to_string(i), 0, 0, {}, {}, {}, {}};
                      // Even entries carry 10 * 47 + 2 * 48 = 566 bytes of decoys against fewer
                      // than 50 of their own, so a guess mostly lands among decoys. The run ends
                      // exactly where its entry ends, so it continues into the next real record
                      // and passes the test of eight in a row. Only the part before, stepping over
                      // the whole entry, exposes it.
                      if (i % 2 == 0) e.subHeader = decoys;
                      return e;
                    })});
  return tables;
}

TEST(WholeRecordFinder, FindsTheRecordsAReadOneAfterAnotherFinds) {
  for (const Table& table : FinderTables()) {
    SCOPED_TRACE(table.name);
    const std::vector<uint8_t> bytes = Records(table.entries);
    const std::vector<uint32_t> expected = StartsByLayout(bytes, table.entries.size());
    for (const size_t size : {size_t{4096}, size_t{40000}, size_t{256 << 10}, bytes.size()}) {
      // In a stretch cut at `size`, from a record start, up to the first record that does not lie whole in it.
      for (const size_t from : {size_t{0}, size_t{7}}) {
        // Starting at record 7, the largest size would run past the table, so the stretch is
        // clipped to what remains.
        const size_t piece = std::min(size, bytes.size() - expected[from]);
        const std::span<const uint8_t> stretch(bytes.data() + expected[from], piece);
        // Becomes the index of the first record not whole in the stretch. `expected` has one
        // element more than there are records, so reading whole + 1 is valid for the last one too.
        size_t whole = from;
        while (whole < table.entries.size() && expected[whole + 1] - expected[from] <= piece) ++whole;
        // A limit of 100 can exceed what a short stretch holds, hence the minimum taken below.
        for (const size_t max : {whole - from, size_t{100}, size_t{1}}) {
          const size_t taken = std::min(max, whole - from);
          // Made anew for each case, because a wrong guess turns guessing off in the finder. It
          // must also outlive the checks, as the returned span points into its buffer.
          WholeRecordFinder finder;
          uint32_t end = 0;
          const std::span<const uint32_t> starts = finder.Find(stretch, 0, max, end);
          // The finder may stop early after a wrong guess, never late and never elsewhere.
          ASSERT_LE(starts.size(), taken) << size << " " << from << " " << max;
          for (size_t i = 0; i < starts.size(); ++i) {
            // Found starts count from the stretch and expected ones from the table, hence the
            // subtraction.
            ASSERT_EQ(starts[i], expected[from + i] - expected[from]) << i;
          }
          // Holds after an early stop as well; otherwise reading on from `end` would begin inside
          // a record.
          EXPECT_EQ(end, expected[from + starts.size()] - expected[from]);
          if (std::string(table.name) == "short printable names") {
            EXPECT_EQ(starts.size(), taken);  // where the guesses work, nothing is left for the slower reader
          }
        }
      }
    }
  }
}

// Takes the ID and the unconverted name bytes, which compare directly with the description's
// symbol.
struct NameAndID : EntryRecordSink {
  static constexpr bool kKeepsName = true;
  void Fixed(const EntryRecordFixed& f) { id = f.ID; }
  void SymbolName(std::span<const uint8_t> bytes) { name.assign(bytes.begin(), bytes.end()); }
  uint32_t id = 0;
  std::string name;
};

// Takes no name, so the test also shows that records are stepped over correctly when only the
// fixed fields are wanted.
struct IDOnly : EntryRecordSink {
  static constexpr bool kKeepsFixedOnly = true;
  void Fixed(const EntryRecordFixed& f) { id = f.ID; }
  uint32_t id = 0;
};

TEST(EntryRecordReader, ReadsEveryTableAsItsLayoutSays) {
  // Through the file's windows, where the finder serves the records it finds and the reader the rest.
  TempDir dir;
  for (const Table& table : FinderTables()) {
    SCOPED_TRACE(table.name);
    // The filler puts the first record at file offset 16, so a start counted from the table
    // instead of the file would show.
    std::vector<uint8_t> bytes(16, 0xEE);
    const std::vector<uint8_t> records = Records(table.entries);
    bytes.insert(bytes.end(), records.begin(), records.end());
    WriteBytes(dir / "records", bytes);
    const ArchiveFile file(dir / "records", false);
    const std::vector<uint32_t> expected = StartsByLayout(records, table.entries.size());
    // With 1000 records fewer, the read must stop at a record boundary although more records
    // follow.
    for (const size_t count : {table.entries.size(), table.entries.size() - 1000}) {
      std::vector<uint32_t> starts;
      std::vector<uint32_t> fixedStarts;
      FileCursor cursor(file, 16);
      ReadEntryRecords<NameAndID>(cursor, count, [&](uint32_t start, const NameAndID& kept) {
        // The number of starts pushed so far is the index of the current record, so the push has
        // to come last. A failed ASSERT leaves only this callback, not the test.
        const Testing::EntryDesc& e = table.entries[starts.size()];
        ASSERT_EQ(kept.id, e.id);
        ASSERT_EQ(kept.name, e.symbol);
        starts.push_back(start - 16);
      });
      // This is the start of the first unread record, or the table's end when all were read.
      EXPECT_EQ(cursor.Position(), 16 + expected[count]);
      FileCursor again(file, 16);
      ReadEntryRecords<IDOnly>(again, count, [&](uint32_t start, const IDOnly& fixed) {
        ASSERT_EQ(fixed.id, table.entries[fixedStarts.size()].id);
        fixedStarts.push_back(start - 16);
      });
      EXPECT_EQ(again.Position(), 16 + expected[count]);
      const std::vector<uint32_t> first(expected.begin(), expected.begin() + static_cast<ptrdiff_t>(count));
      EXPECT_EQ(starts, first);
      EXPECT_EQ(fixedStarts, first);
    }
  }
}

TEST(EntryRecordReader, DamagedRecordsFailWithTheSameMessageFromAFileAndFromMemory) {
  // The name length is at 24, NAME at 28, the source count at 36, the source's length at 40 with
  // "ab" at 44, and the sub-header's length at 46 with its bytes at 50. The patches and cuts below
  // rely on these offsets.
  const std::vector<uint8_t> good = Records({{1, 2, 3, "NAME", 4, 5, {"ab"}, {9, 9}, {}, {}}});
  ASSERT_EQ(good.size(), 40u + 4 + (4 + 2) + 2);
  // Overwrites four bytes at `at`, lowest byte first, as records store their numbers.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint64_t offset;  // in the record
    std::string detail;
  };
  // A bad count is reported at the position behind it, where its data would start, so the bytes
  // left in the patched records are 52 less that offset: 24 at 28, 12 at 40, 8 at 44. 65536
  // sources are refused because 12 bytes hold at most three length fields.
  const std::vector<Case> cases = {
      {"cut in the fixed fields", std::vector<uint8_t>(good.begin(), good.begin() + 10), 8,
       "the file ends inside an entry header record (4 bytes needed, 2 left)"},
      {"cut in the sub-header", std::vector<uint8_t>(good.begin(), good.end() - 1), 50,
       "count 2 of sub-header bytes cannot fit the 1 bytes left in the file"},
      {"symbol name too long", patched(24, 0xFFFFFFF0), 28,
       "count 4294967280 of symbol name bytes cannot fit the 24 bytes left in the file"},
      {"too many sources", patched(36, 0x10000), 40,
       "count 65536 of source names cannot fit the 12 bytes left in the file"},
      {"source name too long", patched(40, 300), 44,
       "count 300 of source name bytes cannot fit the 8 bytes left in the file"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From memory, at offset 1000 of a source named "memory".
    try {
      ByteReader reader(c.bytes, "memory", 1000);
      AssetEntryHeader::Read(reader);
      // Without this, a reader that accepted the damaged record would pass unnoticed, since the
      // checks sit in the catch block.
      ADD_FAILURE() << "read";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.Source(), "memory");
      EXPECT_EQ(e.Offset(), 1000 + c.offset);
      EXPECT_EQ(e.Detail(), c.detail);
    }
    // From a file, where the record follows 16 other bytes.
    std::vector<uint8_t> file(16, 0xEE);
    file.insert(file.end(), c.bytes.begin(), c.bytes.end());
    WriteBytes(dir / "records", file);
    const ArchiveFile source(dir / "records", false);
    FileCursor cursor(source, 16);
    try {
      AssetEntryHeader::Read(cursor);
      ADD_FAILURE() << "read";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.Source(), (dir / "records").string());
      EXPECT_EQ(e.Offset(), 16 + c.offset);
      EXPECT_EQ(e.Detail(), c.detail);
    }
  }
}

TEST(EntryRecordReader, ReadingFromMemoryLeavesTheReaderBehindTheRecord) {
  std::vector<uint8_t> bytes = Records({{1, 2, 3, "A", 0, 0, {}, {7}, {}, {}}, {4, 5, 6, "BB", 0, 0, {}, {}, {}, {}}});
  ByteReader reader(bytes, "memory");
  const AssetEntryHeader first = AssetEntryHeader::Read(reader);
  // The first record takes 40 + 1 + 1 = 42 bytes; the second starts there and ends at 84, the end
  // of the data.
  EXPECT_EQ(reader.Position(), first.RecordLength());
  const AssetEntryHeader second = AssetEntryHeader::Read(reader);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(first.SubHeader, std::vector<uint8_t>{7});
  EXPECT_EQ(second.DevSymbolName, "BB");
  EXPECT_EQ(second.MagicNumber, 4u);
}

}  // namespace
}  // namespace Myrel::Archives
