/*
 * Makes a set of asset archives, definition databases, level files and a readme from nothing but a
 * scale. WriteTo runs the writers one after the other; small builders draw pictures, fill records
 * and shape meshes, and the writers pack the results into entries, banks and files. The files
 * refer to each other by plain numbers, the ID or position an entry gets from the order it is
 * added in, so reordering or shortening one builder's list silently redirects the links of
 * another. One names table is shared by the four databases and is saved after them.
 */
#include "tools/myrel/Sample.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BBBArchive.h"
#include "myrel/archives/BBBBank.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/common/NameCRC.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/gamebin/ArrayMember.h"
#include "myrel/gamebin/Control.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/Member.h"
#include "myrel/gamebin/MemberCollection.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/Image.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/models/Model.h"
#include "myrel/models/ModelCompiler.h"
#include "myrel/models/ModelSubHeader.h"
#include "myrel/models/PackedXYZ.h"
#include "myrel/models/VertexFormat.h"
#include "myrel/models/s11e4.h"
#include "myrel/text/BIGText.h"
#include "myrel/text/BIGTextGroup.h"

namespace Myrel::Cli {

namespace {

namespace fs = std::filesystem;
using Archives::AssetEntry;
using Archives::BBBArchive;
using Archives::BBBBank;
using Archives::BIGArchive;
using Archives::BIGBank;
using ContentManagement::BIGText;
using ContentManagement::BIGTextGroup;
using ContentManagement::Texture;
using ContentManagement::TextureFormat;
using ContentManagement::gfx::Image;
using ContentManagement::gfx::ImageFile;
using ContentManagement::gfx::ImageFileFormat;
using Rgba = std::array<uint8_t, 4>;
using Archives::GameBINArchive;
using Archives::NamesBINArchive;
using ContentManagement::CompiledModel;
using ContentManagement::Model;
using ContentManagement::ModelCompiler;
using ContentManagement::ModelSubHeader;
using ContentManagement::PackedXYZ;
using ContentManagement::s11e4;
using ContentManagement::SUBM;
using ContentManagement::VertexFormat;
using ContentManagement::GameBIN::ArrayMember;
using ContentManagement::GameBIN::DefinitionDB;
using ContentManagement::GameBIN::DefinitionType;
using ContentManagement::GameBIN::MemberCollection;

// Type numbers handed to AssetEntry. Textures and texts both use 0, but they never stand in the
// same bank here.
constexpr uint32_t kTextureType = 0;
constexpr uint32_t kTextType = 0;
constexpr uint32_t kTextGroupType = 1;
constexpr uint32_t kShaderType = 2;
constexpr uint32_t kStaticModelType = 5;
constexpr uint32_t kHouseModel = 1;
// Creature records store this number as their Model link, so it must stay the ID under which
// WriteModels adds the wolf.
constexpr uint32_t kWolfModel = 2;
constexpr uint32_t kBlockSize = 4;
// GUI textures count up from here in their own bank, main textures from 1 in theirs. Weapon icons
// and screen backgrounds are computed from this base.
constexpr uint32_t kFirstGuiTexture = 101;

// A bank made in memory is written without a type table, a bank loaded from a file with one, as
// the game's archives have. So each archive is written, opened again and written once more, as
// a host saving a second time would; a repack of the result gives the same bytes.
template <class Archive>
void SaveWithTypeTables(Archive& archive, const fs::path& path) {
  const fs::path first = path.string() + ".first";
  archive.Recompile(first.string());
  {
    // The inner scope destroys the loaded archive before its source file is removed below. Until
    // then the second Recompile may still need that file, which is why the result goes to a
    // different path.
    Archive loaded(first.string(), Archives::OpenMode::ReadOnly);
    loaded.Recompile(path.string());
  }
  fs::remove(first);
}

// Spreads 0 ... length - 1 over 0 ... 255, so that the last position reaches 255 exactly. Position
// 32 of 64 gives 255 * 32 / 63 = 129. A length below 2 gives 0, which keeps the divisor from
// becoming zero.
uint8_t Ramp(uint32_t at, uint32_t length) { return static_cast<uint8_t>(length < 2 ? 0 : 255 * at / (length - 1)); }

// Red rises from left to right and green from top to bottom while blue stays at 128, so a flipped
// or transposed picture can be told by eye.
Image Gradient(uint32_t width, uint32_t height) {
  Image image(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) image.Set(x, y, {Ramp(x, width), Ramp(y, height), 128, 255});
  }
  return image;
}

// The parity of the cell's column plus row picks the colour. With cells of 4, pixel (5, 2) lies in
// cell (1, 0), whose sum 1 is odd, and gets `b`. `cell` must not be 0.
Image Checker(uint32_t side, uint32_t cell, Rgba a, Rgba b) {
  Image image(side, side);
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) image.Set(x, y, ((x / cell + y / cell) % 2 == 0) ? a : b);
  }
  return image;
}

// A filled disc on a transparent ground, for the textures whose alpha matters.
Image Disc(uint32_t side, Rgba colour) {
  Image image(side, side);
  // Signed 64-bit values let the distances to the left and above be negative, which the unsigned x
  // and y could not. A side of 32 gives centre 16 and radius 15, so the disc covers 1 ... 31 and
  // leaves row and column 0 transparent.
  const int64_t centre = side / 2;
  const int64_t radius = side / 2 - 1;
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      const int64_t dx = x - centre;
      const int64_t dy = y - centre;
      image.Set(x, y, dx * dx + dy * dy <= radius * radius ? colour : Rgba{0, 0, 0, 0});
    }
  }
  return image;
}

// Three by five glyphs, one row of three bits each, the high bit leftmost.
constexpr std::array<std::pair<char, std::array<uint8_t, 5>>, 5> kGlyphs = {{
    {'M', {0b101, 0b111, 0b111, 0b101, 0b101}},
    {'Y', {0b101, 0b101, 0b010, 0b010, 0b010}},
    {'R', {0b110, 0b101, 0b110, 0b101, 0b101}},
    {'E', {0b111, 0b100, 0b110, 0b100, 0b111}},
    {'L', {0b100, 0b100, 0b100, 0b100, 0b111}},
}};

// Column 0 reads bit 2, so the R's top row 0b110 has ink in columns 0 and 1. The caller keeps
// `column` below 3 and `row` below 5; a letter without a glyph comes out blank.
bool GlyphBit(char letter, uint32_t column, uint32_t row) {
  for (const auto& [glyph, rows] : kGlyphs) {
    if (glyph == letter) return (rows[row] >> (2 - column)) & 1;
  }
  return false;
}

// "MYREL" in white on blue, each glyph cell four columns wide with a one-row margin above.
Image Banner(uint32_t width) {
  const std::string word = "MYREL";
  const uint32_t height = width / 4;
  // The word needs 4 * 5 + 1 = 21 columns: one in front, then three of glyph and one of gap for
  // each letter. A width of 128 gives 6 pixels a column. Below a width of 21 this would be 0, and
  // the divisions in the loop need it to be at least 1.
  const uint32_t pixel = width / (4 * static_cast<uint32_t>(word.size()) + 1);
  Image image(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t column = x / pixel;
      const uint32_t row = y / pixel;
      // Column 0 gets the index one past the last letter, because column - 1 would wrap round
      // there. `ink` tests the letter first, so neither the margin nor the columns after the L
      // index `word`. At width 128, x = 126 falls in column 21, which gives letter 5 and stays
      // blue.
      const uint32_t letter = column == 0 ? word.size() : (column - 1) / 4;
      const bool ink = letter < word.size() && row >= 1 && row <= 5 && (column - 1) % 4 < 3 &&
                       GlyphBit(word[letter], (column - 1) % 4, row - 1);
      image.Set(x, y, ink ? Rgba{255, 255, 255, 255} : Rgba{30, 60, 160, 255});
    }
  }
  return image;
}

// Textures take their pictures as file images, so each drawn picture is encoded as PNG first,
// which keeps its pixels without loss.
std::vector<uint8_t> AsPng(const Image& image) { return ImageFile::Write(image, ImageFileFormat::PNG); }

struct TextureDesc {
  std::string symbol;
  TextureFormat format;
  std::vector<Image> frames;
};

// The first frame creates the texture and fixes its format; the others are appended to it in
// order. at(0) throws when a description has no frame. The entry is filled before it is moved into
// the bank, since the pointer is empty afterwards.
void AddTexture(BIGBank& bank, uint32_t id, const TextureDesc& desc) {
  Texture texture = Texture::FromFileInMemory(AsPng(desc.frames.at(0)), desc.format, desc.symbol);
  for (size_t i = 1; i < desc.frames.size(); ++i) {
    texture.AddFrameFromFileInMemory(AsPng(desc.frames[i]), desc.symbol);
  }
  auto entry = std::make_unique<AssetEntry>(desc.symbol, id, kTextureType, bank);
  texture.ApplyToEntry(*entry);
  bank.AddEntry(std::move(entry));
}

// The bank is moved into the archive, so it is fetched back by the index that the archive
// returned. The reference must not be used once the archive is gone.
BIGBank& AddBank(BIGArchive& archive, const std::string& name, uint32_t id) {
  const int32_t index = archive.AddBank(std::make_unique<BIGBank>(name, id, kBlockSize, archive));
  return archive[index];
}

// How much larger the sides of pictures grow with the scale: the scale rounded up to a power of
// two, at most 32, so that the largest texture stays 4096 pixels wide.
uint32_t SideFactor(uint32_t scale) { return std::min(std::bit_ceil(scale), 32u); }

// The order is part of the data: WriteTextures numbers the list from 1, so the gradient is 1, the
// checker 2, the banner 3, the orb 4 and the flag 5, with the tiles from 6 on. Models and creature
// layers use these numbers, so new textures belong at the end.
std::vector<TextureDesc> MainTextures(uint32_t scale) {
  const uint32_t s = SideFactor(scale);
  std::vector<TextureDesc> textures = {
      {"TEX_GRADIENT", TextureFormat::DXT1, {Gradient(64 * s, 32 * s)}},
      {"TEX_CHECKER", TextureFormat::DXT1, {Checker(32 * s, 4 * s, {230, 230, 230, 255}, {40, 40, 40, 255})}},
      {"TEX_BANNER", TextureFormat::DXT1, {Banner(128 * s)}},
      {"TEX_ORB", TextureFormat::DXT3, {Disc(32 * s, {250, 180, 40, 255})}},
      // Two frames of one size: the flag waves from one to the other.
      {"TEX_FLAG_ANIMATED",
       TextureFormat::DXT3,
       {Checker(16 * s, 2 * s, {200, 30, 30, 255}, {250, 250, 250, 255}),
        Checker(16 * s, 2 * s, {250, 250, 250, 255}, {200, 30, 30, 255})}},
  };
  // The tiles grow in number, not in size.
  for (uint32_t i = 0; i < 2 * scale; ++i) {
    // Steps of 37 keep neighbouring tiles apart, and the remainder keeps the shade within 40 ...
    // 239, which fits a byte. Tile 6 gives 40 + 222 % 200 = 62.
    const uint8_t shade = static_cast<uint8_t>(40 + (i * 37) % 200);
    char symbol[32];
    std::snprintf(symbol, sizeof symbol, "TEX_TILE_%03u", i + 1);
    textures.push_back({symbol, TextureFormat::DXT1, {Checker(16, 8, {shade, 90, 60, 255}, {60, shade, 90, 255})}});
  }
  return textures;
}

// These become textures 101 and 102. Weapon icons alternate between the two, so the list must keep
// at least two entries.
std::vector<TextureDesc> GuiTextures(uint32_t scale) {
  const uint32_t s = SideFactor(scale);
  return {
      {"GUI_BUTTON", TextureFormat::DXT1, {Gradient(64 * s, 16 * s)}},
      {"GUI_CURSOR", TextureFormat::DXT3, {Disc(16 * s, {255, 255, 255, 255})}},
  };
}

// Lines said by a few speakers, with line breaks, modifiers and letters beyond ASCII that
// Windows-1252 holds (é ü ë — €).
struct Line {
  const char* speaker;
  const char* content;
  std::vector<std::string> modifiers;
};

// Built on the first call and shared after that. MakeText goes round this list, so its length can
// change without touching the number of texts.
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
  const Line& line = Lines()[index % Lines().size()];
  BIGText text;
  text.SetContent(line.content);
  text.SetSpeaker(line.speaker);
  char sound[32];
  std::snprintf(sound, sizeof sound, "speech/line_%04u.wav", index + 1);
  text.SetSoundFile(sound);
  text.SetIdentifier(symbol);
  text.SetModifiers(line.modifiers);
  return text;
}

// `members` holds the IDs of text entries in the same bank. The group is an entry of that bank
// too, so `id` must lie outside the range the texts use.
void AddGroup(BIGBank& bank, uint32_t id, const std::string& symbol, const std::vector<uint32_t>& members) {
  BIGTextGroup group;
  group.SetEntries(members);
  auto entry = std::make_unique<AssetEntry>(symbol, id, kTextGroupType, bank);
  group.ApplyToEntry(*entry);
  bank.AddEntry(std::move(entry));
}

// Shifting writes the lowest byte first whatever the byte order of the host: 0x0000FFFF becomes FF
// FF 00 00.
void Append(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A shader entry's data: the program's length and tokens, four bytes the reader skips, the tag.
std::vector<uint8_t> ShaderData(const std::vector<uint32_t>& tokens, const std::string& tag) {
  std::vector<uint8_t> out;
  // The length counts the bytes of the tokens alone. The five tokens of SH_VS_PASS give 20, and
  // with its tag of 12 letters the entry takes 4 + 20 + 4 + 12 + 1 = 41 bytes.
  Append(out, static_cast<uint32_t>(4 * tokens.size()));
  for (const uint32_t token : tokens) Append(out, token);
  Append(out, 0);
  out.insert(out.end(), tag.begin(), tag.end());
  out.push_back(0);
  return out;
}

struct ShaderDesc {
  std::string symbol;
  std::string tag;
  std::vector<uint32_t> tokens;
};

// Nothing assembles the text above each program, so a change to the tokens has to be made in that
// text by hand as well. The length needs no such care, since ShaderData takes it from the list.
const std::vector<ShaderDesc>& Shaders() {
  static const std::vector<ShaderDesc> shaders = {
      // vs_2_0; dcl_position v0; m4x4 oPos, v0, c0; mov oT0.xy, v1
      {"SH_VS_TRANSFORM",
       "Transform",
       {0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000, 0x03000014, 0xC00F0000, 0x90E40000, 0xA0E40000, 0x02000001,
        0xE0030000, 0x90E40001, 0x0000FFFF}},
      // vs_1_1; mov oPos, v0
      {"SH_VS_PASS", "Pass-through", {0xFFFE0101, 0x00000001, 0xC00F0000, 0x90E40000, 0x0000FFFF}},
      // ps_2_0; dcl t0.xy; dcl_2d s0; texld r0, t0, s0; mov oC0, r0
      {"SH_PS_DIFFUSE",
       "Diffuse",
       {0xFFFF0200, 0x0200001F, 0x80000000, 0xB0030000, 0x0200001F, 0x90000000, 0xA00F0800, 0x03000042, 0x800F0000,
        0xB0E40000, 0xA0E40800, 0x02000001, 0x800F0800, 0x80E40000, 0x0000FFFF}},
  };
  return shaders;
}

// The definition listing the records follow. A control's header is its ID in four bytes on
// the PC and its top byte alone on the XBox, so the controls differ in their top bytes.
constexpr const char* kDefinitions = R"(<?xml version="1.0"?>
<MyrelExplorerDefinitionListing>
  <DefinitionTypes>
    <DefinitionType name="CREATURE" hasCDefListing="true">
      <ControlInstance name="CreatureBody"/>
      <ControlInstance name="Description"/>
    </DefinitionType>
    <DefinitionType name="WEAPON" hasCDefListing="false">
      <ControlInstance name="WeaponStats"/>
      <ControlInstance name="Description"/>
    </DefinitionType>
    <DefinitionType name="CCreatureDef" hasCDefListing="false">
      <ControlInstance name="CreatureTuning"/>
    </DefinitionType>
    <DefinitionType name="SCRIPT" hasCDefListing="false">
      <ControlInstance name="ScriptBody"/>
    </DefinitionType>
    <DefinitionType name="FRONTEND_SCREEN" hasCDefListing="false">
      <ControlInstance name="Screen"/>
    </DefinitionType>
  </DefinitionTypes>
  <ControlStructures>
    <Control name="CreatureBody" id="11000000">
      <Member name="Health" type="int" comments="Hit points"/>
      <Member name="Speed" type="float"/>
      <Member name="Model" type="uint"><Link to="ModelID" restriction="^MESH_"/></Member>
      <Member name="Weapon" type="int"><Link to="GameBINEntryID" restriction="^WPN_"/></Member>
      <Member name="LayerCount" type="byte"/>
      <Array name="Layers" elementcount="LayerCount">
        <Member name="Texture" type="int"><Link to="MainTextureID"/></Member>
        <Member name="Scale" type="float"/>
      </Array>
      <Member name="OnSight" type="int"><Link to="ScriptBINEntryID"/></Member>
    </Control>
    <Control name="Description" id="22000000">
      <Member name="Text" type="int"><Link to="TextID"/></Member>
      <Member name="Label" type="string"/>
    </Control>
    <Control name="WeaponStats" id="33000000">
      <Member name="Damage" type="short"/>
      <Member name="Weight" type="double"/>
      <Member name="Icon" type="int"><Link to="GUITextureID"/></Member>
    </Control>
    <Control name="CreatureTuning" id="44000000">
      <Member name="Aggression" type="float"/>
      <Member name="Pack" type="ushort"/>
    </Control>
    <Control name="ScriptBody" id="55000000">
      <Member name="Trigger" type="string"/>
      <Member name="Delay" type="float"/>
      <Member name="Line" type="int"><Link to="TextID"/></Member>
    </Control>
    <Control name="Screen" id="66000000">
      <Member name="Title" type="int"><Link to="TextID"/></Member>
      <Member name="Background" type="int"><Link to="GUITextureID"/></Member>
      <Member name="Next" type="int"><Link to="FrontEndBINEntryID"/></Member>
    </Control>
  </ControlStructures>
</MyrelExplorerDefinitionListing>
)";

// A record being filled in: a fresh copy of its definition type, set member by member.
class RecordMaker {
 public:
  // An unknown name here or in the lookups below throws logic_error, because the names are
  // literals that must agree with kDefinitions and no user input can cause the mismatch.
  RecordMaker(const DefinitionDB& listing, const std::string& definition) : m_Type(listing.GetDefinition(definition)) {
    if (!m_Type) throw std::logic_error("the sample listing has no definition type " + definition);
  }

  // Values are handed over as text whatever the member's type. Returning the maker lets a record
  // be filled in one chained expression.
  RecordMaker& Set(const std::string& control, const std::string& member, const std::string& value) {
    Member(Controls(control), member).SetValue(value);
    return *this;
  }

  // Appends an element to `array` of `control`, its members set from name-value pairs.
  RecordMaker& Append(const std::string& control, const std::string& array,
                      const std::vector<std::pair<std::string, std::string>>& values) {
    ArrayMember& arr = Array(Controls(control), array);
    // The element has to be in the array before back() can name it, and UpdateCount comes last so
    // that it sees the new element. Records never sets LayerCount itself and relies on this call
    // for it.
    arr.Elements().push_back(arr.CreateElement());
    for (const auto& [name, value] : values) Member(*arr.Elements().back(), name).SetValue(value);
    arr.UpdateCount();
    return *this;
  }

  // Appends an entry to the CDef listing, naming a CDef and the record holding its data.
  RecordMaker& CDef(uint32_t nameKey, int32_t dataRecord, int32_t inheritedRecord) {
    // The listing is dereferenced without a test, so this may be called only for a definition type
    // that has one. In kDefinitions that is CREATURE, the one type with hasCDefListing="true".
    ArrayMember& cdefs = *m_Type->CDefs();
    cdefs.Elements().push_back(cdefs.CreateElement());
    MemberCollection& entry = *cdefs.Elements().back();
    Member(entry, "CDefName").SetValue(std::to_string(nameKey));
    Member(entry, "CDefDataEntry").SetValue(std::to_string(dataRecord));
    Member(entry, "InheritedEntryID").SetValue(std::to_string(inheritedRecord));
    return *this;
  }

  // May be called more than once on one filled record, which is how the PC and XBox bytes come
  // from the same values.
  std::vector<uint8_t> Bytes(bool isXBox) { return m_Type->Write(isXBox); }

 private:
  MemberCollection& Controls(const std::string& name) {
    for (const auto& control : m_Type->Controls()) {
      if (control->Name() == name) return control->Members();
    }
    throw std::logic_error("definition type " + m_Type->Name() + " has no control " + name);
  }
  // The return type is spelled out in full because inside this class the plain name Member means
  // this function.
  static ContentManagement::GameBIN::Member& Member(MemberCollection& members, const std::string& name) {
    auto* member = members.GetMemberByName(name);
    if (member == nullptr) throw std::logic_error("the sample listing has no member " + name);
    return *member;
  }
  static ArrayMember& Array(MemberCollection& members, const std::string& name) {
    for (int32_t i = 0; i < members.Count(); ++i) {
      const auto item = members.Item(i);
      // An item is a variant, and get_if yields a pointer to the pointer it holds, or null when
      // the item is something other than an array. Hence the two dereferences in the return.
      if (auto* const* arr = std::get_if<ArrayMember*>(&item)) {
        if ((*arr)->Name() == name) return **arr;
      }
    }
    throw std::logic_error("the sample listing has no array " + name);
  }

  std::unique_ptr<DefinitionType> m_Type;
};

// Scripts and Screens leave `xbox` empty, which works because SaveDatabase writes `pc` alone.
struct Record {
  std::string name;
  std::string definition;
  std::vector<uint8_t> pc, xbox;
};

// Records and Placements both name things through this function, so the level text matches the
// database: prefix WOLF and number 7 give "WOLF_007". Numbers above 999 simply get wider, and a
// name of more than 47 characters is cut.
std::string Numbered(const char* prefix, uint32_t number) {
  char name[48];
  std::snprintf(name, sizeof name, "%s_%03u", prefix, number);
  return name;
}

// Weapons first, then for each creature its CDef data record and the creature, which names its
// weapon, its CDef, the creature before it (the first itself), a text and textures of the sample.
std::vector<Record> Records(const DefinitionDB& listing, uint32_t scale) {
  std::vector<Record> records;
  // Returns the position of the new record, which the links use as its entry ID. That holds only
  // while WriteDatabases adds the records in this same order.
  const auto add = [&](const std::string& name, const std::string& definition, RecordMaker& maker) {
    records.push_back({name, definition, maker.Bytes(false), maker.Bytes(true)});
    return static_cast<int32_t>(records.size()) - 1;
  };
  // Weapons take positions 0 ... weapons - 1, so a creature can link to one with i % weapons. A
  // record put in front of them would shift these links.
  const uint32_t weapons = 3 * scale;
  for (uint32_t i = 0; i < weapons; ++i) {
    RecordMaker weapon(listing, "WEAPON");
    // For i = 2 the damage is 5 + 6 = 11, the weight 1.5 + 0.5 = 2, the icon 101 and the text 3.
    // Taking the text modulo 24 keeps it within the texts that exist even at scale 1.
    weapon.Set("WeaponStats", "Damage", std::to_string(5 + 3 * i))
        .Set("WeaponStats", "Weight", std::to_string(1.5 + 0.25 * i))
        .Set("WeaponStats", "Icon", std::to_string(kFirstGuiTexture + i % 2))
        .Set("Description", "Text", std::to_string(1 + i % 24))
        .Set("Description", "Label", "Blade n°" + std::to_string(i + 1));
    add(Numbered("WPN_BLADE", i + 1), "WEAPON", weapon);
  }
  // No creature exists yet. The first one inherits from itself, and its position is known
  // beforehand as tuningRecord + 1, since it is added right after its tuning record. At scale 1
  // the weapons are 0 ... 2, the first tuning 3 and the first creature 4, which names 4; the
  // second creature, at 6, names 4 too.
  int32_t previous = -1;
  for (uint32_t i = 0; i < 5 * scale; ++i) {
    RecordMaker tuning(listing, "CCreatureDef");
    tuning.Set("CreatureTuning", "Aggression", std::to_string(0.125 * (i % 8)))
        .Set("CreatureTuning", "Pack", std::to_string(1 + i % 4));
    const int32_t tuningRecord = add(Numbered("CCreatureDef_WOLF", i + 1), "CCreatureDef", tuning);
    RecordMaker creature(listing, "CREATURE");
    creature.Set("CreatureBody", "Health", std::to_string(50 + 10 * i))
        .Set("CreatureBody", "Speed", std::to_string(1.0 + 0.5 * (i % 4)))
        .Set("CreatureBody", "Model", std::to_string(kWolfModel))
        .Set("CreatureBody", "Weapon", std::to_string(i % weapons))
        .Set("Description", "Text", std::to_string(1 + (i + 4) % 24))
        .Set("Description", "Label", "Wolf of the north")
        .CDef(NameCRC("CWolfDef"), tuningRecord, previous < 0 ? tuningRecord + 1 : previous);
    // Creatures get one, two or three layers in turn, which gives records of different lengths.
    // For i = 4 there are two: texture 1 at scale 0.5 and texture 2 at 1.0.
    for (uint32_t layer = 0; layer < 1 + i % 3; ++layer) {
      creature.Append("CreatureBody", "Layers",
                      {{"Texture", std::to_string(1 + layer)}, {"Scale", std::to_string(0.5 * (layer + 1))}});
    }
    // The number is a position in the script database, where Scripts makes 2 * scale records, so
    // both expressions must change together. At scale 1 five creatures share two scripts: 0, 1, 0,
    // 1, 0.
    creature.Set("CreatureBody", "OnSight", std::to_string(i % (2 * scale)));
    previous = add(Numbered("WOLF", i + 1), "CREATURE", creature);
  }
  return records;
}

// Scripts run when a creature is seen: each names a trigger and a line of text.
std::vector<Record> Scripts(const DefinitionDB& listing, uint32_t scale) {
  std::vector<Record> records;
  for (uint32_t i = 0; i < 2 * scale; ++i) {
    RecordMaker script(listing, "SCRIPT");
    // Even positions react to sight and odd ones to an attack, each half a second-unit step of 0.5
    // later in Delay than the one before.
    script.Set("ScriptBody", "Trigger", i % 2 == 0 ? "on_sight" : "on_attack")
        .Set("ScriptBody", "Delay", std::to_string(0.5 * i))
        .Set("ScriptBody", "Line", std::to_string(1 + i % 24));
    records.push_back({Numbered("SCRIPT_WOLF", i + 1), "SCRIPT", script.Bytes(false), {}});
  }
  return records;
}

// The menu screens, each leading to the next and the last back to the first.
std::vector<Record> Screens(const DefinitionDB& listing) {
  const std::vector<std::string> names = {"SCREEN_MAIN", "SCREEN_OPTIONS", "SCREEN_LOAD"};
  std::vector<Record> records;
  for (size_t i = 0; i < names.size(); ++i) {
    RecordMaker screen(listing, "FRONTEND_SCREEN");
    // Titles are texts 1 to 3. The remainder closes the ring: the screens at 0, 1 and 2 lead to 1,
    // 2 and 0, positions in this same list.
    screen.Set("Screen", "Title", std::to_string(1 + i))
        .Set("Screen", "Background", std::to_string(kFirstGuiTexture))
        .Set("Screen", "Next", std::to_string((i + 1) % names.size()));
    records.push_back({names[i], "FRONTEND_SCREEN", screen.Bytes(false), {}});
  }
  return records;
}

// `names` is passed by reference and shared with the other databases, so the caller must save the
// table only after the last database is written.
void SaveDatabase(const std::vector<Record>& records, NamesBINArchive& names, const fs::path& path) {
  GameBINArchive database(GameBINArchive::Header{}, names);
  for (const Record& record : records) database.AddEntry(record.name, record.definition, record.pc);
  database.Save(path, names);
}

// A names table holding one name. The table cannot be made empty and grown (an empty table has
// no last name to continue the offsets from), so it starts from this image of the header and the
// name, keyed by its name CRC.
std::vector<uint8_t> NamesTableWith(const std::string& name) {
  // For "CWolfDef" the second number is 4 + 8 + 5 = 17, which equals the bytes that follow it: a
  // zero word, the CRC, eight letters and the closing zero, 4 + 4 + 8 + 1. The whole image takes
  // 33 bytes.
  std::vector<uint8_t> image(8, 0);
  Append(image, 1);
  Append(image, 4 + static_cast<uint32_t>(name.size()) + 5);
  Append(image, 0);
  Append(image, NameCRC(name));
  image.insert(image.end(), name.begin(), name.end());
  image.push_back(0);
  return image;
}

// One vertex of a model: position, normal and texture coordinates, and for skinned formats
// four bone references (into the sub-mesh's palette, three registers per bone) and weights.
struct ModelVertex {
  // Bones and weights default to zero, so the house's vertices can leave them out; EncodeVertex
  // stores them only for a format that has bones.
  std::array<float, 3> position, normal;
  std::array<float, 2> uv;
  std::array<uint8_t, 4> bones = {}, weights = {};
};

// Copying bytes works at any offset in the vertex, where storing through a typed pointer would
// need an aligned address.
void Store(uint8_t* at, const void* value, size_t size) { std::memcpy(at, value, size); }

void StorePacked(uint8_t* at, const std::array<float, 3>& v) {
  PackedXYZ packed;
  packed.SetX(v[0]);
  packed.SetY(v[1]);
  packed.SetZ(v[2]);
  const uint32_t bits = packed.Bits();
  Store(at, &bits, 4);
}

// Each field goes to the offset and in the width that the format names: 12 bytes or 4 packed for
// position and normal, 8 or 4 for the texture coordinates. `at` must have room for a full stride.
// Bytes that belong to no field are not touched, so the caller clears them beforehand.
void EncodeVertex(const VertexFormat& format, const ModelVertex& v, uint8_t* at) {
  if (format.floatPosition) {
    Store(at + format.positionOffset, v.position.data(), 12);
  } else {
    StorePacked(at + format.positionOffset, v.position);
  }
  if (format.hasBones) {
    Store(at + format.bonesOffset, v.bones.data(), 4);
    Store(at + format.bonesOffset + 4, v.weights.data(), 4);
  }
  if (format.floatNormal) {
    Store(at + format.normalOffset, v.normal.data(), 12);
  } else {
    StorePacked(at + format.normalOffset, v.normal);
  }
  if (format.floatTexCoord) {
    Store(at + format.texCoordOffset, v.uv.data(), 8);
  } else {
    for (int i = 0; i < 2; ++i) {
      const uint16_t bits = s11e4(v.uv[i]).Bits();
      Store(at + format.texCoordOffset + 2 * i, &bits, 2);
    }
  }
}

// The four corners of a face of the box from -1 to 1 whose outward normal is `normal`, as two
// triangles wound counter-clockwise seen from outside.
void AddBoxFace(std::vector<ModelVertex>& vertices, std::vector<uint16_t>& indices, std::array<float, 3> normal) {
  // Expects a normal with one component of 1 or -1 and zeros elsewhere. Taking the other two axes
  // in cyclic order makes u, v and the positive axis right-handed: for axis 1, u is z and v is x.
  // The winding below depends on that.
  const int axis = normal[0] != 0 ? 0 : normal[1] != 0 ? 1 : 2;
  const int u = (axis + 1) % 3;
  const int v = (axis + 2) % 3;
  // Indices count from the vertices already present, so the second face starts at 4. Each face
  // brings its own corners, because a corner shared between faces would need several normals.
  const auto first = static_cast<uint16_t>(vertices.size());
  // The low bit of `corner` picks the side along u and the high bit the side along v. Corner 1
  // lies at u = 1, v = -1 with texture coordinates (1, 0).
  for (int corner = 0; corner < 4; ++corner) {
    ModelVertex vertex{{}, normal, {static_cast<float>(corner % 2), static_cast<float>(corner / 2)}};
    vertex.position[axis] = normal[axis];
    vertex.position[u] = corner % 2 == 0 ? -1.0f : 1.0f;
    vertex.position[v] = corner / 2 == 0 ? -1.0f : 1.0f;
    vertices.push_back(vertex);
  }
  // Corners 0, 1, 2 run counter-clockwise when seen from the positive side of the axis. A negative
  // face is seen from the other side, where that order would appear clockwise, so two corners of
  // each triangle change places.
  const bool flip = normal[axis] < 0;
  for (const uint16_t i :
       flip ? std::array<uint16_t, 6>{0, 2, 1, 1, 2, 3} : std::array<uint16_t, 6>{0, 1, 2, 2, 1, 3}) {
    indices.push_back(static_cast<uint16_t>(first + i));
  }
}

// A sub-mesh of `vertices` in the format (stride, code), drawn as one list.
SUBM& AddSubMesh(CompiledModel& model, uint32_t material, const std::vector<ModelVertex>& vertices,
                 const std::vector<uint16_t>& indices, uint32_t stride = 36, uint32_t code = 4) {
  // The result is dereferenced at once, so stride and code must be a pair that Find knows.
  const VertexFormat& format = *VertexFormat::Find(stride, code);
  SUBM& mesh = model.AddSubMesh();
  mesh.MaterialID = material;
  mesh.vertexCount = static_cast<uint32_t>(vertices.size());
  mesh.vertexStride = format.stride;
  mesh.vertexFormat = format.code;
  // Clearing the buffer first gives bytes that no field covers a fixed value, which keeps the
  // output the same from run to run.
  mesh.vertexData.assign(size_t{format.stride} * vertices.size(), 0);
  for (size_t i = 0; i < vertices.size(); ++i) EncodeVertex(format, vertices[i], &mesh.vertexData[i * format.stride]);
  mesh.indices = indices;
  mesh.indexCount = static_cast<uint32_t>(indices.size());
  // Three indices make a triangle: the wolf's six faces give 36 indices and 12 triangles, the four
  // walls of the house 24 and 8.
  mesh.faceCount = mesh.indexCount / 3;
  for (float& scale : mesh.positionScale) scale = 1;
  return mesh;
}

void AddPlainSubMesh(CompiledModel& model, uint32_t material, const std::vector<ModelVertex>& vertices,
                     const std::vector<uint16_t>& indices) {
  // The group takes in all triangles of the sub-mesh, so it can be added only once AddSubMesh has
  // worked out faceCount.
  SUBM& mesh = AddSubMesh(model, material, vertices, indices);
  mesh.plainGroups.push_back({mesh.faceCount, 0, 0, {}});
}

// `id` is what AddSubMesh takes as its material, and `texture` is an ID from the main texture
// bank, so it depends on the order in MainTextures.
void AddMaterial(CompiledModel& model, uint32_t id, const std::string& name, uint32_t texture) {
  auto* material = model.AddMaterial(id);
  material->name = name;
  material->BASE_Texture_ID = texture;
  material->Max_Texture_Layers = 1;
}

// A house: walls and a roof textured with the sample's TEX_CHECKER (ID 2) and TEX_BANNER (3), a
// helper point at the door and a dummy on the chimney. The far level keeps the walls alone.
CompiledModel House(bool farLevel) {
  CompiledModel model;
  model.modelName = "house";
  for (int i = 0; i < 3; ++i) {
    model.boundsMin[i] = -1;
    model.boundsMax[i] = 1;
  }
  auto& door = model.AddHPNT("hp_door");
  door.position[2] = 1;
  // The house has no bones, so both of its points give -1 as their parent; the wolf's mouth names
  // bone 2 instead.
  door.parentBone = -1;
  auto& chimney = model.AddHDMY("hd_chimney");
  chimney.matrix[0] = chimney.matrix[4] = chimney.matrix[8] = 1;
  chimney.matrix[10] = 1;
  chimney.parentBone = -1;
  AddMaterial(model, 1, "walls", 2);
  std::vector<ModelVertex> walls;
  std::vector<uint16_t> wallIndices;
  // Only the four upright sides are made here, 16 vertices in all. The top face follows as the
  // roof, since it needs another material.
  for (const auto& normal : {std::array<float, 3>{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}}) {
    AddBoxFace(walls, wallIndices, normal);
  }
  AddPlainSubMesh(model, 1, walls, wallIndices);
  // Leaving here gives the far level the same points, bounds and wall mesh as the near one,
  // without the roof's material and sub-mesh.
  if (farLevel) return model;
  AddMaterial(model, 2, "roof", 3);
  std::vector<ModelVertex> roof;
  std::vector<uint16_t> roofIndices;
  AddBoxFace(roof, roofIndices, {0, 1, 0});
  AddPlainSubMesh(model, 2, roof, roofIndices);
  return model;
}

// A wolf of three bones (root, body, head) and one skinned Vertex_28_20 sub-mesh, a box whose
// upper half follows the head and lower half the body; its material shows TEX_ORB (ID 4).
CompiledModel Wolf() {
  CompiledModel model;
  model.modelName = "wolf";
  model.isSkinned = 1;
  for (int i = 0; i < 3; ++i) {
    model.boundsMin[i] = -1;
    model.boundsMax[i] = 1;
  }
  for (const char* bone : {"root", "body", "head"}) model.AddBone(bone);
  // The bones form a chain: parents -1, 0 and 1, with one child each for root and body and none
  // for head. AddBone runs first, because this loop indexes the entries of the three bones.
  for (int32_t i = 0; i < 3; ++i) {
    model.boneSubChunk1[static_cast<size_t>(i)].parentIndex = i - 1;
    model.boneSubChunk1[static_cast<size_t>(i)].childCount = i < 2 ? 1 : 0;
  }
  auto& mouth = model.AddHPNT("hp_mouth");
  mouth.position[2] = 1;
  mouth.parentBone = 2;
  AddMaterial(model, 1, "fur", 4);
  std::vector<ModelVertex> box;
  std::vector<uint16_t> indices;
  for (const auto& normal : {std::array<float, 3>{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}) {
    AddBoxFace(box, indices, normal);
  }
  // Palette entry 0 is the body, entry 1 the head; references count three registers a bone.
  for (ModelVertex& v : box) {
    // Reference 3 divided by three registers a bone is palette entry 1, the head. Upper corners
    // weigh 64 for the body and 191 for the head, lower ones 255 for the body alone, so each
    // vertex adds up to 255.
    v.bones = {0, 3, 0, 0};
    v.weights = v.position[1] > 0 ? std::array<uint8_t, 4>{64, 191, 0, 0} : std::array<uint8_t, 4>{255, 0, 0, 0};
  }
  SUBM& mesh = AddSubMesh(model, 1, box, indices, 28, 20);
  ContentManagement::SUBM_SUB_CHUNK_2 group;
  group.primitiveCount = mesh.faceCount;
  group.maxInfluences = 2;
  // Maps the entries used by the vertices to the model's bones: entry 0 is bone 1, body, and entry
  // 1 is bone 2, head. Two influences are enough, as the third and fourth weights are zero
  // throughout.
  group.palette = {1, 2};
  mesh.skinnedGroups.push_back(group);
  return model;
}

// Compiles the levels into a new entry, then has the model API write it back, as an editor
// saving a model does.
void AddModel(BIGBank& bank, uint32_t id, const std::string& symbol, std::vector<CompiledModel> lods) {
  std::vector<CompiledModel*> levels;
  // These pointers lead into `lods`, so that vector must not grow or shrink until Compile is done.
  for (auto& lod : lods) levels.push_back(&lod);
  ModelSubHeader subHeader;
  // There is one size fewer than there are levels: one for the house, none for the wolf. `lods`
  // must hold at least one level, or the subtraction would wrap round.
  subHeader.lodSizes.resize(lods.size() - 1);
  const float lodValue = 0.0125f;
  std::memcpy(subHeader.lodValue0.data(), &lodValue, 4);
  // The same sub-header goes to Compile first and is written out afterwards, so whatever Compile
  // puts into it reaches the entry.
  const std::vector<uint8_t> data = ModelCompiler::Compile(levels, subHeader);
  auto entry = std::make_unique<AssetEntry>(symbol, id, kStaticModelType, bank);
  entry->SetSubHeader(subHeader.WriteToBuffer());
  entry->SetData(data);
  // Model works from the entry, so the sub-header and data must be set before this step, and the
  // entry is moved into the bank only after it.
  Model(*entry).CompileToEntry(*entry);
  bank.AddEntry(std::move(entry));
}

// The level archives hold data of our own invention: a height map, and text listing where the
// sample's records stand.
std::vector<uint8_t> HeightMap(uint32_t side) {
  // One byte a point, row by row. The remainder wraps the slope into sharp steps: x = 20, y = 10
  // gives 430 % 256 = 174. A side of 32 makes 1024 bytes.
  std::vector<uint8_t> heights;
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) heights.push_back(static_cast<uint8_t>((x * x + y * 3) % 256));
  }
  return heights;
}

std::vector<uint8_t> Placements(uint32_t count, const char* prefix) {
  std::string text;
  for (uint32_t i = 0; i < count; ++i) {
    // One line each of a name and two numbers. The second wraps at 50 and the first does not: i =
    // 8 gives "WOLF_009 80 6", since 56 % 50 = 6.
    text += Numbered(prefix, i + 1) + " " + std::to_string(10 * i) + " " + std::to_string(7 * i % 50) + "\n";
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

struct LevelEntry {
  std::string symbol;
  uint32_t type;
  std::vector<uint8_t> data;
};

void WriteBBB(const fs::path& path, uint32_t blockSize, const std::vector<std::vector<LevelEntry>>& banks) {
  BBBArchive archive(0);
  for (const auto& entries : banks) {
    // The bank is moved into the archive and fetched back by the returned index. An empty list of
    // entries still adds its bank, which is how level.stb gets its empty one.
    BBBBank& bank = archive[archive.AddBank(std::make_unique<BBBBank>(blockSize, archive))];
    // IDs start again at 1 in each bank, so an ID identifies an entry only together with its bank.
    uint32_t id = 1;
    for (const auto& level : entries) {
      auto entry = std::make_unique<AssetEntry>(level.symbol, id++, level.type, bank);
      entry->SetData(level.data);
      bank.AddEntry(std::move(entry));
    }
  }
  SaveWithTypeTables(archive, path);
}

void WriteReadme(const fs::path& path, const std::vector<Sample::File>& files, uint32_t scale) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "A sample installation written by `myrel sample` (scale " << scale << ").\n"
      << "Every file was drawn and written in code; the same scale always gives the same bytes.\n\n";
  for (const auto& file : files) out << file.name << "\n    " << file.about << "\n";
  // A stream keeps its failed state, so this one test also catches a file that could not be
  // opened.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// At scale 0 no texts, weapons or scripts would be made, while the menu screens would still link
// to texts 1 to 3.
Sample::Sample(uint32_t scale) : m_Scale(scale) {
  if (scale == 0) throw std::invalid_argument("the scale of a sample installation is 1 or more");
}

std::vector<Sample::File> Sample::WriteTo(const fs::path& dir) const {
  // Creates missing parent folders as well and accepts a folder that already exists; the writers
  // below need it to be there.
  fs::create_directories(dir);
  std::vector<File> files;
  WriteTextures(dir / "textures.big");
  files.push_back(
      {"textures.big", "textures: banks GBANK_GUI_PC and GBANK_MAIN_PC (DXT1 and DXT3, one with two frames)"});
  WriteTexts(dir / "text.big");
  files.push_back(
      {"text.big", "bank TEXT_ENGLISH_MAIN: texts with speakers, sound files and modifiers, and text groups"});
  // This single call writes the six files listed next, so a database added to it needs a line of
  // its own here.
  WriteDatabases(dir);
  files.push_back({"names.bin", "the names table of the record and definition type names of every database"});
  files.push_back({"game.bin", "game definition database, PC format: weapons, creatures with CDef listings and links"});
  files.push_back({"game_xbox.bin", "the same records in the XBox format"});
  files.push_back({"script.bin", "script database (PC format): the scripts the creatures run"});
  files.push_back({"frontend.bin", "front-end database (PC format): the menu screens"});
  files.push_back({"definitions.xml", "the definition listing that the records of every database follow"});
  WriteModels(dir / "graphics.big");
  files.push_back(
      {"graphics.big", "bank MBANK_ALLMESHES: MESH_HOUSE, a static model of two levels, and MESH_WOLF, a skinned one"});
  WriteShaders(dir / "shaders.big");
  files.push_back({"shaders.big", "bank SHADERS: hand-assembled vertex and pixel shaders"});
  WriteLevels(dir);
  files.push_back({"level.wad", "BBB archive, one bank: a height map and the placements of creatures and weapons"});
  files.push_back({"level.stb", "BBB archive, two banks: the placements again, block-aligned, and an empty bank"});
  files.push_back({"README.txt", "this file"});
  // Comes last and after its own entry was added, so that the readme lists each file, itself
  // included.
  WriteReadme(dir / "README.txt", files, m_Scale);
  return files;
}

// Links take GUI textures from the first bank and main textures from the second.
void Sample::WriteTextures(const fs::path& path) const {
  BIGArchive archive(0);
  BIGBank& gui = AddBank(archive, "GBANK_GUI_PC", 1);
  uint32_t id = kFirstGuiTexture;
  for (const auto& texture : GuiTextures(m_Scale)) AddTexture(gui, id++, texture);
  BIGBank& main = AddBank(archive, "GBANK_MAIN_PC", 2);
  // Numbering starts again for the second bank. The models and creature layers count on 1 being
  // the gradient, whatever number the GUI textures have reached.
  id = 1;
  for (const auto& texture : MainTextures(m_Scale)) AddTexture(main, id++, texture);
  SaveWithTypeTables(archive, path);
}

void Sample::WriteTexts(const fs::path& path) const {
  BIGArchive archive(0);
  BIGBank& bank = AddBank(archive, "TEXT_ENGLISH_MAIN", 1);
  // Three rounds of the eight lines for each step of the scale. Records pick texts from 1 ... 24,
  // so fewer than 24 would leave links without a target.
  const uint32_t count = 24 * m_Scale;
  std::vector<uint32_t> greetings, farewells;
  for (uint32_t i = 0; i < count; ++i) {
    char symbol[32];
    std::snprintf(symbol, sizeof symbol, "TXT_LINE_%04u", i + 1);
    auto entry = std::make_unique<AssetEntry>(symbol, i + 1, kTextType, bank);
    MakeText(symbol, i).ApplyToEntry(*entry);
    bank.AddEntry(std::move(entry));
    (i % 2 == 0 ? greetings : farewells).push_back(i + 1);
  }
  // The groups take the two IDs after the last text. At scale 1 these are 25 and 26; greetings
  // holds the odd text IDs and farewells the even ones, twelve each.
  AddGroup(bank, count + 1, "GROUP_GREETINGS", greetings);
  AddGroup(bank, count + 2, "GROUP_FAREWELLS", farewells);
  SaveWithTypeTables(archive, path);
}

void Sample::WriteDatabases(const fs::path& dir) const {
  const auto listing = DefinitionDB::FromText(kDefinitions, "sample definitions");
  const std::vector<Record> records = Records(*listing, m_Scale);
  // Creatures store only the CRC of "CWolfDef" and no record bears that name, so starting the
  // table with it is what lets the number be turned back into text. The spelling must match the
  // one in Records.
  NamesBINArchive names(NamesTableWith("CWolfDef"), "new names table");
  GameBINArchive pc(GameBINArchive::Header{}, names);
  GameBINArchive::Header xboxHeader{};
  // This byte is the only difference between the headers of the two game databases.
  xboxHeader[1] = 0xAA;
  GameBINArchive xbox(xboxHeader, names);
  // Both databases receive the records in list order, so a link has the same meaning in either
  // format.
  for (const Record& record : records) {
    pc.AddEntry(record.name, record.definition, record.pc);
    xbox.AddEntry(record.name, record.definition, record.xbox);
  }
  pc.Save(dir / "game.bin", names);
  xbox.Save(dir / "game_xbox.bin", names);
  SaveDatabase(Scripts(*listing, m_Scale), names, dir / "script.bin");
  SaveDatabase(Screens(*listing), names, dir / "frontend.bin");
  // Waits until the four databases have added their names, because an earlier save would leave out
  // those of the later ones.
  names.Save(dir / "names.bin");
  // Binary mode keeps line ends as they stand in the text, so the bytes do not depend on the
  // platform.
  std::ofstream out(dir / "definitions.xml", std::ios::binary | std::ios::trunc);
  out << kDefinitions;
  if (!out) throw std::runtime_error("cannot write " + (dir / "definitions.xml").string());
}

void Sample::WriteModels(const fs::path& path) const {
  BIGArchive archive(0);
  BIGBank& bank = AddBank(archive, "MBANK_ALLMESHES", 1);
  std::vector<CompiledModel> house;
  // The full house comes first and the reduced one second; this order becomes the order of the
  // levels in the entry.
  house.push_back(House(false));
  house.push_back(House(true));
  AddModel(bank, kHouseModel, "MESH_HOUSE", std::move(house));
  std::vector<CompiledModel> wolf;
  wolf.push_back(Wolf());
  AddModel(bank, kWolfModel, "MESH_WOLF", std::move(wolf));
  SaveWithTypeTables(archive, path);
}

void Sample::WriteLevels(const fs::path& dir) const {
  // The counts repeat those in Records, 5 creatures and 3 weapons for each step of the scale, so
  // that each name listed belongs to a record.
  const std::vector<LevelEntry> placements = {{"LEVEL_CREATURES", 2, Placements(5 * m_Scale, "WOLF")},
                                              {"LEVEL_WEAPONS", 2, Placements(3 * m_Scale, "WPN_BLADE")}};
  std::vector<LevelEntry> level = {{"LEVEL_HEIGHTS", 1, HeightMap(32 * SideFactor(m_Scale))}};
  level.insert(level.end(), placements.begin(), placements.end());
  WriteBBB(dir / "level.wad", 4, {level});
  // The same two entries are written under other IDs here: they are 1 and 2, while in level.wad
  // the height map takes 1 and they follow as 2 and 3.
  WriteBBB(dir / "level.stb", 2048, {placements, {}});
}

void Sample::WriteShaders(const fs::path& path) const {
  BIGArchive archive(0);
  BIGBank& bank = AddBank(archive, "SHADERS", 1);
  uint32_t id = 1;
  for (const auto& shader : Shaders()) {
    auto entry = std::make_unique<AssetEntry>(shader.symbol, id++, kShaderType, bank);
    // The entry gets its data while it is still held here, because the move into the bank leaves
    // the pointer empty.
    entry->SetData(ShaderData(shader.tokens, shader.tag));
    bank.AddEntry(std::move(entry));
  }
  SaveWithTypeTables(archive, path);
}

}  // namespace Myrel::Cli
