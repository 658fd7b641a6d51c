/*
 * Builds the sample's game, script and front-end databases from one definition listing held as
 * text. The listing is parsed, RecordMaker fills a copy of a definition type for each record and
 * serialises it, and the bytes are then added to archives that share a single names table. Links
 * between records are plain numbers, namely positions in the order the records are added, so
 * reordering or inserting records changes what the links point to. The names table is saved after
 * all the databases, once it has taken in their names.
 */
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "myrel/common/NameCRC.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/gamebin/ArrayMember.h"
#include "myrel/gamebin/Control.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/Member.h"
#include "myrel/gamebin/MemberCollection.h"
#include "tools/sample/SampleWriters.h"

namespace Myrel::Samples {

namespace {

namespace fs = std::filesystem;
using Archives::GameBINArchive;
using Archives::NamesBINArchive;
using ContentManagement::GameBIN::ArrayMember;
using ContentManagement::GameBIN::DefinitionDB;
using ContentManagement::GameBIN::DefinitionType;
using ContentManagement::GameBIN::MemberCollection;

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
      <Member name="Gait" type="int"><Link to="AnimationID" restriction="^ANIM_"/></Member>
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
  // A misspelt definition name stops the sample here, before a null type can be used.
  RecordMaker(const DefinitionDB& listing, const std::string& definition) : m_Type(listing.GetDefinition(definition)) {
    if (!m_Type) throw std::logic_error("the sample listing has no definition type " + definition);
  }

  // Values are passed as text whatever the member's type, and the member converts them. Returning
  // the maker lets calls be chained.
  RecordMaker& Set(const std::string& control, const std::string& member, const std::string& value) {
    Member(Controls(control), member).SetValue(value);
    return *this;
  }

  // Appends an element to `array` of `control`, its members set from name-value pairs.
  RecordMaker& Append(const std::string& control, const std::string& array,
                      const std::vector<std::pair<std::string, std::string>>& values) {
    // The element joins the array before it is filled, and the count is updated afterwards, with
    // the new element in place. That is why no record sets LayerCount by hand.
    ArrayMember& arr = Array(Controls(control), array);
    arr.Elements().push_back(arr.CreateElement());
    for (const auto& [name, value] : values) Member(*arr.Elements().back(), name).SetValue(value);
    arr.UpdateCount();
    return *this;
  }

  // Appends an entry to the CDef listing, naming a CDef and the record holding its data.
  RecordMaker& CDef(uint32_t nameKey, int32_t dataRecord, int32_t inheritedRecord) {
    // Needs a type that has a CDef listing; among the sample's definitions that is CREATURE alone,
    // the one with hasCDefListing set to true.
    ArrayMember& cdefs = *m_Type->CDefs();
    cdefs.Elements().push_back(cdefs.CreateElement());
    MemberCollection& entry = *cdefs.Elements().back();
    Member(entry, "CDefName").SetValue(std::to_string(nameKey));
    Member(entry, "CDefDataEntry").SetValue(std::to_string(dataRecord));
    Member(entry, "InheritedEntryID").SetValue(std::to_string(inheritedRecord));
    return *this;
  }

  // Serialises the members as they stand without using them up, so one filled maker can give both
  // the PC and the XBox bytes.
  std::vector<uint8_t> Bytes(bool isXBox) { return m_Type->Write(isXBox); }

 private:
  // Finds a control by name among those of the type. An unknown name throws, so a slip between the
  // listing and the code below shows up at once.
  MemberCollection& Controls(const std::string& name) {
    for (const auto& control : m_Type->Controls()) {
      if (control->Name() == name) return control->Members();
    }
    throw std::logic_error("definition type " + m_Type->Name() + " has no control " + name);
  }
  static ContentManagement::GameBIN::Member& Member(MemberCollection& members, const std::string& name) {
    auto* member = members.GetMemberByName(name);
    if (member == nullptr) throw std::logic_error("the sample listing has no member " + name);
    return *member;
  }
  static ArrayMember& Array(MemberCollection& members, const std::string& name) {
    // Items of a collection are variants and only those holding an ArrayMember are compared. The
    // variant is a local copy but holds a pointer, so the returned reference stays good after the
    // loop.
    for (int32_t i = 0; i < members.Count(); ++i) {
      const auto item = members.Item(i);
      if (auto* const* arr = std::get_if<ArrayMember*>(&item)) {
        if ((*arr)->Name() == name) return **arr;
      }
    }
    throw std::logic_error("the sample listing has no array " + name);
  }

  std::unique_ptr<DefinitionType> m_Type;
};

struct Record {
  std::string name;
  std::string definition;
  // Scripts and screens leave xbox empty, as they are saved in the PC format only.
  std::vector<uint8_t> pc, xbox;
};

// Weapons first, then for each creature its CDef data record and the creature, which names its
// weapon, its CDef, the creature before it (the first itself), a text and textures of the sample.
std::vector<Record> Records(const DefinitionDB& listing, uint32_t scale) {
  std::vector<Record> records;
  // Serialises the maker in both formats and returns the record's position, which is the ID other
  // records link to it by. At scale 1 the weapons take 0 to 2, the first wolf's data record 3 and
  // the wolf itself 4, so the third wolf is 8.
  const auto add = [&](const std::string& name, const std::string& definition, RecordMaker& maker) {
    records.push_back({name, definition, maker.Bytes(false), maker.Bytes(true)});
    return static_cast<int32_t>(records.size()) - 1;
  };
  // At least 3, as the scale is 1 or more, so the remainder taken by it below is always defined.
  const uint32_t weapons = 3 * scale;
  // Weapons come first so that weapon i has ID i, which the creatures rely on. The first has
  // damage 5 and weight 1.5, the third 11 and 2.0; icons alternate between two GUI textures and
  // text IDs run from 1 to 24 and start again.
  for (uint32_t i = 0; i < weapons; ++i) {
    RecordMaker weapon(listing, "WEAPON");
    // Damage is a short: past weapon 10,921 (scale 3641 and up) it wraps round to stay one.
    weapon.Set("WeaponStats", "Damage", std::to_string((5 + 3 * i) % 32768))
        .Set("WeaponStats", "Weight", std::to_string(1.5 + 0.25 * i))
        .Set("WeaponStats", "Icon", std::to_string(kFirstGuiTexture + i % 2))
        .Set("Description", "Text", std::to_string(1 + i % 24))
        .Set("Description", "Label", "Blade n°" + std::to_string(i + 1));
    add(Numbered("WPN_BLADE", i + 1), "WEAPON", weapon);
  }
  // No record has a negative position, so -1 marks that there is no creature yet to inherit from.
  int32_t previous = -1;
  for (uint32_t i = 0; i < 5 * scale; ++i) {
    // The data record is added before its creature, because the creature's CDef entry needs its
    // ID. Aggression runs from 0 to 0.875 in steps of 0.125, and the gait alternates between the
    // walk and the idle animation.
    RecordMaker tuning(listing, "CCreatureDef");
    tuning.Set("CreatureTuning", "Aggression", std::to_string(0.125 * (i % 8)))
        .Set("CreatureTuning", "Pack", std::to_string(1 + i % 4))
        .Set("CreatureTuning", "Gait", std::to_string(i % 2 == 0 ? kWolfWalkAnimation : kWolfIdleAnimation));
    const int32_t tuningRecord = add(Numbered("CCreatureDef_WOLF", i + 1), "CCreatureDef", tuning);
    // The creature is added straight after its data record, so its own ID will be tuningRecord +
    // 1. The first creature uses that to inherit from itself: at scale 1 its data record is 3 and
    // it names 4. The second has data record 5 and also names 4, the creature before it.
    RecordMaker creature(listing, "CREATURE");
    creature.Set("CreatureBody", "Health", std::to_string(50 + 10 * i))
        .Set("CreatureBody", "Speed", std::to_string(1.0 + 0.5 * (i % 4)))
        .Set("CreatureBody", "Model", std::to_string(kWolfModel))
        .Set("CreatureBody", "Weapon", std::to_string(i % weapons))
        .Set("Description", "Text", std::to_string(1 + (i + 4) % 24))
        .Set("Description", "Label", "Wolf of the north")
        .CDef(NameCRC("CWolfDef"), tuningRecord, previous < 0 ? tuningRecord + 1 : previous);
    // Creatures have one, two or three layers in turn. A third layer gets texture 3 and scale 1.5.
    for (uint32_t layer = 0; layer < 1 + i % 3; ++layer) {
      creature.Append("CreatureBody", "Layers",
                      {{"Texture", std::to_string(1 + layer)}, {"Scale", std::to_string(0.5 * (layer + 1))}});
    }
    // Links to a position in the script database, which holds 2 * scale scripts, so the divisor
    // must match the count made in Scripts. At scale 1 the five creatures get 0, 1, 0, 1 and 0.
    creature.Set("CreatureBody", "OnSight", std::to_string(i % (2 * scale)));
    previous = add(Numbered("WOLF", i + 1), "CREATURE", creature);
  }
  return records;
}

// Scripts run when a creature is seen: each names a trigger and a line of text.
std::vector<Record> Scripts(const DefinitionDB& listing, uint32_t scale) {
  std::vector<Record> records;
  // Script i lands at position i of its own database, which is the number the creatures' OnSight
  // holds. Delays grow by half a second's worth of value, 0, 0.5, 1 and so on, while the lines
  // reuse text IDs 1 to 24.
  for (uint32_t i = 0; i < 2 * scale; ++i) {
    RecordMaker script(listing, "SCRIPT");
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
    // Next is a position in this same list: the three screens get 1, 2 and 0. Titles are text IDs,
    // which start at 1, hence the offset. The number of screens does not depend on the scale.
    screen.Set("Screen", "Title", std::to_string(1 + i))
        .Set("Screen", "Background", std::to_string(kFirstGuiTexture))
        .Set("Screen", "Next", std::to_string((i + 1) % names.size()));
    records.push_back({names[i], "FRONTEND_SCREEN", screen.Bytes(false), {}});
  }
  return records;
}

// Saves the PC bytes of the records in list order, which keeps their positions equal to the IDs
// used in links. The names table is the caller's and is shared with the other databases, so it is
// not written here.
void SaveDatabase(const std::vector<Record>& records, NamesBINArchive& names, const fs::path& path) {
  GameBINArchive database(GameBINArchive::Header{}, names);
  for (const Record& record : records) database.AddEntry(record.name, record.definition, record.pc);
  database.Save(path, names);
}

// A names table holding one name. The table cannot be made empty and grown (an empty table has
// no last name to continue the offsets from), so it starts from this image of the header and the
// name, keyed by its name CRC.
std::vector<uint8_t> NamesTableWith(const std::string& name) {
  // Eight zero bytes, then the number of names.
  std::vector<uint8_t> image(8, 0);
  AppendU32(image, 1);
  // The byte length of all that follows this field: 4 for the zero, 4 for the CRC, the name and
  // its terminator. For CWolfDef that is 4 + 8 + 5 = 17, in an image of 33 bytes.
  AppendU32(image, 4 + static_cast<uint32_t>(name.size()) + 5);
  AppendU32(image, 0);
  AppendU32(image, NameCRC(name));
  image.insert(image.end(), name.begin(), name.end());
  image.push_back(0);
  return image;
}

}  // namespace

void WriteDatabases(const fs::path& dir, uint32_t scale) {
  const auto listing = DefinitionDB::FromText(kDefinitions, "sample definitions");
  const std::vector<Record> records = Records(*listing, scale);
  // CWolfDef is neither a record nor a definition type, so adding records would not bring it in.
  // The creatures' CDef entries refer to it by its CRC, and starting the table with it gives that
  // key a name.
  NamesBINArchive names(NamesTableWith("CWolfDef"), "new names table");
  GameBINArchive pc(GameBINArchive::Header{}, names);
  GameBINArchive::Header xboxHeader{};
  // The two headers differ in this byte alone; the record bytes differ as well, since each format
  // serialises its own.
  xboxHeader[1] = 0xAA;
  GameBINArchive xbox(xboxHeader, names);
  // Both archives take the records in the same order, so a link has the same target in either.
  for (const Record& record : records) {
    pc.AddEntry(record.name, record.definition, record.pc);
    xbox.AddEntry(record.name, record.definition, record.xbox);
  }
  pc.Save(dir / "game.bin", names);
  xbox.Save(dir / "game_xbox.bin", names);
  SaveDatabase(Scripts(*listing, scale), names, dir / "script.bin");
  SaveDatabase(Screens(*listing), names, dir / "frontend.bin");
  // Must stay behind the last database: the scripts and screens also add names to the table, and
  // saving it earlier would leave theirs out.
  names.Save(dir / "names.bin");
  // Writes the very text that was parsed above, in binary mode so that line ends are not
  // translated and the bytes are the same on every platform.
  std::ofstream out(dir / "definitions.xml", std::ios::binary | std::ios::trunc);
  out << kDefinitions;
  if (!out) throw std::runtime_error("cannot write " + (dir / "definitions.xml").string());
}

}  // namespace Myrel::Samples
