/*
 * Supplies the definition type that record fuzzing and its seeds share, parsed from an XML listing
 * kept in the code. FUZZ_THING names one control by id and the other by name, so both kinds of
 * reference get resolved. The seed builder in gamebin_seeds.cpp reaches controls and arrays by
 * position and members by name, so a change of order or name in the listing has to be made there
 * as well.
 */
#pragma once

#include <memory>
#include <string_view>

#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/DefinitionType.h"

namespace Myrel::Fuzz {

// The fixed schema that the record fuzzer decodes with: a CDef listing, every member kind,
// strings, an array of arrays and an array whose count is a short.
inline constexpr std::string_view kDefinitionListing = R"(<?xml version="1.0"?>
<MyrelExplorerDefinitionListing>
  <DefinitionTypes>
    <DefinitionType name="FUZZ_THING" hasCDefListing="true">
      <ControlInstance id="1A2B3C4D"/>
      <ControlInstance name="Inventory"/>
    </DefinitionType>
  </DefinitionTypes>
  <ControlStructures>
    <Control name="Stats" id="1A2B3C4D">
      <Member name="Health" type="INT" comments="hit points"/>
      <Member name="Model" type="UINT"><Link to="ModelID" restriction="^BLD_"/></Member>
      <Member name="Speed" type="FLOAT"/>
      <Member name="Weight" type="DOUBLE"/>
      <Member name="Level" type="CHAR"/>
      <Member name="Title" type="STRING"><Link to="TextID"/></Member>
    </Control>
    <Control name="Inventory" id="7F000001">
      <Member name="Count" type="BYTE"/>
      <Array name="Items" elementcount="Count">
        <Member name="Id" type="USHORT"/>
        <Member name="Label" type="STRING"/>
        <Member name="Parts" type="SHORT"/>
        <Array name="PartList" elementcount="Parts"><Member name="Part" type="BYTE"/></Array>
      </Array>
      <Member name="Tail" type="STRING"/>
    </Control>
  </ControlStructures>
</MyrelExplorerDefinitionListing>
)";

// The listing is parsed on the first call and the database then lives until the process ends. The
// caller owns the type it gets and may set values in it, as the record seeds do.
inline std::unique_ptr<ContentManagement::GameBIN::DefinitionType> FuzzDefinition() {
  static const auto database = ContentManagement::GameBIN::DefinitionDB::FromText(kDefinitionListing);
  return database->GetDefinition("FUZZ_THING");
}

}  // namespace Myrel::Fuzz
