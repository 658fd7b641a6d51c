/*
 * Holds a names table in memory: Load parses the image in one pass into m_Entries, lookups answer
 * from hash indexes over positions in that list, and SaveToBytes turns the list back into the
 * file's bytes. The offset index is filled while loading; the key and text indexes wait for the
 * first lookup that needs them. AddEntry only appends, taking its offset from the last record, so
 * a table without names cannot grow. After Dispose the list is empty, and asking for the header or
 * saving throws.
 */
#include "myrel/databases/NamesBINArchive.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/databases/internal/NameOffsetIndex.h"
#include "myrel/databases/internal/NameTextIndex.h"

namespace Myrel::Archives {

namespace {

// A name record is its 4-byte key, its characters and a zero byte.
constexpr uint32_t kRecordOverhead = 5;

std::string NameCountText(uint32_t index, uint32_t count) {
  return "name " + std::to_string(index) + " of " + std::to_string(count);
}

}  // namespace

// Offsets count stored bytes, not UTF-8 bytes: an é takes two bytes in `utf8Name` but one in the
// file.
uint32_t StoredNameLength(const std::string& utf8Name) {
  return static_cast<uint32_t>(CodePage::FromUtf8(utf8Name).size());
}

NamesBINArchive::NamesBINArchive(const std::filesystem::path& filename)
    : m_OriginalFileName(filename.string()),
      m_ByOffset(std::make_unique<NameOffsetIndex>()),
      m_FirstByName(std::make_unique<NameTextIndex>()) {
  Load(ReadWholeFile(filename));
}

NamesBINArchive::NamesBINArchive(std::span<const uint8_t> image, std::string source)
    : m_OriginalFileName(std::move(source)),
      m_ByOffset(std::make_unique<NameOffsetIndex>()),
      m_FirstByName(std::make_unique<NameTextIndex>()) {
  Load(image);
}

NamesBINArchive::~NamesBINArchive() { Dispose(); }

void NamesBINArchive::Load(std::span<const uint8_t> image) {
  ByteReader reader(image, m_OriginalFileName);
  // Offsets are 32-bit, so this limit keeps the positions cast below within range.
  if (image.size() > UINT32_MAX) reader.Fail("a names table cannot be larger than 4 GiB");
  reader.Require(NamesBINHeader::kSize, "the 20-byte header of the names table");
  NamesBINHeader header;
  const auto headerBytes = reader.ReadBytes(NamesBINHeader::kSize);
  std::copy(headerBytes.begin(), headerBytes.end(), header.bytes.begin());

  const uint32_t count = header.EntryCount();
  // Checked before the reserves, so a wild count cannot ask for huge memory. Dividing avoids the
  // overflow that multiplying the count could cause: 9 bytes behind the header hold at most 9 / 5
  // = 1 record, so a count of 2 fails.
  if (count > reader.Remaining() / kRecordOverhead) {
    reader.Fail("the header counts " + std::to_string(count) + " names, more than the " +
                std::to_string(reader.Remaining()) + " bytes behind it can hold");
  }
  // The texts of the names loaded live in one array, which every name and every record that
  // shares a name keeps alive: one allocation for the lot, and sharing a name touches one count.
  const auto texts = std::make_shared<std::vector<std::string>>();
  texts->reserve(count);  // never reallocated, so that the names' addresses stay
  m_ByOffset->Reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The count check assumes empty names, so longer ones can still use up the bytes early: 15
    // bytes pass for 2 names, but a first name of 8 characters takes 13 and leaves 2 for the next
    // key.
    if (reader.Remaining() < 4) reader.Fail("the file ends inside the key of " + NameCountText(i, count));
    const uint32_t key = reader.ReadU32();
    const size_t start = reader.Position();
    const auto rest = image.subspan(start);
    // When the file ends right after a key, the rest is empty and memchr returns null, which is
    // reported like a missing zero.
    const auto* zero = static_cast<const uint8_t*>(std::memchr(rest.data(), 0, rest.size()));
    if (zero == nullptr)
      reader.Fail(NameCountText(i, count) + " has no terminating zero byte before the end of the file");
    const auto length = static_cast<size_t>(zero - rest.data());
    texts->push_back(CodePage::ToUtf8({reinterpret_cast<const char*>(rest.data()), length}));
    // The offset is that of the text, after the key: the first text starts at byte 24, so 24 - 20
    // = 4. The aliasing shared_ptr points at one string but owns the whole array.
    m_Entries.emplace_back(static_cast<uint32_t>(start - NamesBINHeader::kSize), key,
                           std::shared_ptr<const std::string>(texts, &texts->back()));
    m_ByOffset->Add(m_Entries.back().Offset(), i);
    reader.Skip(length + 1);
  }
  m_Header = header;
  // The cast fits: below 4 GiB and at 5 bytes or more a record, the count stays under 859 million.
  m_Count = static_cast<int32_t>(count);
}

void NamesBINArchive::RequireHeader() const {
  if (!m_Header) throw Error("the names table " + m_OriginalFileName + " has been released");
}

const NamesBINHeader& NamesBINArchive::Header() const {
  RequireHeader();
  return *m_Header;
}

void NamesBINArchive::ThrowIndexOutOfRange(int32_t index) const {
  throw std::out_of_range("name index " + std::to_string(index) + " is out of range (the table has " +
                          std::to_string(m_Count) + " names)");
}

const NamesBINEntry& NamesBINArchive::LastEntry() const {
  if (m_Entries.empty()) {
    throw std::out_of_range("the names table " + m_OriginalFileName +
                            " has no names, so there is no offset to continue from");
  }
  return m_Entries.back();
}

uint32_t NamesBINArchive::NextOffset() const {
  const NamesBINEntry& last = LastEntry();
  // From the last text, skip its characters, its zero byte and the next key: "xyz" at 11 gives 11
  // + 3 + 5 = 19. The sum is 64-bit so that passing 4 GiB is seen instead of wrapping.
  const uint64_t next = uint64_t{last.Offset()} + StoredNameLength(last.Name()) + kRecordOverhead;
  if (next > UINT32_MAX) throw Error("the names table " + m_OriginalFileName + " is full (offsets past 4 GiB)");
  return static_cast<uint32_t>(next);
}

void NamesBINArchive::IndexEntry(uint32_t index) const {
  const NamesBINEntry& entry = m_Entries[index];
  // emplace leaves a key already present alone, so adding positions in ascending order keeps the
  // first match.
  m_FirstByEnum.emplace(entry.Enum(), index);
  m_FirstByName->Add(m_Entries, index);
}

// Const, yet it fills mutable members: the first lookup by key or text changes the object, which
// matters when threads share a table.
void NamesBINArchive::BuildIndexes() const {
  if (m_Indexed) return;
  m_FirstByEnum.reserve(m_Entries.size());
  m_FirstByName->Reserve(m_Entries.size());
  for (uint32_t i = 0; i < m_Entries.size(); ++i) IndexEntry(i);
  m_Indexed = true;
}

const NamesBINEntry* NamesBINArchive::GetEntryByEnum(uint32_t enumval) const {
  BuildIndexes();
  const auto found = m_FirstByEnum.find(enumval);
  return found == m_FirstByEnum.end() ? nullptr : &m_Entries[found->second];
}

const NamesBINEntry* NamesBINArchive::GetEntryByName(const std::string& name) const {
  BuildIndexes();
  return m_FirstByName->Find(m_Entries, name);
}

const NamesBINEntry* NamesBINArchive::GetEntryByOffset(uint32_t offset) const {
  // Needs no BuildIndexes, since Load and AddEntry fill this index directly.
  const auto found = m_ByOffset->Find(offset);
  return found ? &m_Entries[*found] : nullptr;
}

int32_t NamesBINArchive::GetEntryIndex(const NamesBINEntry* entry) const {
  if (entry == nullptr) return -1;
  const auto found = m_ByOffset->Find(entry->Offset());
  // Offsets repeat between tables, so the address decides: a copy, or another table's entry, with
  // the same offset gives -1.
  return found && &m_Entries[*found] == entry ? static_cast<int32_t>(*found) : -1;
}

const NamesBINEntry& NamesBINArchive::AddEntry(const std::string& name) {
  if (name.find('\0') != std::string::npos) throw Error("a name cannot contain a zero byte");
  // Both checks that can refuse the name come before the first change, so a refused name leaves
  // the list and m_Modified as they were.
  const uint32_t offset = NextOffset();
  m_Modified = true;
  // Growing a deque at its end leaves references to its elements valid, so entries handed out
  // earlier stay usable.
  m_Entries.emplace_back(offset, name);
  m_ByOffset->Add(offset, static_cast<uint32_t>(m_Entries.size() - 1));
  m_Count = static_cast<int32_t>(m_Entries.size());
  // Before the first lookup by key or text there is nothing to update: BuildIndexes will take in
  // this entry with the rest.
  if (m_Indexed) IndexEntry(static_cast<uint32_t>(m_Entries.size() - 1));
  return m_Entries.back();
}

std::vector<uint8_t> NamesBINArchive::SaveToBytes() {
  RequireHeader();
  // Taken before the header is touched, since it throws for a table without names.
  const uint32_t nextOffset = NextOffset();
  m_Header->SetEntryCount(static_cast<uint32_t>(m_Count));
  m_Header->SetNextOffset(nextOffset);
  ByteWriter writer(m_Header->bytes.size() + m_Entries.size() * 16);
  for (const uint8_t byte : m_Header->bytes) writer.WriteU8(byte);
  for (const NamesBINEntry& entry : m_Entries) {
    writer.WriteU32(entry.Enum());
    writer.WriteZText(entry.Name());
  }
  return writer.Take();
}

void NamesBINArchive::Save(const std::filesystem::path& filename) { WriteFileAtomically(filename, SaveToBytes()); }

// Clearing m_Indexed along with the maps makes a later lookup rebuild from the empty list and
// return null. Text obtained through SharedName stays alive, as its holder shares ownership.
void NamesBINArchive::Dispose() {
  m_Entries.clear();
  m_ByOffset->Clear();
  m_Count = 0;
  m_Header.reset();
  m_Indexed = false;
  m_FirstByEnum.clear();
  m_FirstByName->Clear();
}

}  // namespace Myrel::Archives
