/*
 * Builds the seeds of the definition_read and definition_db targets. Record fills a fresh
 * FuzzDefinition with values and writes it out as bytes, behind one byte that tells which form was
 * used. The listing seeds are plain XML: the full schema and two short ones. Control indices,
 * array positions and member names here must match the listing in DefinitionSchema.h.
 */
#include <string>

#include "fuzz/seeds/DefinitionSchema.h"
#include "fuzz/seeds/Seeds.h"
#include "myrel/gamebin/ArrayMember.h"

namespace Myrel::Fuzz {

namespace {

using ContentManagement::GameBIN::ArrayMember;
using ContentManagement::GameBIN::DefinitionType;
using ContentManagement::GameBIN::Member;
using ContentManagement::GameBIN::MemberCollection;

// The lookup result is used unchecked, so name must exist in members.
void Set(MemberCollection& members, const char* name, const std::string& text) {
  members.GetMemberByName(name)->SetValue(text);
}

// std::get throws bad_variant_access when the member at index is not an array.
ArrayMember& ArrayAt(MemberCollection& members, int32_t index) { return *std::get<ArrayMember*>(members.Item(index)); }

// A record of the fuzz schema with `items` inventory entries of `parts` parts each.
Seed Record(bool isXBox, int items, int parts, int cdefs) {
  auto type = FuzzDefinition();
  type->SetBool2(true);
  for (int i = 0; i < cdefs; ++i) {
    auto entry = type->CDefs()->CreateElement();
    Set(*entry, "CDefName", std::to_string(1000 + i));
    Set(*entry, "InheritedEntryID", "-1");
    type->CDefs()->Elements().push_back(std::move(entry));
  }
  MemberCollection& stats = type->Controls()[0]->Members();
  Set(stats, "Health", "250");
  // Too large for a signed 32-bit integer but within an unsigned one, so it covers the upper half
  // of the range.
  Set(stats, "Model", "4000000000");
  Set(stats, "Speed", "1.5");
  Set(stats, "Weight", "-2.25E+100");
  Set(stats, "Level", "-3");
  Set(stats, "Title", "Wolf of the north");
  MemberCollection& inventory = type->Controls()[1]->Members();
  // Position 1 is Items, which follows Count; in each item, position 3 is PartList, after Id,
  // Label and Parts.
  ArrayMember& list = ArrayAt(inventory, 1);
  for (int i = 0; i < items; ++i) {
    auto item = list.CreateElement();
    Set(*item, "Id", std::to_string(i));
    Set(*item, "Label", "item " + std::to_string(i));
    ArrayMember& partList = ArrayAt(*item, 3);
    for (int p = 0; p < parts; ++p) {
      auto part = partList.CreateElement();
      // Part is a BYTE, so the value fits up to p = 36 (252); the seeds use at most three parts.
      Set(*part, "Part", std::to_string(p * 7));
      partList.Elements().push_back(std::move(part));
    }
    // Moving leaves item empty, so its values and parts have to be set before this.
    list.Elements().push_back(std::move(item));
  }
  Set(inventory, "Tail", "end");
  // The leading byte and the Write call below take the same flag, so the byte always agrees with
  // the form of the record after it.
  Seed seed = {static_cast<uint8_t>(isXBox ? 1 : 0)};
  const auto bytes = type->Write(isXBox);
  seed.insert(seed.end(), bytes.begin(), bytes.end());
  return seed;
}

std::vector<Seed> RecordSeeds() {
  // Each form appears once with empty lists and once with filled ones; the third seed has two
  // items of three parts each and one CDef.
  return {Record(false, 0, 0, 0), Record(true, 0, 0, 0), Record(false, 2, 3, 1), Record(true, 3, 1, 2)};
}

Seed Text(std::string_view text) { return Seed(text.begin(), text.end()); }

// The short listings add cases the full one lacks: type names in lower case, an array without
// members inside another, and a control with no members at all.
std::vector<Seed> ListingSeeds() {
  return {
      Text(kDefinitionListing),
      Text("<MyrelExplorerDefinitionListing><ControlStructures><Control name=\"C\" id=\"ff\"><Member name=\"N\" "
           "type=\"byte\"/><Array name=\"A\" elementcount=\"N\"><Member name=\"M\" type=\"short\"/><Array name=\"B\" "
           "elementcount=\"M\"/></Array></Control></ControlStructures></MyrelExplorerDefinitionListing>"),
      Text("<MyrelExplorerDefinitionListing><DefinitionTypes><DefinitionType name=\"T\" hasCDefListing=\"false\">"
           "<ControlInstance name=\"C\"/></DefinitionType></DefinitionTypes><ControlStructures><Control name=\"C\" "
           "id=\"1\"/></ControlStructures></MyrelExplorerDefinitionListing>"),
  };
}

const RegisterSeeds kRead("definition_read", RecordSeeds);
const RegisterSeeds kDatabase("definition_db", ListingSeeds);

}  // namespace

}  // namespace Myrel::Fuzz
