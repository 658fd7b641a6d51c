// Writes the text and shader archives that the text and shader cases of the myrel host read,
// their entries laid out byte by byte: text.big (bank TEXT_ENGLISH_MAIN with texts, groups, a
// text whose bytes only an untouched entry keeps, and one that reads as neither; bank
// TEXT_FRENCH with one text) and shaders.big (bank SHADERS with hand-assembled programs).
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "testing/ArchiveBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace Myrel::Testing;
using Bytes = std::vector<uint8_t>;

void U16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void U32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Raw(Bytes& out, const std::string& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

struct Text {
  std::u16string content;
  std::string soundFile, speaker, identifier;  // 8-bit bytes as stored
  std::vector<std::string> modifiers;
  std::vector<uint32_t> indices = {};  // the stored modifier indices; 0, 1, 2, ... when empty

  Bytes Build() const {
    Bytes out;
    for (const char16_t unit : content) U16(out, unit);
    U16(out, 0);
    for (const std::string* field : {&soundFile, &speaker, &identifier}) {
      U32(out, static_cast<uint32_t>(field->size()));
      Raw(out, *field);
    }
    U32(out, static_cast<uint32_t>(modifiers.size()));
    for (size_t i = 0; i < modifiers.size(); ++i) {
      U32(out, indices.empty() ? static_cast<uint32_t>(i) : indices[i]);
      Raw(out, modifiers[i]);
      out.push_back(0);
    }
    return out;
  }
};

Bytes Group(std::initializer_list<uint32_t> ids) {
  Bytes out;
  U32(out, static_cast<uint32_t>(ids.size()));
  for (const uint32_t id : ids) U32(out, id);
  return out;
}

EntryDesc Entry(uint32_t id, uint32_t type, const std::string& symbol, Bytes data) {
  return {0, id, type, symbol, 0, 0, {}, {}, std::move(data), {}};
}

ArchiveDesc TextArchive() {
  BankDesc english{"TEXT_ENGLISH_MAIN", 1, 4, 0, {}, std::nullopt};
  english.entries = {
      Entry(5, 0, "TXT_HELLO", Text{u"Hello\nthere", "hello.wav", "Bob", "TXT_HELLO", {"m1", "m2"}}.Build()),
      Entry(6, 0, "TXT_CAFE", Text{u"Caf\u00e9 \u2603", "", "Zo\xEB", "TXT_CAFE", {}}.Build()),
      // A stored carriage return, a lone surrogate and modifier indices that a writer would
      // renumber: bytes that only an entry left alone keeps.
      Entry(7, 0, "TXT_QUIRKS",
            Text{std::u16string{u'a', u'\r', u'b', u'\n', char16_t(0xD800)},
                 "q.wav",
                 "Q",
                 "TXT_QUIRKS",
                 {"x", "y"},
                 {7, 9}}
                .Build()),
      Entry(8, 0, "TXT_EMPTY", Bytes(18, 0)),
      Entry(40, 1, "GROUP_QUEST", Group({5, 6})),
      Entry(41, 1, "GROUP_EMPTY", Group({})),
      Entry(42, 0, "TXT_BROKEN", {'A', 0, 'B', 0}),
  };
  BankDesc french{"TEXT_FRENCH", 2, 4, 0, {}, std::nullopt};
  french.entries = {Entry(5, 0, "TXT_HELLO", Text{u"Bonjour", "bonjour.wav", "Bob", "TXT_HELLO", {}}.Build())};
  ArchiveDesc desc;
  desc.banks = {english, french};
  return desc;
}

Bytes ShaderEntry(std::initializer_list<uint32_t> tokens, const std::string& tag) {
  Bytes out;
  U32(out, static_cast<uint32_t>(4 * tokens.size()));
  for (const uint32_t token : tokens) U32(out, token);
  Raw(out, "GAP!");
  Raw(out, tag);
  out.push_back(0);
  return out;
}

ArchiveDesc ShaderArchive() {
  BankDesc shaders{"SHADERS", 1, 4, 0, {}, std::nullopt};
  shaders.entries = {
      // vs_2_0; dcl_position v0; m4x4 oPos, v0, c0; mov oT0.xy, v1
      Entry(1, 2, "SH_VS",
            ShaderEntry({0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000, 0x03000014, 0xC00F0000, 0x90E40000, 0xA0E40000,
                         0x02000001, 0xE0030000, 0x90E40001, 0x0000FFFF},
                        "Transform")),
      // ps_2_0; dcl t0.xy; dcl_2d s0; texld r0, t0, s0; mov oC0, r0
      Entry(2, 2, "SH_PS",
            ShaderEntry({0xFFFF0200, 0x0200001F, 0x80000000, 0xB0030000, 0x0200001F, 0x90000000, 0xA00F0800, 0x03000042,
                         0x800F0000, 0xB0E40000, 0xA0E40800, 0x02000001, 0x800F0800, 0x80E40000, 0x0000FFFF},
                        "Diffuse")),
      // vs_1_1; mov oPos, v0; then opcode 127, which no version has.
      Entry(3, 2, "SH_BAD",
            ShaderEntry({0xFFFE0101, 0x00000001, 0xC00F0000, 0x90E40000, 0x0000007F, 0x0000FFFF}, "Bad")),
      Entry(4, 2, "SH_CUT", {8, 0, 0, 0, 1, 2}),
      // ps_2_0; texld t0, c0, c1 with its length field 0, as some assemblers write it.
      Entry(5, 2, "SH_ZERO",
            ShaderEntry({0xFFFF0200, 0x00000042, 0xB00F0000, 0xA0E40000, 0xA0E40001, 0x0000FFFF}, "Zero length")),
  };
  ArchiveDesc desc;
  desc.banks = {shaders};
  return desc;
}

void WriteText(const fs::path& path, const std::string& text) { WriteBytes(path, Bytes(text.begin(), text.end())); }

// Documents for `text import`: an edit, and documents it must refuse, each with one fault.
void WriteDocuments(const fs::path& dir) {
  // TXT_HELLO: the content as stored (a bare line feed in place of the CR LF export writes) and a
  // new speaker; TXT_CAFE exactly as exported; the group gains an ID.
  WriteText(dir / "edit.json", R"({"bank": "TEXT_ENGLISH_MAIN", "texts": [
    {"id": 5, "symbol": "TXT_HELLO", "speaker": "Ann", "content": "Hello\nthere"},
    {"id": 6, "symbol": "TXT_CAFE", "identifier": "TXT_CAFE", "speaker": "Zo\u00eb", "soundFile": "",
     "modifiers": [], "content": "Caf\u00e9 \u2603"}],
  "groups": [{"id": 40, "entries": [5, 6, 7]}]})");
  WriteText(dir / "french.json", R"({"bank": "TEXT_FRENCH", "texts": [{"id": 5, "content": "Salut"}]})");
  WriteText(dir / "unknown-id.json", R"({"texts": [{"id": 99, "content": "x"}]})");
  WriteText(dir / "wrong-symbol.json", R"({"texts": [{"id": 5, "symbol": "TXT_OTHER", "content": "x"}]})");
  WriteText(dir / "text-on-group.json", R"({"texts": [{"id": 40, "content": "x"}]})");
  WriteText(dir / "twice.json", R"({"texts": [{"id": 5, "content": "x"}, {"id": 5, "content": "y"}]})");
  WriteText(dir / "wrong-type.json", R"({"texts": [{"id": 6, "content": 12}]})");
  WriteText(dir / "negative-id.json", R"({"groups": [{"id": 40, "entries": [5, -1]}]})");
  WriteText(dir / "broken.json", R"({"texts": [)");
  WriteText(dir / "manifest.json", R"({"format": "BIG", "banks": [{"name": "TEXT_ENGLISH_MAIN", "entries": []}]})");
  WriteText(dir / "list.json", R"([{"id": 5, "content": "x"}])");
  // Characters that 8-bit text cannot hold, written as JSON escapes.
  WriteText(dir / "cjk-speaker.json", R"({"texts": [{"id": 5, "speaker": "\u5546\u4EBA"}]})");
  WriteText(dir / "emoji-modifier.json", R"({"texts": [{"id": 5, "modifiers": ["ok", "\uD83D\uDE00"]}]})");
  WriteText(dir / "content.txt", "Line one\r\nLine two");
  WriteText(dir / "content-1252.txt", "Caf\xE9 au lait");  // Windows-1252, not UTF-8
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: text_fixtures DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  fs::remove_all(dir);
  fs::create_directories(dir / "out");
  WriteBytes(dir / "text.big", BuildBIG(TextArchive()));
  WriteBytes(dir / "shaders.big", BuildBIG(ShaderArchive()));
  WriteDocuments(dir);
  return 0;
}
