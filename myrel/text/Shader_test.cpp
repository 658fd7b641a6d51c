/*
 * Checks how an entry is split into program, gap and tag, and which offset an error names when one
 * of them is cut short. Entry builds the stored bytes and can leave out the tag's terminator.
 * Expected listings come from the disassembler itself, so these tests cover what Shader passes to
 * it and keeps, and little of the listing's format.
 */
#include "myrel/text/Shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/ShaderDisassembler.h"
#include "testing/ArchiveBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::ContentManagement {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Tokens(std::initializer_list<uint32_t> tokens) {
  Bytes bytes(tokens.size() * 4);
  // Copies the tokens in the machine's own byte order, which matches the stored stream only on a
  // little-endian machine.
  std::memcpy(bytes.data(), std::data(tokens), bytes.size());
  return bytes;
}

// vs_2_0: dcl_position v0; mov oPos, v0; end.
const Bytes kProgram =
    Tokens({0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000, 0x02000001, 0xC00F0000, 0x90E40000, 0x0000FFFF});

const std::string kGap(4, '\0');

// The gap's length is not checked, so a test can pass fewer than 4 bytes to end the entry inside
// it.
Bytes Entry(const Bytes& program, const std::string& gap, const std::string& tag, bool terminated = true) {
  ByteWriter writer(64);
  writer.WriteU32(static_cast<uint32_t>(program.size()));
  writer.WriteBytes(program);
  writer.WriteString(gap);
  writer.WriteString(tag);
  if (terminated) writer.WriteU8(0);
  return writer.Take();
}

std::string Html(const Bytes& program) {
  return gfx::ShaderDisassembler::Disassemble(program, gfx::ShaderListingStyle::Html).Text;
}

TEST(Shader, TheTagBeginsFourBytesAfterTheProgram) {
  const auto shader = Shader::FromBytes(Entry(kProgram, "GAP!", "Bloom"));
  EXPECT_EQ(shader.Tag(), "Bloom");
  EXPECT_EQ(Bytes(shader.Program().begin(), shader.Program().end()), kProgram);
  EXPECT_EQ(shader.Disassembly(), Html(kProgram));
  EXPECT_NE(shader.Disassembly().find(">dcl_position</span>"), std::string::npos);
}

TEST(Shader, TheTagIs8BitText) {
  EXPECT_EQ(Shader::FromBytes(Entry(kProgram, kGap, "caf\xE9")).Tag(), "café");
  // The smallest entry that reads: a program length of 0, the 4-byte gap and the tag's terminator,
  // 9 bytes in all.
  EXPECT_EQ(Shader::FromBytes(Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0}).Tag(), "");
}

TEST(Shader, AProgramTheDisassemblerCannotFinishStillGivesItsListing) {
  // Dropping the end token leaves 7 tokens of 4 bytes. The 28 in the listing's error line
  // therefore counts from the start of the program, not of the entry.
  const Bytes cut(kProgram.begin(), kProgram.end() - 4);
  const auto shader = Shader::FromBytes(Entry(cut, kGap, "t"));
  EXPECT_EQ(shader.Disassembly(), Html(cut));
  EXPECT_NE(shader.Disassembly().find("mov"), std::string::npos);
  EXPECT_NE(shader.Disassembly().find("// error at offset 28: the program ends without its end token"),
            std::string::npos);
}

TEST(Shader, TheDataAndLayoutConstructorsGiveAnEmptyShader) {
  const Shader fromPointer(kProgram.data(), static_cast<uint32_t>(kProgram.size()), "layout");
  const Shader fromArray(kProgram, "layout");
  for (const Shader* shader : {&fromPointer, &fromArray}) {
    EXPECT_EQ(shader->Disassembly(), "");
    EXPECT_EQ(shader->Tag(), std::nullopt);
    EXPECT_TRUE(shader->Program().empty());
  }
}

TEST(Shader, EntriesCutShortRaiseFormatErrors) {
  const Bytes full = Entry(kProgram, kGap, "tag");
  struct Case {
    const char* name;
    Bytes data;
    uint64_t offset;
  };
  // The program takes 8 x 4 = 32 bytes after its 4-byte length, so the gap starts at 36 and the
  // tag at 40. Cut to 20 bytes, the entry holds 16 of the program's 32, and the error names the
  // program's start, 4.
  const std::vector<Case> cases = {
      {"empty", {}, 0},
      {"program past the end", Bytes(full.begin(), full.begin() + 20), 4},
      {"gap missing", Entry(kProgram, std::string(2, '\0'), "", false), 36},
      {"tag missing", Entry(kProgram, kGap, "", false), 40},
      {"tag without terminator", Entry(kProgram, kGap, "tag", false), 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Shader::FromBytes(c.data, "shader 7");
      ADD_FAILURE() << "no error";
    } catch (const Myrel::FormatError& e) {
      EXPECT_EQ(e.Source(), "shader 7");
      EXPECT_EQ(e.Offset(), c.offset) << e.what();
    }
  }
}

TEST(Shader, DisposeFreesTheProgramAndTheListing) {
  auto shader = Shader::FromBytes(Entry(kProgram, kGap, "tag"));
  shader.Dispose();
  shader.Dispose();
  EXPECT_EQ(shader.Disassembly(), "");
  EXPECT_TRUE(shader.Program().empty());
}

TEST(Shader, ReadsAnEntryFromItsArchive) {
  Testing::TempDir dir;
  Testing::ArchiveDesc desc;
  desc.banks.push_back({"SHADERS", 1, 4, 0, {}, std::nullopt});
  desc.banks[0].entries.push_back({0, 3, 2, "SH_BLOOM", 0, 0, {}, {}, Entry(kProgram, "GAP!", "Bloom"), {}});
  // Claims a program of 8 bytes and holds 2, so reading fails at offset 4, just after the length.
  desc.banks[0].entries.push_back({0, 4, 2, "SH_CUT", 0, 0, {}, {}, Bytes{8, 0, 0, 0, 1, 2}, {}});
  Testing::WriteBytes(dir / "shaders.big", Testing::BuildBIG(desc));
  Archives::BIGArchive archive((dir / "shaders.big").string(), Archives::OpenMode::ReadOnly);

  const Shader shader(archive[0].Entries(0));
  EXPECT_EQ(shader.Tag(), "Bloom");
  EXPECT_EQ(shader.Disassembly(), Html(kProgram));

  try {
    const Shader cut(archive[0].Entries(1));
    ADD_FAILURE() << "no error";
  } catch (const Myrel::FormatError& e) {
    EXPECT_EQ(e.Source(), "data of entry 'SH_CUT' (ID 4) in " + (dir / "shaders.big").string());
    EXPECT_EQ(e.Offset(), 4u) << e.what();
  }
}

}  // namespace
}  // namespace Myrel::ContentManagement
