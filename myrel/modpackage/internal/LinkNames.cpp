/*
 * Translates between the numbers that linked members store and the names of what they point at.
 * NameOfLinkedNumber goes from number to name through LinkReferences::Resolve. NumberOfName goes
 * back, sorting the destination into one of three families: asset banks, the names table or the
 * record databases. Both ask the open archives on every call and keep nothing, and a failed lookup
 * comes back as a value rather than as an exception.
 */
#include "myrel/modpackage/internal/LinkNames.h"

namespace Myrel::ContentManagement {

namespace {

using Archives::AssetBank;
using Archives::BIGArchive;
using Archives::GameBINArchive;
using GameBIN::LinkDestination;
using GameBIN::LinkReferences;

// A null archive with isAsset set means an asset destination whose archive is not open; the
// default value means no asset destination at all. NumberOfName needs the difference to answer
// "not open" or to try the next family.
struct AssetPlace {
  BIGArchive* archive = nullptr;
  int32_t bank = 0;
  bool isAsset = false;
};

AssetPlace AssetPlaceOf(const LinkReferences& refs, LinkDestination to) {
  switch (to) {
    case LinkDestination::ModelID:
    case LinkDestination::AnimationID:
      return {refs.Graphics(), 0, true};
    case LinkDestination::EffectID:
      return {refs.Effects(), 0, true};
    case LinkDestination::MainTextureID:
      return {refs.Textures(), 1, true};
    case LinkDestination::GUITextureID:
      return {refs.Textures(), 0, true};
    case LinkDestination::FrontEndTextureID:
      return {refs.FrontEndBIG(), 0, true};
    case LinkDestination::TextID:
    case LinkDestination::TextGroupID:
      return {refs.Text(), 0, true};
    default:
      return {};
  }
}

GameBINArchive* DatabaseOf(const LinkReferences& refs, LinkDestination to) {
  switch (to) {
    case LinkDestination::GameBINEntryID:
      return refs.Game();
    case LinkDestination::ScriptBINEntryID:
      return refs.Script();
    case LinkDestination::FrontEndBINEntryID:
      return refs.FrontEndBIN();
    default:
      return nullptr;
  }
}

// Has to list the same destinations as DatabaseOf, whose nullptr alone cannot tell a closed
// database from a destination that is no record.
bool IsRecordDestination(LinkDestination to) {
  return to == LinkDestination::GameBINEntryID || to == LinkDestination::ScriptBINEntryID ||
         to == LinkDestination::FrontEndBINEntryID;
}

}  // namespace

std::optional<std::string> NameOfLinkedNumber(const LinkReferences& refs, const GameBIN::Member& member) {
  if (member.Link() == nullptr) return std::nullopt;
  const auto resolution = refs.Resolve(member);
  if (resolution.status != LinkReferences::Resolution::Status::Found) return std::nullopt;
  const std::string name = resolution.entry->ShownName();
  // A record without a name could not be found again, as NumberOfName refuses empty names for
  // records.
  if (resolution.entry->Record() != nullptr && name.empty()) return std::nullopt;
  return name;
}

NumberLookup NumberOfName(const LinkReferences& refs, LinkDestination to, const std::string& name) {
  if (const AssetPlace place = AssetPlaceOf(refs, to); place.isAsset) {
    // The bank is checked too: with a Textures archive of one bank, MainTextureID asks for bank 1,
    // 1 >= 1 holds, and the answer is "not open" instead of an index past the end.
    if (place.archive == nullptr || place.bank >= place.archive->Count()) return {std::nullopt, "not open"};
    const auto* entry = (*place.archive)[place.bank].FindEntryBySymbolName(name);
    if (entry == nullptr) return {std::nullopt, "not found"};
    return {static_cast<int32_t>(entry->ID()), nullptr};
  }
  if (to == LinkDestination::NamesBINOffset || to == LinkDestination::NamesBINEnum) {
    if (refs.Names() == nullptr) return {std::nullopt, "not open"};
    const auto* entry = refs.Names()->GetEntryByName(name);
    if (entry == nullptr) return {std::nullopt, "not found"};
    if (to == LinkDestination::NamesBINEnum) return {entry->Enum(), nullptr};
    return {static_cast<int32_t>(entry->Offset()), nullptr};
  }
  if (IsRecordDestination(to)) {
    GameBINArchive* database = DatabaseOf(refs, to);
    if (database == nullptr) return {std::nullopt, "not open"};
    // Records may be nameless, so an empty name would not single one out and counts as not found.
    const auto record = name.empty() ? nullptr : database->GetEntryByName(name);
    if (record == nullptr) return {std::nullopt, "not found"};
    return {static_cast<uint32_t>(database->GetEntryIndex(record)), nullptr};
  }
  // Reached by destinations of none of the three families, such as NamesBINName.
  return {std::nullopt, "not open"};
}

}  // namespace Myrel::ContentManagement
