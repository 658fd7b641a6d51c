/*
 * Feeds two targets: shader_disasm gets bare shader programs, and text gets text entries, text
 * groups and shader entries. The programs are written as 32-bit tokens, and two of them are used
 * again, wrapped as entries, for the second target. Texts and groups are filled through their
 * setters and serialized by the library, while a shader entry is laid out field by field here.
 */
#include <cstring>
#include <initializer_list>

#include "fuzz/seeds/Seeds.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/text/BIGText.h"
#include "myrel/text/BIGTextGroup.h"

namespace Myrel::Fuzz {

namespace {

// Copies the tokens in the machine's own byte order, four bytes each. On a little-endian machine
// 0xFFFE0101 becomes 01 01 FE FF.
Seed FromTokens(std::initializer_list<uint32_t> tokens) {
  Seed bytes(tokens.size() * 4);
  std::memcpy(bytes.data(), std::data(tokens), bytes.size());
  return bytes;
}

// Small shader programs of each kind, hand-assembled: vs_1_1 with the implicit a0.x, vs_2_0 with a
// loop and relative addressing, ps_1_4 with phase and co-issue, ps_3_0 with predication.
std::vector<Seed> ShaderSeeds() {
  // The order matters: TextSeeds picks programs 0 and 3 by position. Each program closes with the
  // end token 0x0000FFFF.
  return {
      FromTokens({0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x00000014, 0xC00F0000, 0x90E40000, 0xA0E40000,
                  0x00000001, 0x800F0000, 0xA0E42005, 0x0000FFFF}),
      FromTokens({0xFFFE0200, 0x0003FFFE, 0x42415443, 0x00000000, 0x00000000, 0x0200001F, 0x80000000,
                  0x900F0000, 0x0200001B, 0xF0E40800, 0xF0E40000, 0x03000001, 0x800F0000, 0xA0E42014,
                  0xF0E40800, 0x0000001D, 0x02000001, 0xE0030000, 0x90E40000, 0x0000FFFF}),
      FromTokens({0xFFFF0104, 0x00000051, 0xA00F0000, 0x3F800000, 0x3F000000, 0x00000000, 0xBF800000,
                  0x00000042, 0x800F0000, 0xB0E40000, 0x0000FFFD, 0x00000004, 0x80170000, 0x84E40000,
                  0x80E40001, 0xA0E40000, 0x40000001, 0x80080000, 0x86FF0001, 0x0000FFFF}),
      FromTokens({0xFFFF0300, 0x0200001F, 0x80000005, 0x90030000, 0x0200001F, 0x90000000, 0xA00F0800,
                  0x0303005E, 0xB00F1000, 0x90E40000, 0xA0E40000, 0x14000042, 0x800F0000, 0xBD001000,
                  0x90E40000, 0xA0E40800, 0x02000001, 0x800F0800, 0x80E40000, 0x0000FFFF}),
  };
}

const RegisterSeeds kShaderDisasm("shader_disasm", ShaderSeeds);

using ContentManagement::BIGText;
using ContentManagement::BIGTextGroup;

// Sound file and identifier are fixed; content, speaker and modifiers vary between seeds. An empty
// modifier list is one of the cases used.
Seed Text(const std::string& content, const std::string& speaker, std::vector<std::string> modifiers) {
  BIGText text;
  text.SetContent(content);
  text.SetSoundFile("voice\\line_0001.wav");
  text.SetSpeaker(speaker);
  text.SetIdentifier("TEXT_QUEST_0001");
  text.SetModifiers(modifiers);
  return text.ToBytes();
}

// The ids may be empty, which gives the group without entries that TextSeeds includes.
Seed Group(std::vector<uint32_t> ids) {
  BIGTextGroup group;
  group.SetEntries(ids);
  return group.ToBytes();
}

// A shader entry: program length, program, 4 unread bytes, zero-terminated tag.
Seed ShaderEntry(const Seed& program, const std::string& tag) {
  // Besides program and tag the entry needs nine bytes, two four-byte words and the terminating
  // zero, so 16 leaves room to spare.
  ByteWriter writer(program.size() + tag.size() + 16);
  writer.WriteU32(static_cast<uint32_t>(program.size()));
  writer.WriteBytes(program);
  writer.WriteU32(0);
  writer.WriteZString(tag);
  return writer.Take();
}

std::vector<Seed> TextSeeds() {
  const auto shaders = ShaderSeeds();
  // Seed(18, 0) needs its parentheses: it is 18 zero bytes, where braces would make the two bytes
  // 18 and 0. The second text mixes a line break with characters outside ASCII, and the second
  // group includes the largest 32-bit id.
  return {
      Seed(18, 0),
      Text("Hello", "Guard", {}),
      Text("First line\r\nSecond line, caf\u00e9 \u2603", "Maze", {"x", "yz"}),
      Group({}),
      Group({1, 2, 0xFFFFFFFF}),
      ShaderEntry(shaders[0], "Bloom"),
      ShaderEntry(shaders[3], "Water"),
  };
}

const RegisterSeeds kText("text", TextSeeds);

}  // namespace

}  // namespace Myrel::Fuzz
