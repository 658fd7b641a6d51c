/*
 * Builds the sample's text archive: one bank of numbered texts, followed by two groups that list
 * those texts by ID. WriteTexts numbers the entries and hands each index to MakeText, which draws
 * on a fixed table of lines. Each entry gets its content before it moves into the bank, and the
 * archive is saved once both groups are in.
 */
#include <cstdio>
#include <memory>
#include <vector>

#include "myrel/archives/AssetEntry.h"
#include "myrel/text/BIGText.h"
#include "myrel/text/BIGTextGroup.h"
#include "tools/sample/SampleWriters.h"

namespace Myrel::Samples {

namespace {

using Archives::AssetEntry;
using Archives::BIGArchive;
using Archives::BIGBank;
using ContentManagement::BIGText;
using ContentManagement::BIGTextGroup;

// Lines said by a few speakers, with line breaks, modifiers and letters beyond ASCII that
// Windows-1252 holds (é ü ë — €).
struct Line {
  const char* speaker;
  const char* content;
  std::vector<std::string> modifiers;
};

// Built on the first call and kept until the program ends, so the reference MakeText takes stays
// valid.
const std::vector<Line>& Lines() {
  static const std::vector<Line> lines = {
      {"Guard", "Halt! Who goes there?", {}},
      {"Guard", "The gate opens at dawn.\nCome back then.", {}},
      {"Merchant", "Fresh bread, only [PRICE] gold!", {"[PRICE]"}},
      {"Merchant", "A fine blade for [NAME], at €12 — a bargain.", {"[NAME]"}},
      {"Zoë", "Have you seen my brother in the café?", {}},
      {"Zoë", "Thank you, [NAME].\nI will not forget this.", {"[NAME]"}},
      {"Brother Müller", "Peace be with you, traveller.", {}},
      {"Brother Müller", "The abbey's naïve novices\nwill show you the way.", {}},
  };
  return lines;
}

BIGText MakeText(const std::string& symbol, uint32_t index) {
  // Wraps round the table of eight lines: index 9 gives element 1, the Guard's second line.
  const Line& line = Lines()[index % Lines().size()];
  BIGText text;
  text.SetContent(line.content);
  text.SetSpeaker(line.speaker);
  char sound[32];
  // Counts from one, as the symbols do: index 0 gives speech/line_0001.wav for TXT_LINE_0001.
  std::snprintf(sound, sizeof sound, "speech/line_%04u.wav", index + 1);
  text.SetSoundFile(sound);
  text.SetIdentifier(symbol);
  text.SetModifiers(line.modifiers);
  return text;
}

void AddGroup(BIGBank& bank, uint32_t id, const std::string& symbol, const std::vector<uint32_t>& members) {
  BIGTextGroup group;
  group.SetEntries(members);
  auto entry = std::make_unique<AssetEntry>(symbol, id, kTextGroupType, bank);
  // Must come before the move below, which leaves `entry` null.
  group.ApplyToEntry(*entry);
  bank.AddEntry(std::move(entry));
}
}  // namespace

void WriteTexts(const std::filesystem::path& path, uint32_t scale) {
  BIGArchive archive(0);
  BIGBank& bank = AddBank(archive, "TEXT_ENGLISH_MAIN", 1);
  const uint32_t count = kTextsPerScale * scale;
  std::vector<uint32_t> greetings, farewells;
  // At scale 1 the 24 texts take IDs 1 to 24: the odd IDs become greetings, the even ones
  // farewells.
  for (uint32_t i = 0; i < count; ++i) {
    char symbol[32];
    std::snprintf(symbol, sizeof symbol, "TXT_LINE_%04u", i + 1);
    auto entry = std::make_unique<AssetEntry>(symbol, i + 1, kTextType, bank);
    MakeText(symbol, i).ApplyToEntry(*entry);
    bank.AddEntry(std::move(entry));
    (i % 2 == 0 ? greetings : farewells).push_back(i + 1);
  }
  // The groups' IDs follow the last text: 25 and 26 after 24 texts.
  AddGroup(bank, count + 1, "GROUP_GREETINGS", greetings);
  AddGroup(bank, count + 2, "GROUP_FAREWELLS", farewells);
  SaveWithTypeTables(archive, path);
}

}  // namespace Myrel::Samples
