#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/common/Error.h"
#include "myrel/text/BIGText.h"
#include "myrel/text/BIGTextGroup.h"

namespace Myrel::Archives {
class AssetEntry;
}

namespace Myrel::ContentManagement {

enum class TextEntryKind { Text, Group, Unreadable };

// What an entry of the text archive holds. The layout of an entry is not recorded anywhere but
// in its bytes, so it is told from them: an entry that reads as a text using all of its data is a
// text, else one that reads as a group using all of its data is a group (an empty text of 18
// bytes is no group, whose length would be 4 + 4 x its first word; a group is no text, whose
// fields would have to end exactly at its end). Entries with bytes after their fields are taken
// as a text, then as a group; what reads as neither is unreadable.
class MYREL_CM_API TextEntryContent {
 public:
  // Reads the entry's data (from its archive's file when it is not in memory); errors name the
  // entry. Failing to get the data at all is not a kind of entry: its error is raised.
  explicit TextEntryContent(Archives::AssetEntry& entry);
  // Tells an entry's data; `source` names the entry in the errors kept.
  static TextEntryContent FromBytes(std::span<const uint8_t> data, const std::string& source);

  TextEntryKind Kind() const;
  // The decoded text or group; none unless the entry is of that kind.
  std::optional<BIGText>& Text() { return m_Text; }
  const std::optional<BIGText>& Text() const { return m_Text; }
  std::optional<BIGTextGroup>& Group() { return m_Group; }
  const std::optional<BIGTextGroup>& Group() const { return m_Group; }
  // Why the data does not read as a text, with the source and the offset where reading stopped;
  // an unreadable entry always has it.
  const std::optional<FormatError>& TextError() const { return m_TextError; }

 private:
  TextEntryContent() = default;

  std::optional<BIGText> m_Text;
  std::optional<BIGTextGroup> m_Group;
  std::optional<FormatError> m_TextError;
};

}  // namespace Myrel::ContentManagement
