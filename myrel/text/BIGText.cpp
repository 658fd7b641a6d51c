/*
 * Converts a text entry between its stored bytes and its fields. The object holds the stored form,
 * UTF-16LE content without its terminator and code page strings, and the getters and setters
 * translate from and to UTF-8 on each call. FromBytes and ToBytes have to agree on one order:
 * content, sound file, speaker, identifier, modifiers. Setters change only this object;
 * ApplyToEntry puts the result into an entry.
 */
#include "myrel/text/BIGText.h"

#include <limits>

#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/text/EntryData.h"

namespace Myrel::ContentManagement {

namespace {

// Looks for the terminator in whole 16-bit units, since a single zero byte is an ordinary half of
// many characters, then goes back to read the text in one piece. For "Hi" the scan ends 6 bytes
// on, and 6 - 2 leaves 4 bytes of content.
std::vector<uint8_t> ReadContent(ByteReader& reader) {
  const size_t start = reader.Position();
  for (;;) {
    if (reader.Remaining() < 2) reader.FailAt(start, "text content without its terminating 16-bit zero");
    if (reader.ReadU16() == 0) break;
  }
  const size_t length = reader.Position() - start - 2;
  reader.Seek(start);
  const auto units = reader.ReadBytes(length);
  reader.Skip(2);
  return {units.begin(), units.end()};
}

std::string ReadCountedField(ByteReader& reader) { return reader.ReadCountedString(reader.ReadU32()); }

// Stored counts have 32 bits; a plain cast would turn 2^32 + 1 into 1 and make the entry
// unreadable.
uint32_t Count32(size_t count, const char* what) {
  if (count > std::numeric_limits<uint32_t>::max()) {
    throw Error(std::string("text entry: ") + what + " is too long to store (" + std::to_string(count) + ")");
  }
  return static_cast<uint32_t>(count);
}

void WriteCountedField(ByteWriter& writer, const std::string& bytes, const char* what) {
  writer.WriteU32(Count32(bytes.size(), what));
  writer.WriteString(bytes);
}

// Counterpart of SetContent, which drops every '\r': "a\r\nb" is stored as "a\nb" and given back
// as "a\r\nb".
std::string CrLf(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

BIGText BIGText::FromBytes(std::span<const uint8_t> data, const std::string& source) {
  if (data.empty()) throw FormatError(source, 0, "the text entry is empty");
  ByteReader reader(data, source);
  BIGText text;
  text.m_Content = ReadContent(reader);
  text.m_SoundFile = ReadCountedField(reader);
  text.m_Speaker = ReadCountedField(reader);
  text.m_Identifier = ReadCountedField(reader);
  // Each modifier takes at least its index and its terminator.
  text.m_ModCount = static_cast<uint32_t>(reader.RequireCount(reader.ReadU32(), 5, "modifiers"));
  text.m_Modifiers.reserve(text.m_ModCount);
  for (uint32_t i = 0; i < text.m_ModCount; ++i) {
    // The stored index is not used; the order in the entry counts, and ToBytes numbers the
    // modifiers from 0 again.
    reader.Skip(4);
    text.m_Modifiers.push_back(reader.ReadZString());
  }
  return text;
}

BIGText::BIGText(Archives::AssetEntry& ent) : BIGText(FromBytes(EntryData(ent), EntryDataSource(ent))) {}

void BIGText::ApplyToEntry(Archives::AssetEntry& entry) const { entry.SetData(ToBytes()); }

// An absent sound file or speaker is written with length 0, so reading the bytes back gives an
// empty string rather than none.
std::vector<uint8_t> BIGText::ToBytes() const {
  const std::string empty;
  const std::string& soundFile = m_SoundFile ? *m_SoundFile : empty;
  const std::string& speaker = m_Speaker ? *m_Speaker : empty;
  // Terminator, three lengths and the modifier count: "Hi" alone takes 4 + 2 + 12 + 4 = 22 bytes,
  // and a modifier "ab" adds 4 + 2 + 1 = 7.
  size_t size = m_Content.size() + 2 + 3 * 4 + soundFile.size() + speaker.size() + m_Identifier.size() + 4;
  for (const auto& modifier : m_Modifiers) size += 4 + modifier.size() + 1;

  ByteWriter writer(size);
  writer.WriteBytes(m_Content);
  writer.WriteU16(0);
  WriteCountedField(writer, soundFile, "the sound file");
  WriteCountedField(writer, speaker, "the speaker");
  WriteCountedField(writer, m_Identifier, "the identifier");
  writer.WriteU32(Count32(m_Modifiers.size(), "the modifier list"));
  for (uint32_t i = 0; i < m_Modifiers.size(); ++i) {
    writer.WriteU32(i);
    writer.WriteZString(m_Modifiers[i]);
  }
  return writer.Take();
}

std::string BIGText::Content() const { return CrLf(CodePage::Utf16LeToUtf8(m_Content)); }

void BIGText::SetContent(std::string_view utf8) {
  if (utf8.find('\0') != std::string_view::npos) {
    throw Error("text content cannot hold U+0000: it would end the stored text early");
  }
  std::string bare;
  bare.reserve(utf8.size());
  for (const char c : utf8) {
    if (c != '\r') bare += c;
  }
  m_Content = CodePage::Utf8ToUtf16Le(bare);
}

std::optional<std::string> BIGText::SoundFile() const {
  if (!m_SoundFile) return std::nullopt;
  return CodePage::ToUtf8(*m_SoundFile);
}

void BIGText::SetSoundFile(std::string_view utf8) { m_SoundFile = CodePage::FromUtf8(utf8); }

std::optional<std::string> BIGText::Speaker() const {
  if (!m_Speaker) return std::nullopt;
  return CodePage::ToUtf8(*m_Speaker);
}

void BIGText::SetSpeaker(std::string_view utf8) { m_Speaker = CodePage::FromUtf8(utf8); }

std::string BIGText::Identifier() const { return CodePage::ToUtf8(m_Identifier); }

void BIGText::SetIdentifier(std::string_view utf8) { m_Identifier = CodePage::FromUtf8(utf8); }

std::vector<std::string> BIGText::Modifiers() const {
  std::vector<std::string> modifiers;
  modifiers.reserve(m_Modifiers.size());
  for (const auto& modifier : m_Modifiers) modifiers.push_back(CodePage::ToUtf8(modifier));
  return modifiers;
}

void BIGText::SetModifiers(std::span<const std::string> modifiers) {
  std::vector<std::string> stored;
  stored.reserve(modifiers.size());
  for (const auto& modifier : modifiers) {
    if (modifier.find('\0') != std::string::npos) {
      throw Error("a text modifier cannot hold U+0000: it would end the stored modifier early");
    }
    stored.push_back(CodePage::FromUtf8(modifier));
  }
  // Reached only when every modifier has passed, so a refused one leaves the old list and count in
  // place.
  m_ModCount = Count32(stored.size(), "the modifier list");
  m_Modifiers = std::move(stored);
}

// Leaves an empty text that can be filled again; its sound file and speaker are absent, not empty.
void BIGText::Dispose() {
  m_Content = {};
  m_SoundFile.reset();
  m_Speaker.reset();
  m_Identifier = {};
  m_Modifiers = {};
  m_ModCount = 0;
}

}  // namespace Myrel::ContentManagement
