/*
 * Decides from the bytes alone whether an entry is a text or a group. A reading that accounts for
 * the whole data wins, text before group; failing that, one that leaves bytes over is taken, again
 * text first. FromBytes sets at most one of the two.
 */
#include "myrel/text/TextEntryContent.h"

#include <utility>

#include "myrel/text/EntryData.h"

namespace Myrel::ContentManagement {

TextEntryContent::TextEntryContent(Archives::AssetEntry& entry)
    : TextEntryContent(FromBytes(EntryData(entry), EntryDataSource(entry))) {}

TextEntryContent TextEntryContent::FromBytes(std::span<const uint8_t> data, const std::string& source) {
  TextEntryContent read;
  std::optional<BIGText> text;
  try {
    text.emplace(BIGText::FromBytes(data, source));
    if (text->ToBytes().size() == data.size()) {
      read.m_Text = std::move(text);
      return read;
    }
  } catch (const FormatError& failure) {
    // Kept even when the data then reads as a group.
    read.m_TextError = failure;
  }
  std::optional<BIGTextGroup> group;
  try {
    group.emplace(BIGTextGroup::FromBytes(data, source));
  } catch (const FormatError&) {
  }
  // A group of 2 IDs fits exactly at 4 + 8 = 12 bytes.
  if (group && 4 + 4 * group->Entries().size() == data.size()) {
    read.m_Group = std::move(group);
  } else if (text) {
    read.m_Text = std::move(text);
  } else if (group) {
    read.m_Group = std::move(group);
  }
  return read;
}

TextEntryKind TextEntryContent::Kind() const {
  if (m_Text) return TextEntryKind::Text;
  if (m_Group) return TextEntryKind::Group;
  return TextEntryKind::Unreadable;
}

}  // namespace Myrel::ContentManagement
