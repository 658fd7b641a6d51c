#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::Archives {
class AssetEntry;
}

namespace Myrel::ContentManagement {

// A text entry of the text archive: a localised text with the name of its sound file, its
// speaker, an identifier and a list of modifier strings.
//
// Entry data, little-endian, without gaps:
//   content     UTF-16LE code units ending with one 16-bit zero
//   sound file  u32 byte count n, n bytes of 8-bit text, no terminator
//   speaker     the same
//   identifier  the same
//   u32 modifier count m, then m times: u32 index (written 0, 1, 2, ...; ignored when read) and
//   the modifier's 8-bit text ending with one zero byte
//
// 8-bit text is Windows-1252 and every string of the interface is UTF-8; the fields keep the
// stored bytes, so that an entry read and written back is byte-identical. Stored content uses a
// bare line feed, callers see carriage return + line feed.
class MYREL_CM_API BIGText {
 public:
  // An empty text: content and identifier empty, no modifiers, sound file and speaker unset.
  BIGText() = default;

  // Reads the entry's data (from its archive's file when it is not in memory). Data of length
  // 0, or counts and terminators that run past its end, raise Myrel::FormatError naming the
  // entry and the offset in its data.
  explicit BIGText(Archives::AssetEntry& ent);

  // Reads an entry's data; `source` names the entry in errors. Data of length 0, or counts and
  // terminators that run past its end, raise Myrel::FormatError.
  static BIGText FromBytes(std::span<const uint8_t> data, const std::string& source = "text entry");

  // The entry data built from the fields; an unset sound file or speaker is written empty.
  std::vector<uint8_t> ToBytes() const;

  // Sets the entry's data to ToBytes(); its header and sub-header stay as they are.
  void ApplyToEntry(Archives::AssetEntry& entry) const;

  // Every line feed reads as carriage return + line feed; setting removes every carriage
  // return. Content cannot hold U+0000, which would end it early (Myrel::Error).
  std::string Content() const;
  void SetContent(std::string_view utf8);

  std::optional<std::string> SoundFile() const;
  void SetSoundFile(std::string_view utf8);
  std::optional<std::string> Speaker() const;
  void SetSpeaker(std::string_view utf8);
  std::string Identifier() const;
  void SetIdentifier(std::string_view utf8);

  // Setting drops every old modifier. A modifier cannot hold U+0000, its terminator
  // (Myrel::Error).
  std::vector<std::string> Modifiers() const;
  void SetModifiers(std::span<const std::string> modifiers);

  // Frees every field, leaving an empty text; may be called twice.
  void Dispose();

 private:
  std::vector<uint8_t> m_Content;  // UTF-16LE code units, without the terminator
  std::optional<std::string> m_SoundFile;
  std::optional<std::string> m_Speaker;
  std::string m_Identifier;
  std::vector<std::string> m_Modifiers;
  uint32_t m_ModCount = 0;
};

}  // namespace Myrel::ContentManagement
