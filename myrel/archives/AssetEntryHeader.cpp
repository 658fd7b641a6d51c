/*
 * Turns entry header records into their disk layout and back. Both Read overloads pass the parsed
 * fields to the same sink, which fills an AssetEntryHeader, so a record decodes alike from a file
 * and from memory. The setters keep each length or count field in step with the text or bytes it
 * describes, while Write and RecordLength measure the containers themselves.
 */
#include "myrel/archives/AssetEntryHeader.h"

#include <utility>

#include "myrel/archives/internal/EntryRecordReader.h"
#include "myrel/archives/internal/FileCursor.h"
#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"

namespace Myrel::Archives {

namespace {

// Built from pointer and size, so zero bytes inside a text are kept.
std::string Chars(std::span<const uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Keeps every field of a record.
struct HeaderOfRecord : EntryRecordSink {
  static constexpr bool kKeepsName = true;
  static constexpr bool kKeepsSources = true;
  static constexpr bool kKeepsSubHeader = true;

  void Fixed(const EntryRecordFixed& f) {
    header.MagicNumber = f.MagicNumber;
    header.ID = f.ID;
    header.Type = f.Type;
    header.Length = f.Length;
    header.StartOffset = f.StartOffset;
    header.DevFileType = f.DevFileType;
  }
  void SymbolName(std::span<const uint8_t> bytes) { header.SetSymbolName(Chars(bytes)); }
  void DevCRC(uint32_t value) { header.DevCRC = value; }
  // The count is stored on its own; DevSources grows one element at a time through Source.
  void SourceCount(size_t count) { header.DevSourceCount = static_cast<uint32_t>(count); }
  void Source(std::span<const uint8_t> bytes) {
    header.DevSources.push_back({static_cast<uint32_t>(bytes.size()), Chars(bytes)});
  }
  void SubHeader(std::span<const uint8_t> bytes) {
    header.SetSubHeader(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }

  AssetEntryHeader header;
};

}  // namespace

AssetEntryHeader AssetEntryHeader::Read(FileCursor& in) {
  return std::move(ReadEntryRecordAt<HeaderOfRecord>(in).header);
}

AssetEntryHeader AssetEntryHeader::Read(ByteReader& in) {
  EntryRecordCursor cursor(in, 0);
  HeaderOfRecord record;
  ReadEntryRecord(cursor, record);
  cursor.Finish();
  // A member of a local is not moved implicitly on return; without std::move the name, sources and
  // sub-header would be copied.
  return std::move(record.header);
}

// Lengths are taken from the containers, so a count field assigned by hand cannot put the record
// out of step with its bytes.
void AssetEntryHeader::Write(ByteWriter& out, uint32_t startOffset) const {
  out.WriteU32(MagicNumber);
  out.WriteU32(ID);
  out.WriteU32(Type);
  out.WriteU32(Length);
  out.WriteU32(startOffset);
  out.WriteU32(DevFileType);
  out.WriteU32(static_cast<uint32_t>(DevSymbolName.size()));
  out.WriteString(DevSymbolName);
  out.WriteU32(DevCRC);
  out.WriteU32(static_cast<uint32_t>(DevSources.size()));
  for (const DevSourceEntry& source : DevSources) {
    out.WriteU32(static_cast<uint32_t>(source.Text.size()));
    out.WriteString(source.Text);
  }
  out.WriteU32(static_cast<uint32_t>(SubHeader.size()));
  out.WriteBytes(SubHeader);
}

uint64_t AssetEntryHeader::RecordLength() const {
  // The minimum is ten 32-bit numbers. A 9-byte name, two 8-byte sources and a 3-byte sub-header
  // give 40 + 9 + 3 + 2 * (4 + 8) = 76.
  uint64_t length = kMinimumLength + DevSymbolName.size() + SubHeader.size();
  for (const DevSourceEntry& source : DevSources) length += 4 + source.Text.size();
  return length;
}

void AssetEntryHeader::SetSymbolName(std::string bytes) {
  // The size must be read before the move empties `bytes`.
  DevSymbolNameLength = static_cast<uint32_t>(bytes.size());
  DevSymbolName = std::move(bytes);
}

void AssetEntryHeader::SetSources(const std::vector<std::string>& bytes) {
  DevSources.clear();
  DevSources.reserve(bytes.size());
  // Order, duplicates and empty names are all kept.
  for (const std::string& text : bytes) DevSources.push_back({static_cast<uint32_t>(text.size()), text});
  DevSourceCount = static_cast<uint32_t>(DevSources.size());
}

void AssetEntryHeader::SetSubHeader(std::vector<uint8_t> bytes) {
  SubHeaderLength = static_cast<uint32_t>(bytes.size());
  SubHeader = std::move(bytes);
}

}  // namespace Myrel::Archives
