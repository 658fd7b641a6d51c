/*
 * Checks how the bytes of a text archive entry are told apart as text, group or neither, and what
 * is kept of each. Small helpers assemble the data, and the tests pass it to FromBytes and compare
 * the kind, the decoded value and the reading error. The last test goes through an AssetEntry in
 * an in-memory archive instead, which covers the constructor and the source name it gives to
 * errors.
 */
#include "myrel/text/TextEntryContent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/ByteWriter.h"

namespace Myrel::ContentManagement {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Join(Bytes bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

// Content "Hi", sound file "hi.wav", no speaker, identifier "TXT_HI", the modifier "m".
Bytes Hello() {
  ByteWriter writer;
  for (const char16_t unit : std::u16string(u"Hi")) writer.WriteU16(unit);
  writer.WriteU16(0);
  for (const std::string field : {"hi.wav", "", "TXT_HI"}) {
    // These fields are a 32-bit length followed by the characters, so the empty speaker takes up
    // just four zero bytes. The content above has no length and ends at a 16-bit zero instead.
    writer.WriteU32(static_cast<uint32_t>(field.size()));
    writer.WriteString(field);
  }
  writer.WriteU32(1);
  writer.WriteU32(0);
  writer.WriteZString("m");
  return writer.Take();
}

// Writes the count, then the IDs, 4 + 4 x n bytes in all: {5, 6} gives the words 2, 5, 6 in 12
// bytes.
Bytes Group(const std::vector<uint32_t>& ids) {
  ByteWriter writer;
  writer.WriteU32(static_cast<uint32_t>(ids.size()));
  for (const uint32_t id : ids) writer.WriteU32(id);
  return writer.Take();
}

const char* KindName(TextEntryKind kind) {
  return kind == TextEntryKind::Text ? "text" : kind == TextEntryKind::Group ? "group" : "unreadable";
}

TEST(TextEntryContent, EntriesAreToldByWhatUsesAllTheirData) {
  struct Case {
    const char* what;
    Bytes data;
    TextEntryKind kind;
    bool textError;  // whether reading as a text failed
  };
  // When both readings use all the data, text wins. In the 20-byte case the first word is 4, so a
  // group needs 4 + 4 x 4 = 20 bytes; a text needs 2 for its character, 2 for the terminator, 12
  // for three lengths and 4 for the modifier count, also 20.
  const std::vector<Case> cases = {
      {"a text", Hello(), TextEntryKind::Text, false},
      {"a group (no text: its second word would be a count running past the end)", Group({5, 6}), TextEntryKind::Group,
       true},
      {"the empty text of 18 bytes, whose first word would count a group of none", Bytes(18, 0), TextEntryKind::Text,
       false},
      // Content U+0004, three empty fields and no modifiers; or four IDs of 0.
      {"20 bytes that are a whole text and a whole group", Join({4, 0}, Bytes(18, 0)), TextEntryKind::Text, false},
      {"a text with bytes after its fields, which also reads as a group", Join(Bytes(18, 0), {0xFF, 0xFF}),
       TextEntryKind::Text, false},
      {"a text with bytes after its fields", Join(Hello(), {0xEE}), TextEntryKind::Text, false},
      {"a group with bytes after its fields", Join(Group({}), {0xFF}), TextEntryKind::Group, true},
      {"neither: one byte", Bytes{0x01}, TextEntryKind::Unreadable, true},
      {"neither: a text cut short and a group counting past the end", Bytes{5, 0, 0, 0, 1, 0, 0, 0},
       TextEntryKind::Unreadable, true},
      {"neither: no data", Bytes{}, TextEntryKind::Unreadable, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = TextEntryContent::FromBytes(c.data, "entry");
    EXPECT_STREQ(KindName(read.Kind()), KindName(c.kind));
    EXPECT_EQ(read.Text().has_value(), c.kind == TextEntryKind::Text);
    EXPECT_EQ(read.Group().has_value(), c.kind == TextEntryKind::Group);
    EXPECT_EQ(read.TextError().has_value(), c.textError);
    if (read.Text() && read.Text()->ToBytes().size() == c.data.size()) {
      EXPECT_EQ(read.Text()->ToBytes(), c.data) << "a text using all its data writes it back";
    }
  }
}

TEST(TextEntryContent, KeepsTheDecodedTextOrGroup) {
  const auto text = TextEntryContent::FromBytes(Hello(), "entry");
  // ASSERT rather than EXPECT, since the lines below dereference the optional and must not run
  // when it is empty.
  ASSERT_TRUE(text.Text());
  EXPECT_EQ(text.Text()->Content(), "Hi");
  EXPECT_EQ(text.Text()->Identifier(), "TXT_HI");
  EXPECT_EQ(text.Text()->Modifiers(), std::vector<std::string>{"m"});
  const auto group = TextEntryContent::FromBytes(Group({5, 6}), "entry");
  ASSERT_TRUE(group.Group());
  EXPECT_EQ(group.Group()->Entries(), (std::vector<uint32_t>{5, 6}));
}

TEST(TextEntryContent, UnreadableEntriesKeepTheTextReadersErrorWithItsOffset) {
  struct Case {
    Bytes data;
    uint64_t offset;
    std::string detail;
  };
  // In the last case bytes 0 to 3 are a character and its terminator, and bytes 4 to 7 give a
  // string length of 1. The string would start at offset 8, where no data is left. As a group, a
  // count of 5 would need 24 bytes.
  const std::vector<Case> cases = {
      {{}, 0, "the text entry is empty"},
      {{0x01}, 0, "text content without its terminating 16-bit zero"},
      {{5, 0, 0, 0, 1, 0, 0, 0}, 8, "data ends inside a string (1 bytes needed, 0 left)"},
  };
  for (const auto& c : cases) {
    const auto read = TextEntryContent::FromBytes(c.data, "entry 'X'");
    ASSERT_TRUE(read.TextError());
    EXPECT_EQ(read.TextError()->Source(), "entry 'X'");
    EXPECT_EQ(read.TextError()->Offset(), c.offset);
    EXPECT_EQ(read.TextError()->Detail(), c.detail);
  }
}

TEST(TextEntryContent, AnEntrysErrorsNameTheEntry) {
  Archives::BIGArchive memory(0);
  memory.AddBank(std::make_unique<Archives::BIGBank>("TEXT", 1, 1, memory));
  Archives::AssetEntry entry("TXT_NEW", 3, 0, memory[0]);
  const Bytes group = Group({7});
  entry.SetData(group);
  // The words 1 and 7 are a whole group of 8 bytes; as a text, the 7 would be a string length with
  // nothing after it.
  EXPECT_EQ(TextEntryContent(entry).Kind(), TextEntryKind::Group);
  entry.SetData(Bytes{0x01});
  const TextEntryContent unreadable(entry);
  EXPECT_EQ(unreadable.Kind(), TextEntryKind::Unreadable);
  ASSERT_TRUE(unreadable.TextError());
  EXPECT_EQ(unreadable.TextError()->Source(), "data of entry 'TXT_NEW' (ID 3)");
}

}  // namespace
}  // namespace Myrel::ContentManagement
