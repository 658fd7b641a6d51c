// Writes the files that the gamebin show, dump, set and definitions cases read: a names table,
// PC and XBox databases of records laid out by defs.xml, and graphics and texture archives for
// their links.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "testing/DatabaseBuilder.h"
#include "testing/SchemaBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace Myrel::Testing;

// Does not make folders, so main has to create DIR before the first call.
void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Control Body is 1A2B (6699 in decimal), control Tag 33000000.
constexpr const char* kDefinitions = R"(<?xml version="1.0"?>
<MyrelExplorerDefinitionListing>
  <DefinitionTypes>
    <DefinitionType name="CREATURE" hasCDefListing="true">
      <ControlInstance id="1A2B"/>
      <ControlInstance name="Tag"/>
    </DefinitionType>
    <DefinitionType name="EMPTY" hasCDefListing="false"/>
  </DefinitionTypes>
  <ControlStructures>
    <Control name="Body" id="1a2b">
      <Member name="Health" type="int" comments="Hit points"/>
      <Member name="Model" type="uint"><Link to="ModelID" restriction="^BLD"/></Member>
      <Member name="Count" type="byte"/>
      <Array name="Layers" elementcount="Count">
        <Member name="Texture" type="int"><Link to="GUITextureID"/></Member>
        <Member name="Scale" type="float"/>
      </Array>
      <Member name="Friend" type="int"><Link to="GameBINEntryID"/></Member>
      <Member name="Shader" type="int"><Link to="ShaderID"/></Member>
    </Control>
    <Control name="Tag" id="33000000"><Member name="Label" type="string"/></Control>
  </ControlStructures>
</MyrelExplorerDefinitionListing>
)";

// Names keyed 7, 8, ... in this order.
NamesTableDescription Names() {
  NamesTableDescription table;
  table.lead = {'N', 'A', 'M', 'E', 0, 0, 0, 1};
  table.tail = {0, 0, 0, 0};
  uint32_t key = 7;
  // The keys follow from the order: CREATURE is 7, WOLF 9 and CWolfDef 15. XBox() relies on WOLF
  // having key 9, and PC() on the offsets, so a name added or moved here changes both.
  for (const char* name : {"CREATURE", "EMPTY", "WOLF", "BEAR", "BROKEN", "PLAIN", "ODD", "UNKNOWN", "CWolfDef"})
    table.names.push_back({key++, name});
  table.nextOffset = 4;
  // The first name lies at 4 and each takes its length plus 5: CREATURE moves the offset to 17,
  // EMPTY to 27, and CWolfDef ends at 99.
  for (const auto& name : table.names) table.nextOffset += static_cast<uint32_t>(name.bytes.size()) + 5;
  return table;
}

// Writes the same values for both platforms; isXBox only changes the control headers.
Bytes Wolf(bool isXBox) {
  RecordBytes r;
  // The count of 1 is followed by one listing of three values. Bear() and Broken() write 0 and go
  // straight on to the first control.
  r.Flags(1, 0, 0).U16(1).U32(7).I32(1).I32(-1);
  // In the order of the Body definition: Health 100, Model 1, Count 2, then two Layers of texture
  // and scale (42 at 1.5 and 43 at 0.25), Friend 1 and Shader 0. Count has to match the number of
  // pairs, or the fields after them are read from the wrong place.
  r.Header(0x1A2B, isXBox).I32(100).U32(1).U8(2).I32(42).F32(1.5f).I32(43).F32(0.25f).I32(1).I32(0);
  r.Header(0x33000000, isXBox).Z("grey");
  return r.Data();
}

Bytes Bear() {
  RecordBytes r;
  // Count is 0, so no Layers follow and 7 and 3 are already Friend and Shader. Model 99 has no
  // entry in graphics.big.
  r.Flags().U16(0).Header(0x1A2B, false).I32(250).U32(99).U8(0).I32(7).I32(3).Header(0x33000000, false).Z("brown");
  r.Bytes({0xEE, 0xFF});  // beyond the definition type
  return r.Data();
}

Bytes Broken() {
  RecordBytes r;
  // Model needs four bytes and gets two; the Tag control is missing as well.
  r.Flags().U16(0).Header(0x1A2B, false).I32(5).U16(1);  // Model is cut short
  return r.Data();
}

// Record names are given by their names table offsets (XBox: by key, the name in the record).
// Offsets from Names(): CREATURE 4, EMPTY 17, WOLF 27, BEAR 36, BROKEN 45, PLAIN 56, ODD 66, UNKNOWN 74.
DatabaseDescription PC() {
  DatabaseDescription db;
  db.header = {0, 1, 0, 0, 0, 0, 0, 0, 0};
  // PLAIN is of type EMPTY, which has no controls. ODD is of type UNKNOWN, a name the table holds
  // but kDefinitions does not describe.
  db.records = {{4, 27, 0, Wolf(false)},
                {4, 36, 0, Bear()},
                {4, 45, 0, Broken()},
                {17, 56, 1, {0, 0, 0}},
                {74, 66, 2, {1, 2, 3}}};
  return db;
}

DatabaseDescription XBox() {
  DatabaseDescription db;
  db.header = {0, 0xAA, 0, 0, 0, 0, 0, 0, 0};
  // The length 5 keeps the terminating zero, after which the record data begins.
  Bytes wolf = BytesOf(std::string("WOLF\0", 5));
  const Bytes data = Wolf(true);
  wolf.insert(wolf.end(), data.begin(), data.end());
  // The definition is still given by offset, 4 for CREATURE, while 9 is the key of WOLF.
  db.records = {{4, 9, 0, wolf}};
  return db;
}

// Writes an archive of one bank whose entries have an ID and a symbol but are given no data, which
// is enough to look up a link.
void WriteArchive(const fs::path& path, std::initializer_list<std::pair<uint32_t, const char*>> entries) {
  Myrel::Archives::BIGArchive archive(1);
  auto bank = std::make_unique<Myrel::Archives::BIGBank>("BANK0", 1, 1, archive);
  for (const auto& [id, symbol] : entries)
    bank->AddEntry(std::make_unique<Myrel::Archives::AssetEntry>(symbol, id, 1, *bank));
  // Moving the pointer leaves the bank at the same address, so the reference its entries were
  // built with still holds.
  archive.AddBank(std::move(bank));
  archive.Recompile(path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: record_fixtures DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  fs::remove_all(dir);
  // Creates DIR as well, which the writes below depend on.
  fs::create_directories(dir / "out");
  Write(dir / "names.bin", BuildNamesTable(Names()));
  Write(dir / "records.bin", BuildDatabase(PC()));
  Write(dir / "xrecords.bin", BuildDatabase(XBox()));
  Write(dir / "defs.xml", BytesOf(kDefinitions));
  // The type uses control BEEF, but the listing has no control structures that define it.
  Write(dir / "bad-defs.xml", BytesOf(R"(<MyrelExplorerDefinitionListing><DefinitionTypes>
<DefinitionType name="X" hasCDefListing="false"><ControlInstance id="BEEF"/></DefinitionType>
</DefinitionTypes></MyrelExplorerDefinitionListing>)"));
  // BLD_HOUSE meets the ^BLD restriction on Model and is what Wolf's Model 1 links to; TREE_OAK
  // does not meet it.
  WriteArchive(dir / "graphics.big", {{1, "BLD_HOUSE"}, {2, "TREE_OAK"}});
  // Holds texture 42 but not 43, so of Wolf's two layers one link resolves and the other finds
  // nothing.
  WriteArchive(dir / "textures.big", {{42, "GUI_42"}});
  return 0;
}
