/*
 * Holds one entry of a bank: its header and its data, which may be bytes in memory, a data source
 * or a stretch of the archive's open file, looked for in that order. Data in the file is read when
 * first asked for. In a recompile RecompileWriteData has to run before RecompileWriteHeader,
 * because it records the output offset that the header record then carries. The header of the last
 * recompile is made only when needed, as a copy of the current one, so setters reach the header
 * through Editable, which makes that copy first.
 */
#include "myrel/archives/AssetEntry.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/AssetBank.h"
#include "myrel/archives/internal/ArchiveFile.h"
#include "myrel/archives/internal/FileCursor.h"
#include "myrel/common/AtomicFileWriter.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"

namespace Myrel::Archives {

namespace {

const ArchiveFile& RequireFile(const AssetArchive& archive) {
  const ArchiveFile* file = archive.SourceFile();
  if (file == nullptr) throw Error("the archive has no open file to read entry data from");
  return *file;
}

// Checked before the cast, which would turn a position of 0x100000000 into offset 0.
uint32_t OffsetInOutput(const AtomicFileWriter& out) {
  if (out.Position() > UINT32_MAX) {
    throw Error("cannot write " + out.Destination().string() +
                ": the archive would exceed the 4 GiB its offsets address");
  }
  return static_cast<uint32_t>(out.Position());
}

}  // namespace

AssetEntry::AssetEntry(AssetArchive& archive, AssetBank& bank, uint32_t startpos)
    : AssetArchiveItem(archive), m_Bank(&bank) {
  // Data is read from the file of Archive(), so an entry and its bank must belong to the same
  // archive.
  if (&bank.Archive() != &archive) throw Error("an entry can only be loaded for the archive of its own bank");
  m_SourceStartOffset = startpos;
  if (startpos == 0) return;  // an entry record never starts at offset 0, where the file header is
  FileCursor cursor(RequireFile(archive), startpos);
  LoadFromArchive(cursor);
}

// Reading moves the cursor to the end of the record, so records that lie back to back can be
// loaded one after another.
AssetEntry::AssetEntry(AssetArchive& archive, AssetBank& bank, FileCursor& cursor)
    : AssetArchiveItem(archive), m_Bank(&bank) {
  if (&bank.Archive() != &archive) throw Error("an entry can only be loaded for the archive of its own bank");
  LoadFromArchive(cursor);
}

// Takes a header already read and touches no file; startpos and length have to describe the record
// it came from.
AssetEntry::AssetEntry(AssetBank& bank, uint32_t startpos, uint32_t length, AssetEntryHeader source)
    : AssetArchiveItem(bank.Archive()), m_Bank(&bank) {
  m_Header.SetSource(std::move(source));
  m_SourceStartOffset = startpos;
  m_SourceLength = length;
}

AssetEntry::AssetEntry(const std::string& symbolname, uint32_t id, uint32_t type, AssetBank& bank)
    : AssetArchiveItem(bank.Archive()), m_Bank(&bank) {
  AssetEntryHeader& header = m_Header.Edit();
  header.ID = id;
  header.Type = type;
  header.SetSymbolName(CodePage::FromUtf8(symbolname));
  // Leaves the entry holding empty data marked as new, so GetData does not turn to a file.
  SetData(nullptr, 0);
}

AssetEntry::AssetEntry(AssetEntry& ent, AssetBank& bank) : AssetArchiveItem(bank.Archive()), m_Bank(&bank) {
  m_Header.Edit() = ent.CurrentHeader();
  // GetData may load the data into `ent`, which is why it is not const. Only Length bytes are
  // copied, even if `ent` holds more.
  SetData(ent.GetData(), ent.Length());
}

AssetEntry::~AssetEntry() { Dispose(); }

// Afterwards CurrentHeader throws, so the entry can be neither read nor written.
void AssetEntry::Dispose() {
  m_Header.Reset();
  m_RecompileStartOffset.reset();
  m_Data.reset();
  m_Source.reset();
}

void AssetEntry::LoadFromArchive(FileCursor& cursor) {
  const uint64_t start = cursor.Position();
  if (start > UINT32_MAX) cursor.Fail("an entry header record lies beyond the 4 GiB that offsets address");
  m_SourceStartOffset = static_cast<uint32_t>(start);
  RecompileHeader();  // made from the header it replaces
  m_Header.SetSource(AssetEntryHeader::Read(cursor));
  m_SourceLength = static_cast<uint32_t>(cursor.Position() - start);
}

const AssetEntryHeader& AssetEntry::CurrentHeader() const {
  if (const AssetEntryHeader* header = m_Header.Find()) return *header;
  throw Error("the entry has no header record (it was released)");
}

// Returns nullptr until a recompile has recorded an offset. After that the first call copies the
// current header, puts in the offset and keeps the result, so later edits do not reach it.
const AssetEntryHeader* AssetEntry::RecompileHeader() const {
  if (!m_Header.Recompiled() && m_RecompileStartOffset) {
    m_Header.SetRecompiled(CurrentHeader()).StartOffset = *m_RecompileStartOffset;
  }
  return m_Header.Recompiled().get();
}

// Drops the header of the previous recompile; otherwise RecompileHeader would keep returning it
// with the old offset.
void AssetEntry::SetRecompileStartOffset(uint32_t offset) {
  m_Header.ForgetRecompiled();
  m_RecompileStartOffset = offset;
}

AssetEntryHeader& AssetEntry::Editable() {
  RecompileHeader();  // made before the current header changes
  return m_Header.Edit();
}

std::string AssetEntry::Describe() const {
  const AssetEntryHeader& h = CurrentHeader();
  return "entry '" + CodePage::ToUtf8(h.DevSymbolName) + "' (ID " + std::to_string(h.ID) + ")";
}

std::string AssetEntry::DevSymbolName() const { return CodePage::ToUtf8(CurrentHeader().DevSymbolName); }

void AssetEntry::SetDevSymbolName(const std::string& value) { Editable().SetSymbolName(CodePage::FromUtf8(value)); }

std::vector<std::string> AssetEntry::DevSources() const {
  std::vector<std::string> sources;
  for (const DevSourceEntry& source : CurrentHeader().DevSources) sources.push_back(CodePage::ToUtf8(source.Text));
  return sources;
}

void AssetEntry::SetDevSources(const std::vector<std::string>& value) {
  std::vector<std::string> bytes;
  bytes.reserve(value.size());
  for (const std::string& text : value) bytes.push_back(CodePage::FromUtf8(text));
  Editable().SetSources(bytes);
}

void AssetEntry::SetSubHeader(std::span<const uint8_t> value) {
  Editable().SetSubHeader(std::vector<uint8_t>(value.begin(), value.end()));
}

void AssetEntry::SetSubHeader(const uint8_t* data, uint32_t len) {
  SetSubHeader(std::span<const uint8_t>(data, data == nullptr ? 0 : len));
}

// The pointer stays valid until the data is replaced or purged, or a recompile drops it. More
// bytes than Length are allowed, fewer are not: a Length of 10 with 8 bytes held throws.
const uint8_t* AssetEntry::GetData() {
  const AssetEntryHeader& h = CurrentHeader();
  if (!m_Data && m_Source) m_Data = ReadSource();
  if (!m_Data) {
    const ArchiveFile& file = RequireFile(Archive());
    // Checked before allocating, so a damaged Length ends in an error and not in a buffer of up to
    // 4 GiB.
    if (!file.Contains(h.StartOffset, h.Length)) {
      throw FormatError(file.Path().string(), h.StartOffset,
                        "the data of " + Describe() + " (" + std::to_string(h.Length) +
                            " bytes) runs past the end of the file (size " + std::to_string(file.Size()) + ")");
    }
    std::vector<uint8_t> bytes(h.Length);
    file.ReadInto(h.StartOffset, bytes);
    m_Data = std::move(bytes);
    m_DataIsNew = false;
  }
  if (m_Data->size() < h.Length) {
    throw Error(Describe() + " records a Length of " + std::to_string(h.Length) + " bytes but holds only " +
                std::to_string(m_Data->size()));
  }
  return m_Data->data();
}

std::vector<uint8_t> AssetEntry::Data() {
  const uint8_t* data = GetData();
  return std::vector<uint8_t>(data, data + Length());
}

// The copy is made before the old data goes, so `data` may point into this entry's own bytes. A
// null pointer gives empty data whatever `len` says.
void AssetEntry::SetData(const uint8_t* data, uint32_t len) {
  std::vector<uint8_t> copy(data, data == nullptr ? data : data + len);
  Editable().Length = static_cast<uint32_t>(copy.size());
  m_Data = std::move(copy);
  m_Source.reset();
  m_DataIsNew = true;
}

// Takes only the size now; the bytes are read when GetData or a recompile asks for them.
void AssetEntry::SetDataSource(std::shared_ptr<const EntryDataSource> source) {
  if (!source) throw Error("cannot take entry data from a missing source");
  if (source->Size() > UINT32_MAX) throw Error("entry data cannot exceed 4 GiB");
  Editable().Length = static_cast<uint32_t>(source->Size());
  m_Data.reset();
  m_Source = std::move(source);
  m_DataIsNew = true;
}

std::vector<uint8_t> AssetEntry::ReadSource() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(m_Source->Size()));
  m_Source->Stream([&bytes](std::span<const uint8_t> piece) { bytes.insert(bytes.end(), piece.begin(), piece.end()); });
  return bytes;
}

// Writes no more than `length` bytes: with 10 wanted and pieces of 8 and 8, it writes 8 and then
// 2. A source that ends early throws after its bytes have gone to `out`.
void AssetEntry::StreamSource(AtomicFileWriter& out, uint32_t length) const {
  uint64_t left = length;
  m_Source->Stream([&](std::span<const uint8_t> piece) {
    const auto n = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
    out.Write(piece.first(n));
    left -= n;
  });
  if (left != 0) {
    throw Error("cannot write " + Describe() + ": its data source gave " + std::to_string(length - left) +
                " of its Length of " + std::to_string(length) + " bytes");
  }
}

void AssetEntry::SetData(std::span<const uint8_t> value) {
  if (value.size() > UINT32_MAX) throw Error("entry data cannot exceed 4 GiB");
  SetData(value.data(), static_cast<uint32_t>(value.size()));
}

void AssetEntry::Purge() {
  m_DataIsNew = m_Source != nullptr;  // a source is new data that stays where it is
  m_Data.reset();
}

uint32_t AssetEntry::GetHeaderLength(const AssetEntryHeader& header) {
  return static_cast<uint32_t>(header.RecordLength());
}

// Looks in the same order as the recompile does (memory, source, file) but compares sizes only and
// reads no data.
void AssetEntry::CheckDataCanBeWritten() const {
  const AssetEntryHeader& h = CurrentHeader();
  if (m_Data) {
    if (m_Data->size() < h.Length) {
      throw Error("cannot write " + Describe() + ": its Length of " + std::to_string(h.Length) +
                  " bytes is more than the " + std::to_string(m_Data->size()) + " bytes of data it holds");
    }
    return;
  }
  if (m_Source) {
    if (m_Source->Size() < h.Length) {
      throw Error("cannot write " + Describe() + ": its Length of " + std::to_string(h.Length) +
                  " bytes is more than the " + std::to_string(m_Source->Size()) + " bytes of its data source");
    }
    return;
  }
  const ArchiveFile* file = Archive().SourceFile();
  if (file == nullptr)
    throw Error("cannot write " + Describe() + ": it holds no data and its archive has no open file");
  if (!file->Contains(h.StartOffset, h.Length)) {
    throw FormatError(file->Path().string(), h.StartOffset,
                      "the data of " + Describe() + " (" + std::to_string(h.Length) +
                          " bytes) runs past the end of the file (size " + std::to_string(file->Size()) + ")");
  }
}

void AssetEntry::RecompileWriteData(AtomicFileWriter& out) {
  const uint32_t length = CurrentHeader().Length;
  SetRecompileStartOffset(OffsetInOutput(out));
  if (m_Data) {
    out.Write(std::span<const uint8_t>(GetData(), length));
    // Bytes that came from the file can be read again, so they are released; new data may exist
    // nowhere else.
    if (!m_DataIsNew) m_Data.reset();
  } else if (m_Source) {
    CheckDataCanBeWritten();
    StreamSource(out, length);
  } else {
    // Unchanged data goes from the source file to the output in large blocks, never held whole.
    CheckDataCanBeWritten();
    RequireFile(Archive()).CopyTo(CurrentHeader().StartOffset, length, out);
  }
}

void AssetEntry::RecompileWriteHeader(ByteWriter& records) {
  // Without a data write to record an offset, the record keeps the current StartOffset.
  if (!m_RecompileStartOffset) SetRecompileStartOffset(CurrentHeader().StartOffset);
  // A recompile header made since the data was written is used as it stands. Otherwise the current
  // header is written with only the offset swapped: data loaded from 64 and written at 128 gets a
  // record saying 128, while the current header keeps 64 and still finds it in the source file.
  if (const auto& recompiled = m_Header.Recompiled()) {
    recompiled->Write(records);
  } else {
    CurrentHeader().Write(records, *m_RecompileStartOffset);
  }
}

}  // namespace Myrel::Archives
