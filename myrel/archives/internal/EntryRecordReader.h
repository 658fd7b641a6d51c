#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "myrel/archives/AssetEntryHeader.h"
#include "myrel/archives/internal/FileCursor.h"
#include "myrel/common/ByteReader.h"

namespace Myrel::Archives {

// The entry header record on disk, little-endian without alignment: MagicNumber, ID, Type,
// Length, StartOffset, DevFileType, the symbol name's length and bytes, DevCRC, the source
// count, each source as a length and its bytes, the sub-header's length and bytes.
// ReadEntryRecord below is the one reader of this layout that checks it; everything that takes
// fields from a record goes through it, or (WholeRecordFinder) only takes records the bytes hold
// whole, which reads them as it does.
namespace EntryRecordLayout {
constexpr size_t kLengthAt = 12;
constexpr size_t kStartOffsetAt = 16;
constexpr size_t kSymbolNameLengthAt = 24;
}  // namespace EntryRecordLayout

// A cursor over entry header records in the bytes of a ByteReader: reads are inline and each is
// checked against the end of those bytes. `moreInFile` counts the bytes of the file that follow
// them but were not read: a record that runs into those is short (the caller reads it again over
// more bytes), and one that runs past the end of the file raises FormatError through the
// ByteReader (its source and offsets), with the messages of FileCursor. The cursor's state stays
// in registers: only the values go to the functions that fail.
class EntryRecordCursor {
 public:
  EntryRecordCursor(ByteReader& in, uint64_t moreInFile)
      : m_In(&in),
        m_Origin(in.Position()),
        m_Bytes(in.ReadBytes(in.Remaining()).data()),
        m_Size(in.Size() - m_Origin),
        m_End(m_Size + moreInFile) {}

  // Counted from where the reader stood.
  uint64_t Position() const { return m_Pos; }
  // To a record start found in the bytes in memory (not while a record is short).
  void MoveTo(uint64_t position) { m_Pos = position; }

  // True when the record that started at `start` was read whole; otherwise it was short, the
  // cursor is back at `start`, and NeededEnd() says where the bytes in memory must reach at
  // least to hold it.
  bool EndRecord(uint64_t start) {
    if (!m_Short) [[likely]]
      return true;
    m_Pos = start;
    return false;
  }
  bool Short() const { return m_Short; }
  uint64_t NeededEnd() const { return m_NeededEnd; }
  // Leaves the reader behind the records read (only when nothing was short).
  void Finish() { m_In->Seek(static_cast<size_t>(m_Origin + m_Pos)); }

  // Once a record is short, what is read is of no use (but stays inside the file) until
  // EndRecord.
  uint32_t U32(std::string_view what) {
    if (m_Pos + 4 <= m_Size) [[likely]] {
      const uint32_t value = LittleEndianU32(m_Bytes + m_Pos);
      m_Pos += 4;
      return value;
    }
    Beyond(4, what);
    return 0;
  }
  // N numbers in a row, checked at once.
  template <size_t N>
  void U32s(uint32_t (&out)[N], std::string_view what) {
    if (m_Pos + 4 * N <= m_Size) [[likely]] {
      for (size_t i = 0; i < N; ++i) out[i] = LittleEndianU32(m_Bytes + m_Pos + 4 * i);
      m_Pos += 4 * N;
      return;
    }
    // Not all in memory: the record is short, or the file ends at the first number missing,
    // which a failure names. The numbers before it are of no use either way.
    if (m_Pos < m_Size) m_Pos += (m_Size - m_Pos) / 4 * 4;
    for (uint32_t& value : out) value = 0;
    Beyond(4, what);
  }
  // For sizing what follows from a count just read: fails unless `count` elements of at least
  // `minElementSize` bytes each can still follow in the file. The common case, that they fit
  // the bytes in memory, is tested first; only the others are tested against the file.
  size_t Count(uint64_t count, size_t minElementSize, std::string_view what) {
    if (m_Pos + count * minElementSize <= m_Size) [[likely]]
      return static_cast<size_t>(count);
    if (m_Short) return 0;
    if (count > (m_End - m_Pos) / minElementSize) FailCount(*m_In, m_Origin + m_Pos, count, m_End - m_Pos, what);
    return static_cast<size_t>(count);
  }
  // The `count` bytes behind a count just read; `what` names them for the failure when the file
  // cannot hold them.
  std::span<const uint8_t> CountedBytes(uint32_t count, std::string_view what) {
    if (m_Pos + count <= m_Size) [[likely]] {
      const std::span<const uint8_t> bytes(m_Bytes + m_Pos, count);
      m_Pos += count;
      return bytes;
    }
    if (!m_Short) PassBeyond(count, what, false);
    return {};
  }
  // The same, passing over the bytes, which need not be in memory.
  void SkipCounted(uint32_t count, std::string_view what) {
    if (m_Pos + count <= m_Size) [[likely]] {
      m_Pos += count;
      return;
    }
    if (!m_Short) PassBeyond(count, what, true);
  }

 private:
  // A read of `count` bytes that the bytes in memory do not hold.
  void Beyond(size_t count, std::string_view what) {
    if (m_Short) return;
    if (m_Pos + count > m_End) FailRequire(*m_In, m_Origin + m_Pos, count, m_End - m_Pos, what);
    MarkShort(count);
  }
  // Counted bytes that the bytes in memory do not hold: skipped when the file holds them and
  // they need not be read, else the record is short.
  void PassBeyond(uint64_t count, std::string_view what, bool skip) {
    if (count > m_End - m_Pos) FailCount(*m_In, m_Origin + m_Pos, count, m_End - m_Pos, what);
    if (skip) {
      m_Pos += count;
    } else {
      MarkShort(count);
    }
  }
  void MarkShort(uint64_t count) {
    m_Short = true;
    m_NeededEnd = m_Pos + count;
  }
  [[noreturn]] static void FailRequire(const ByteReader& in, uint64_t at, uint64_t count, uint64_t left,
                                       std::string_view what);
  [[noreturn]] static void FailCount(const ByteReader& in, uint64_t at, uint64_t count, uint64_t left,
                                     std::string_view what);

  ByteReader* m_In;
  size_t m_Origin;
  const uint8_t* m_Bytes;
  uint64_t m_Size;
  uint64_t m_End;  // where the file ends, counted like m_Pos
  uint64_t m_Pos = 0;
  uint64_t m_NeededEnd = 0;
  bool m_Short = false;
};

// Finds the records that lie whole in a stretch of bytes, back to back from a known record
// start, faster than reading them one after another: the stretch is split into a few parts read
// side by side, each from a place found by a guess, and a part counts only when the part before
// it ends exactly where it begins. A record found so reads exactly as ReadEntryRecord reads it
// there, without failing; a wrong guess only makes the search stop earlier.
class WholeRecordFinder {
 public:
  // The starts of up to `max` records, in order, relative to `bytes`, the first at `from`; `end`
  // is where the last of them ends (`from` when there are none).
  std::span<const uint32_t> Find(std::span<const uint8_t> bytes, uint32_t from, size_t max, uint32_t& end);

 private:
  static constexpr size_t kParts = 4;
  uint32_t Guess(std::span<const uint8_t> bytes, uint64_t near) const;

  std::unique_ptr<uint32_t[]> m_Starts;
  size_t m_Capacity = 0;
  bool m_Guessing = true;  // off once the parts of a stretch did not join: the guesses do not suit these records
};

// The fields of a record before its texts.
struct EntryRecordFixed {
  uint32_t MagicNumber;
  uint32_t ID;
  uint32_t Type;
  uint32_t Length;
  uint32_t StartOffset;
  uint32_t DevFileType;
};

// What a reader of records keeps: a sink overrides the calls for the fields it wants and sets
// the flags of the bytes it needs (the others are passed over without being read).
struct EntryRecordSink {
  static constexpr bool kKeepsFixedOnly = false;  // only Fixed is overridden
  static constexpr bool kKeepsName = false;
  static constexpr bool kKeepsSources = false;
  static constexpr bool kKeepsSubHeader = false;
  void Fixed(const EntryRecordFixed&) {}
  void SymbolName(std::span<const uint8_t>) {}
  void DevCRC(uint32_t) {}
  void SourceCount(size_t) {}
  void Source(std::span<const uint8_t>) {}
  void SubHeader(std::span<const uint8_t>) {}
};

inline EntryRecordFixed FixedFieldsAt(const uint8_t* record) {
  return EntryRecordFixed{LittleEndianU32(record),      LittleEndianU32(record + 4),  LittleEndianU32(record + 8),
                          LittleEndianU32(record + 12), LittleEndianU32(record + 16), LittleEndianU32(record + 20)};
}

// Reads one record at the cursor into `out`, with every check of the layout.
template <typename Sink>
void ReadEntryRecord(EntryRecordCursor& in, Sink& out) {
  constexpr std::string_view record = "an entry header record";
  uint32_t head[7];  // the fixed fields and the symbol name's length
  in.U32s(head, record);
  out.Fixed(EntryRecordFixed{head[0], head[1], head[2], head[3], head[4], head[5]});
  if constexpr (Sink::kKeepsName) {
    out.SymbolName(in.CountedBytes(head[6], "symbol name bytes"));
  } else {
    in.SkipCounted(head[6], "symbol name bytes");
  }
  uint32_t middle[2];  // DevCRC and the source count
  in.U32s(middle, record);
  out.DevCRC(middle[0]);
  const size_t sources = middle[1] == 0 ? 0 : in.Count(middle[1], 4, "source names");
  out.SourceCount(sources);
  for (size_t i = 0; i < sources && !in.Short(); ++i) {
    if constexpr (Sink::kKeepsSources) {
      out.Source(in.CountedBytes(in.U32(record), "source name bytes"));
    } else {
      in.SkipCounted(in.U32(record), "source name bytes");
    }
  }
  if constexpr (Sink::kKeepsSubHeader) {
    out.SubHeader(in.CountedBytes(in.U32(record), "sub-header bytes"));
  } else {
    in.SkipCounted(in.U32(record), "sub-header bytes");
  }
}

// Reads `count` records back to back from the file cursor's position, calling
// visit(start, sink) with each record's file offset and what a fresh Sink kept of it, and leaves
// the cursor at the end of the last. The records are read from the cursor's window, which is
// refilled from a record that runs past it.
template <typename Sink, typename Visit>
void ReadEntryRecords(FileCursor& file, size_t count, Visit visit) {
  constexpr size_t kFindFrom = 64;  // records at least, for the finder to be worth its guesses
  const std::string source = file.File().Path().string();
  WholeRecordFinder finder;
  size_t done = 0;
  size_t want = 0;
  while (done < count) {
    const uint64_t windowStart = file.Position();
    if (windowStart > UINT32_MAX) file.Fail("an entry header record lies beyond the 4 GiB that offsets address");
    const std::span<const uint8_t> bytes = file.Fill(want);
    ByteReader reader(bytes, source, windowStart);
    EntryRecordCursor in(reader, file.Remaining() - bytes.size());
    const uint64_t lastStart = UINT32_MAX - windowStart;  // where the last record that offsets reach may start
    size_t left = count - done;
    if (left >= kFindFrom && bytes.size() >= kFindFrom * AssetEntryHeader::kMinimumLength &&
        bytes.size() <= lastStart) {
      uint32_t end = 0;
      const std::span<const uint32_t> found = finder.Find(bytes, static_cast<uint32_t>(in.Position()), left, end);
      for (const uint32_t start : found) {
        Sink sink;
        if constexpr (Sink::kKeepsFixedOnly) {
          sink.Fixed(FixedFieldsAt(bytes.data() + start));
        } else {
          in.MoveTo(start);
          ReadEntryRecord(in, sink);
        }
        visit(static_cast<uint32_t>(windowStart + start), sink);
      }
      left -= found.size();
      in.MoveTo(end);
    }
    for (uint64_t start; left != 0 && (start = in.Position()) <= lastStart; --left) {
      Sink sink;
      ReadEntryRecord(in, sink);
      if (!in.EndRecord(start)) break;
      visit(static_cast<uint32_t>(windowStart + start), sink);
    }
    done = count - left;
    // A record that starts the window and still runs past it needs a larger one.
    want = in.Position() == 0 && done < count ? std::max<uint64_t>(in.NeededEnd(), 2 * uint64_t{bytes.size()}) : 0;
    file.Seek(windowStart + in.Position());
  }
}

// Reads the one record at the cursor.
template <typename Sink>
Sink ReadEntryRecordAt(FileCursor& file) {
  Sink kept;
  ReadEntryRecords<Sink>(file, 1, [&kept](uint32_t, Sink& sink) { kept = std::move(sink); });
  return kept;
}

}  // namespace Myrel::Archives
