#include "myrel/archives/AssetEntryHeader.h"

#include <utility>

#include "myrel/archives/internal/FileCursor.h"
#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"

namespace Myrel::Archives {

AssetEntryHeader AssetEntryHeader::Read(FileCursor& in) {
  // Built per record, so no text is made unless reading fails (the error names the offset).
  constexpr std::string_view record = "an entry header record";
  AssetEntryHeader h;
  h.MagicNumber = in.ReadU32(record);
  h.ID = in.ReadU32(record);
  h.Type = in.ReadU32(record);
  h.Length = in.ReadU32(record);
  h.StartOffset = in.ReadU32(record);
  h.DevFileType = in.ReadU32(record);
  h.DevSymbolNameLength = in.ReadU32(record);
  h.DevSymbolName = in.ReadString(in.RequireCount(h.DevSymbolNameLength, 1, "symbol name bytes"), record);
  h.DevCRC = in.ReadU32(record);
  h.DevSourceCount = in.ReadU32(record);
  h.DevSources.resize(in.RequireCount(h.DevSourceCount, 4, "source names"));
  for (DevSourceEntry& source : h.DevSources) {
    source.TextLength = in.ReadU32(record);
    source.Text = in.ReadString(in.RequireCount(source.TextLength, 1, "source name bytes"), record);
  }
  h.SubHeaderLength = in.ReadU32(record);
  h.SubHeader.resize(in.RequireCount(h.SubHeaderLength, 1, "sub-header bytes"));
  in.ReadInto(h.SubHeader, record);
  return h;
}

AssetEntryHeader AssetEntryHeader::Read(ByteReader& in) {
  AssetEntryHeader h;
  h.MagicNumber = in.ReadU32();
  h.ID = in.ReadU32();
  h.Type = in.ReadU32();
  h.Length = in.ReadU32();
  h.StartOffset = in.ReadU32();
  h.DevFileType = in.ReadU32();
  h.DevSymbolNameLength = in.ReadU32();
  h.DevSymbolName = in.ReadCountedString(in.RequireCount(h.DevSymbolNameLength, 1, "symbol name bytes"));
  h.DevCRC = in.ReadU32();
  h.DevSourceCount = in.ReadU32();
  h.DevSources.resize(in.RequireCount(h.DevSourceCount, 4, "source names"));
  for (DevSourceEntry& source : h.DevSources) {
    source.TextLength = in.ReadU32();
    source.Text = in.ReadCountedString(in.RequireCount(source.TextLength, 1, "source name bytes"));
  }
  h.SubHeaderLength = in.ReadU32();
  const auto subHeader = in.ReadBytes(in.RequireCount(h.SubHeaderLength, 1, "sub-header bytes"));
  h.SubHeader.assign(subHeader.begin(), subHeader.end());
  return h;
}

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
  uint64_t length = kMinimumLength + DevSymbolName.size() + SubHeader.size();
  for (const DevSourceEntry& source : DevSources) length += 4 + source.Text.size();
  return length;
}

void AssetEntryHeader::SetSymbolName(std::string bytes) {
  DevSymbolNameLength = static_cast<uint32_t>(bytes.size());
  DevSymbolName = std::move(bytes);
}

void AssetEntryHeader::SetSources(const std::vector<std::string>& bytes) {
  DevSources.clear();
  DevSources.reserve(bytes.size());
  for (const std::string& text : bytes) DevSources.push_back({static_cast<uint32_t>(text.size()), text});
  DevSourceCount = static_cast<uint32_t>(DevSources.size());
}

void AssetEntryHeader::SetSubHeader(std::vector<uint8_t> bytes) {
  SubHeaderLength = static_cast<uint32_t>(bytes.size());
  SubHeader = std::move(bytes);
}

}  // namespace Myrel::Archives
