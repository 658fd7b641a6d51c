/*
 * Checks that texts keep their exact stored bytes through reading, editing and writing, and that
 * damaged entries fail with a known source and offset. TextEntry builds entry bytes without using
 * BIGText, so the writer is not compared with itself. Most tests work on bytes in memory through
 * FromBytes; the last two go through archive entries, to cover the constructor that takes an entry
 * and ApplyToEntry.
 */
#include "myrel/text/BIGText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "testing/ArchiveBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::ContentManagement {
namespace {

using Bytes = std::vector<uint8_t>;

// Entry data built field by field: content as UTF-16 code units, 8-bit fields as raw bytes.
struct TextEntry {
  std::u16string content = {};
  std::string soundFile = {};
  std::string speaker = {};
  std::string identifier = {};
  std::vector<std::string> modifiers = {};
  std::vector<uint32_t> indices = {};  // the stored modifier indices; 0, 1, 2, ... when empty

  // Writes the fields in stored order without checking them, so a test can store what ToBytes
  // would not write, such as modifier indices out of sequence.
  Bytes Build() const {
    ByteWriter writer;
    for (const char16_t unit : content) writer.WriteU16(unit);
    writer.WriteU16(0);
    for (const auto* field : {&soundFile, &speaker, &identifier}) {
      writer.WriteU32(static_cast<uint32_t>(field->size()));
      writer.WriteString(*field);
    }
    writer.WriteU32(static_cast<uint32_t>(modifiers.size()));
    for (size_t i = 0; i < modifiers.size(); ++i) {
      // A non-empty index list needs one index for each modifier, since indices[i] is not
      // range-checked.
      writer.WriteU32(indices.empty() ? static_cast<uint32_t>(i) : indices[i]);
      writer.WriteZString(modifiers[i]);
    }
    return writer.Take();
  }
};

// Takes the bytes by value, so one full entry can be cut at many places. A size beyond the entry's
// would append zero bytes instead.
Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(BIGText, TheEighteenByteEmptyTextReadsEmptyAndWritesBackTheSameBytes) {
  // Two bytes of content terminator, three 4-byte lengths and a 4-byte modifier count: 2 + 12 + 4
  // = 18.
  const Bytes empty(18, 0);
  const auto text = BIGText::FromBytes(empty);
  EXPECT_EQ(text.Content(), "");
  EXPECT_EQ(text.SoundFile(), std::optional<std::string>(""));
  EXPECT_EQ(text.Speaker(), std::optional<std::string>(""));
  EXPECT_EQ(text.Identifier(), "");
  EXPECT_TRUE(text.Modifiers().empty());
  EXPECT_EQ(text.ToBytes(), empty);
}

TEST(BIGText, ANewTextHasUnsetSoundFileAndSpeakerAndWritesThemEmpty) {
  BIGText text;
  EXPECT_EQ(text.Content(), "");
  EXPECT_EQ(text.Identifier(), "");
  EXPECT_EQ(text.SoundFile(), std::nullopt);
  EXPECT_EQ(text.Speaker(), std::nullopt);
  EXPECT_TRUE(text.Modifiers().empty());
  // Unset and empty share one stored form, so a new text that is written and read again comes back
  // with both fields set to empty strings.
  EXPECT_EQ(text.ToBytes(), Bytes(18, 0));
}

TEST(BIGText, LineFeedsReadAsCarriageReturnLineFeedAndAreStoredBare) {
  const auto text = BIGText::FromBytes(TextEntry{u"A\nB\n"}.Build());
  EXPECT_EQ(text.Content(), "A\r\nB\r\n");

  BIGText edited = text;
  // Content() hands out carriage returns that are not stored, so setting its result must drop them
  // again, or each read and write would lengthen the entry.
  edited.SetContent(text.Content());
  EXPECT_EQ(edited.ToBytes(), TextEntry{u"A\nB\n"}.Build());
  edited.SetContent("x\ry\r\n\rz");
  EXPECT_EQ(edited.ToBytes(), TextEntry{u"xy\nz"}.Build());
}

TEST(BIGText, ModifiersAreWrittenWithTheirIndicesAndTerminators) {
  BIGText text;
  const std::vector<std::string> modifiers = {"x", "yz"};
  text.SetModifiers(modifiers);
  const Bytes data = text.ToBytes();
  // The modifier count starts at 14, after 2 bytes of content terminator and three empty fields of
  // 4 bytes. Then come index 0 with x and index 1 with yz.
  const Bytes tail(data.begin() + 14, data.end());
  EXPECT_EQ(tail, (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 'x', 0, 1, 0, 0, 0, 'y', 'z', 0}));
  EXPECT_EQ(BIGText::FromBytes(data).Modifiers(), modifiers);

  // The reader skips the stored index, whatever it holds; writing renumbers.
  TextEntry stored{u"", "", "", "", {"a", "b"}, {7, 0xFFFFFFFF}};
  const auto read = BIGText::FromBytes(stored.Build());
  EXPECT_EQ(read.Modifiers(), (std::vector<std::string>{"a", "b"}));
  stored.indices = {};
  EXPECT_EQ(read.ToBytes(), stored.Build());

  text.SetModifiers(std::vector<std::string>{"only"});
  EXPECT_EQ(text.Modifiers(), std::vector<std::string>{"only"});
}

TEST(BIGText, FieldsConvertBetweenUtf8AndTheirStoredEncodings) {
  BIGText text;
  text.SetContent("Grüße, ☃ 𝄞");
  text.SetSoundFile("voice\\Hérault_01.wav");
  text.SetSpeaker("Œdipe €");
  text.SetIdentifier("TEXT_QUEST_01");
  text.SetModifiers(std::vector<std::string>{"naïve"});

  // The speaker literal is split after \x8C because a hex escape takes in all hex digits that
  // follow, and the d of dipe is one.
  const TextEntry expected{u"Grüße, ☃ 𝄞",
                           "voice\\H\xE9rault_01.wav",
                           "\x8C"
                           "dipe \x80",
                           "TEXT_QUEST_01",
                           {"na\xEFve"}};
  EXPECT_EQ(text.ToBytes(), expected.Build());

  const auto read = BIGText::FromBytes(expected.Build());
  EXPECT_EQ(read.Content(), "Grüße, ☃ 𝄞");
  EXPECT_EQ(read.SoundFile(), "voice\\Hérault_01.wav");
  EXPECT_EQ(read.Speaker(), "Œdipe €");
  EXPECT_EQ(read.Identifier(), "TEXT_QUEST_01");
  EXPECT_EQ(read.Modifiers(), std::vector<std::string>{"naïve"});
}

TEST(BIGText, EveryStoredByteSurvivesReadingAndWritingBackThroughTheProperties) {
  std::string allHighBytes;
  for (int b = 0x80; b <= 0xFF; ++b) allHighBytes += static_cast<char>(b);
  // Values that a plain conversion could lose: surrogates without a partner, kept apart by the b;
  // all bytes from 0x80 to 0xFF; a zero inside a length-counted field; and the five bytes that
  // Windows-1252 leaves undefined.
  const TextEntry stored{std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDFFF), u'\n'},
                         allHighBytes,
                         std::string("with\0zero", 9),
                         "\x81\x8D\x8F\x90\x9D",
                         {allHighBytes, ""}};
  const Bytes data = stored.Build();
  auto text = BIGText::FromBytes(data);
  EXPECT_EQ(text.ToBytes(), data);

  // Writing straight back only passes on the kept bytes. Sending each field through its getter and
  // setter also forces the conversion to UTF-8 and back, which must lose nothing.
  text.SetContent(text.Content());
  text.SetSoundFile(*text.SoundFile());
  text.SetSpeaker(*text.Speaker());
  text.SetIdentifier(text.Identifier());
  text.SetModifiers(text.Modifiers());
  EXPECT_EQ(text.ToBytes(), data);
}

TEST(BIGText, CharactersWithoutAn8BitFormBecomeQuestionMarks) {
  BIGText text;
  text.SetSpeaker("snow ☃");
  EXPECT_EQ(text.Speaker(), "snow ?");
}

TEST(BIGText, RefusesAZeroThatWouldEndContentOrAModifierEarly) {
  BIGText text;
  text.SetContent("kept");
  text.SetModifiers(std::vector<std::string>{"kept"});
  EXPECT_THROW(text.SetContent(std::string("a\0b", 3)), Myrel::Error);
  // The bad string comes second, so the old list survives only if nothing is replaced before the
  // whole new list has been accepted.
  EXPECT_THROW(text.SetModifiers(std::vector<std::string>{"ok", std::string("a\0b", 3)}), Myrel::Error);
  EXPECT_EQ(text.Content(), "kept");
  EXPECT_EQ(text.Modifiers(), std::vector<std::string>{"kept"});
}

TEST(BIGText, DamagedEntriesRaiseFormatErrorsWithTheirOffset) {
  const Bytes full = TextEntry{u"Hi", "s.wav", "Bob", "ID", {"m1", "m2"}}.Build();
  // content 6 bytes, sound file 4 + 5, speaker 4 + 3, identifier 4 + 2, count at 28,
  // first modifier at 32 (index) and 36 (text), second at 39 and 43.
  Bytes hugeModifierCount = TextEntry{}.Build();
  // Little-endian from offset 14 this makes 0x3F0000FF modifiers, while the entry ends at 18,
  // right after the count.
  hugeModifierCount[14] = 0xFF;
  hugeModifierCount[17] = 0x3F;
  Bytes hugeSoundFile = TextEntry{}.Build();
  // The sound file's count lies at 2 to 5, so this sets its top bit: 0x80000000 bytes claimed and
  // 12 left.
  hugeSoundFile[5] = 0x80;

  struct Case {
    const char* name;
    Bytes data;
    uint64_t offset;
  };
  // Each offset is the start of the part that could not be read. Cut at 40, 8 bytes follow the
  // modifier count, too few for 2 modifiers of at least 5 bytes each (index and terminator), so
  // the list fails at 32. Cut at 42, 10 bytes follow, the count passes, and the second index fails
  // at 39 with 3 of its 4 bytes.
  const std::vector<Case> cases = {
      {"length 0", {}, 0},
      {"one byte", {'A'}, 0},
      {"content without terminator", {'A', 0, 'B', 0}, 0},
      {"content cut inside a unit", {'A', 0, 'B'}, 0},
      {"no sound file count", Cut(full, 6), 6},
      {"sound file past the end", Cut(full, 12), 10},
      {"huge sound file count", hugeSoundFile, 6},
      {"speaker past the end", Cut(full, 20), 19},
      {"no identifier", Cut(full, 22), 22},
      {"no modifier count", Cut(full, 28), 28},
      {"modifier count past the data", Cut(full, 40), 32},
      {"huge modifier count", hugeModifierCount, 18},
      {"modifier index cut", Cut(full, 42), 39},
      {"modifier without terminator", Cut(full, 45), 43},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      BIGText::FromBytes(c.data, "text 12");
      ADD_FAILURE() << "no error";
    } catch (const Myrel::FormatError& e) {
      EXPECT_EQ(e.Source(), "text 12");
      EXPECT_EQ(e.Offset(), c.offset) << e.what();
    }
  }
  EXPECT_NO_THROW(BIGText::FromBytes(full));
}

TEST(BIGText, DisposeLeavesAnEmptyTextAndMayBeCalledTwice) {
  auto text = BIGText::FromBytes(TextEntry{u"Hi", "s.wav", "Bob", "ID", {"m"}}.Build());
  text.Dispose();
  text.Dispose();
  EXPECT_EQ(text.Content(), "");
  EXPECT_EQ(text.SoundFile(), std::nullopt);
  EXPECT_TRUE(text.Modifiers().empty());
  EXPECT_EQ(text.ToBytes(), Bytes(18, 0));
}

// A one-bank text archive written to a file and opened, so that entry data is read from the file.
struct TextArchiveFile {
  explicit TextArchiveFile(std::vector<Testing::EntryDesc> entries) {
    Testing::ArchiveDesc desc;
    desc.banks.push_back({"TEXT_ENGLISH_MAIN", 1, 4, 0, std::move(entries), std::nullopt});
    Testing::WriteBytes(path, Testing::BuildBIG(desc));
    archive = std::make_unique<Archives::BIGArchive>(path.string(), Archives::OpenMode::ReadOnly);
  }
  Archives::AssetEntry& Entry(int32_t index) const { return (*archive)[0].Entries(index); }

  // The order matters: path is made from dir, both are ready when the constructor body writes the
  // file, and destruction runs in reverse, so the archive goes before dir.
  Testing::TempDir dir;
  std::filesystem::path path = dir / "text.big";
  std::unique_ptr<Archives::BIGArchive> archive;
};

TEST(BIGText, ReadsAnEntryFromItsArchiveAndWritesEditsBackAsItsDataOnly) {
  const Bytes hello = TextEntry{u"Hi\nthere", "hi.wav", "Bob", "TXT_HELLO", {"m"}}.Build();
  const Bytes empty(18, 0);
  TextArchiveFile file(
      {{0, 5, 0, "TXT_HELLO", 0, 9, {}, {1, 2}, hello, {}}, {0, 6, 0, "TXT_EMPTY", 0, 0, {}, {}, empty, {}}});
  Archives::AssetEntry& entry = file.Entry(0);

  BIGText text(entry);
  EXPECT_EQ(text.Content(), "Hi\r\nthere");
  EXPECT_EQ(text.SoundFile(), "hi.wav");
  EXPECT_EQ(text.Speaker(), "Bob");
  EXPECT_EQ(text.Identifier(), "TXT_HELLO");
  EXPECT_EQ(text.Modifiers(), std::vector<std::string>{"m"});

  text.SetSpeaker("Alice");
  text.ApplyToEntry(entry);
  EXPECT_EQ(entry.Data(), text.ToBytes());
  // Alice is two bytes longer than Bob, and no other field changed.
  EXPECT_EQ(entry.Length(), hello.size() + 2);
  EXPECT_EQ(entry.ID(), 5u);
  EXPECT_EQ(entry.DevSymbolName(), "TXT_HELLO");
  EXPECT_EQ(entry.DevCRC(), 9u);
  EXPECT_EQ(entry.SubHeader(), (Bytes{1, 2}));

  // Writing a second file and opening it shows that the edit reached the stored archive and that
  // the untouched neighbour kept its bytes.
  const auto copy = file.dir / "copy.big";
  file.archive->Recompile(copy.string());
  const Archives::BIGArchive reopened(copy.string(), Archives::OpenMode::ReadOnly);
  EXPECT_EQ(BIGText(reopened[0].Entries(0)).Speaker(), "Alice");
  EXPECT_EQ(reopened[0].Entries(1).Data(), empty);
}

TEST(BIGText, EntryErrorsNameTheEntryAndTheOffsetInItsData) {
  // Content takes 6 bytes and the sound file's count 4, so its text starts at 10 with only 2 of
  // its 6 bytes left.
  const Bytes cut = Cut(TextEntry{u"Hi", "hi.wav"}.Build(), 12);
  TextArchiveFile file({{0, 6, 0, "TXT_EMPTY", 0, 0, {}, {}, {}, {}}, {0, 7, 0, "TXT_CUT", 0, 0, {}, {}, cut, {}}});
  struct Case {
    int32_t index;
    std::string source;
    uint64_t offset;
  };
  const std::vector<Case> cases = {
      {0, "data of entry 'TXT_EMPTY' (ID 6) in " + file.path.string(), 0},
      {1, "data of entry 'TXT_CUT' (ID 7) in " + file.path.string(), 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    try {
      BIGText text(file.Entry(c.index));
      ADD_FAILURE() << "no error";
    } catch (const Myrel::FormatError& e) {
      EXPECT_EQ(e.Source(), c.source);
      EXPECT_EQ(e.Offset(), c.offset) << e.what();
    }
  }

  // An entry made in memory has no file to name.
  Archives::BIGArchive memory(0);
  memory.AddBank(std::make_unique<Archives::BIGBank>("TEXT", 1, 1, memory));
  Archives::AssetEntry fresh("TXT_NEW", 3, 0, memory[0]);
  EXPECT_THROW(
      {
        try {
          BIGText text(fresh);
        } catch (const Myrel::FormatError& e) {
          EXPECT_EQ(e.Source(), "data of entry 'TXT_NEW' (ID 3)");
          // Rethrown so that EXPECT_THROW still sees it; the inner catch is there only to check
          // the source.
          throw;
        }
      },
      Myrel::FormatError);
  BIGText().ApplyToEntry(fresh);
  EXPECT_EQ(fresh.Data(), Bytes(18, 0));
  EXPECT_EQ(BIGText(fresh).Content(), "");
}

}  // namespace
}  // namespace Myrel::ContentManagement
