#include "myrel/archives/internal/EntryRecordReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "myrel/archives/AssetEntryHeader.h"
#include "myrel/archives/BIGArchive.h"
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
  Testing::BankDesc bank{"", 0, 1, 0, entries, std::vector<std::pair<uint32_t, uint32_t>>{}};
  ArchiveBytes out;
  Testing::Detail::WriteEntryTable(out, bank, std::vector<uint32_t>(entries.size(), 0));
  return std::vector<uint8_t>(out.bytes.begin() + 4, out.bytes.end());  // without the type count
}

TEST(EntryRecordReader, ReadsRecordsOfEverySizeAcrossTheEndsOfWhatWasRead) {
  // The table is read in windows that start at 4 KiB and grow to 256 KiB: records straddle their
  // ends, and some are larger than any window.
  Testing::ArchiveDesc desc;
  Testing::BankDesc bank{"b", 1, 1, 0, {}, std::nullopt};
  for (uint32_t i = 0; i < 3000; ++i) {
    Testing::EntryDesc e{i % 5, i, i % 3, "E" + std::to_string(i) + std::string(i % 61, 'n'), i, ~i, {}, {}, {}, {}};
    for (uint32_t s = 0; s < i % 4; ++s) e.sources.push_back(std::string(s * 7, 's'));
    e.subHeader.assign(i % 37, static_cast<uint8_t>(i));
    e.data = {static_cast<uint8_t>(i)};
    bank.entries.push_back(std::move(e));
  }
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
  for (int32_t i = 0; i < 3000; i += 1 + i % 3) {
    const Testing::EntryDesc& e = bank.entries[static_cast<size_t>(i)];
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

TEST(EntryRecordReader, DamagedRecordsFailWithTheSameMessageFromAFileAndFromMemory) {
  const std::vector<uint8_t> good = Records({{1, 2, 3, "NAME", 4, 5, {"ab"}, {9, 9}, {}, {}}});
  ASSERT_EQ(good.size(), 40u + 4 + (4 + 2) + 2);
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
  EXPECT_EQ(reader.Position(), first.RecordLength());
  const AssetEntryHeader second = AssetEntryHeader::Read(reader);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(first.SubHeader, std::vector<uint8_t>{7});
  EXPECT_EQ(second.DevSymbolName, "BB");
  EXPECT_EQ(second.MagicNumber, 4u);
}

}  // namespace
}  // namespace Myrel::Archives
