/*
 * Resolves a linked number to an entry, lists the entries a link may take, and turns a chosen
 * entry back into its number. A destination leads to the names table, a database, an asset bank or
 * nothing. Resolve and Candidates ask IsOpen first, which is what lets them use m_Names without
 * another check. SelectEntry hands the link to a picker, which can call Candidates, and passes the
 * choice to NumberFor. The archive pointers are read anew on each call, so a changed slot takes
 * effect at once.
 */
#include "myrel/gamebin/LinkReferences.h"

#include <charconv>
#include <initializer_list>
#include <span>

#include "myrel/gamebin/internal/RestrictionPattern.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {

using Archives::AssetBank;
using Archives::AssetEntry;
using Archives::BIGArchive;
using Archives::GameBINArchive;

// These lists narrow Candidates alone. Resolve looks assets up by ID and ignores the type, so a
// ModelID of 2 finds its asset even if that is an animation of type 6.
constexpr uint32_t kModelTypes[] = {1, 2, 4, 5};
constexpr uint32_t kAnimationTypes[] = {6};
constexpr uint32_t kTextTypes[] = {0};
constexpr uint32_t kTextGroupTypes[] = {1};

// Must agree with the cases of AssetBankOf. IsOpen relies on it too: an asset destination that its
// inner switch does not name counts as Text.
bool IsAssetDestination(LinkDestination to) {
  switch (to) {
    case LinkDestination::ModelID:
    case LinkDestination::AnimationID:
    case LinkDestination::EffectID:
    case LinkDestination::MainTextureID:
    case LinkDestination::GUITextureID:
    case LinkDestination::FrontEndTextureID:
    case LinkDestination::TextID:
    case LinkDestination::TextGroupID:
      return true;
    default:
      return false;
  }
}

bool IsNamesDestination(LinkDestination to) {
  return to == LinkDestination::NamesBINOffset || to == LinkDestination::NamesBINEnum;
}

std::span<const uint32_t> TypesOf(LinkDestination to) {
  switch (to) {
    case LinkDestination::ModelID:
      return kModelTypes;
    case LinkDestination::AnimationID:
      return kAnimationTypes;
    case LinkDestination::TextID:
      return kTextTypes;
    case LinkDestination::TextGroupID:
      return kTextGroupTypes;
    default:
      return {};
  }
}

bool HasListedType(LinkDestination to, const AssetEntry& entry) {
  const auto types = TypesOf(to);
  // An empty list means no type filter, as for textures and effects, not that nothing fits.
  if (types.empty()) return true;
  for (const uint32_t type : types) {
    if (entry.Type() == type) return true;
  }
  return false;
}

// A decimal number with an optional sign and nothing else around it.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  // std::from_chars takes a leading minus for signed types but no plus, so the plus is dropped
  // first: +1 is read as 1.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: 1.5 stops at the point and fails, and a leading blank fails
  // because from_chars skips none. 3000000000 is out of range as int32_t but valid as uint32_t.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

LinkReferences::Resolution Found(LinkedEntry entry) {
  return {LinkReferences::Resolution::Status::Found, std::move(entry)};
}

LinkReferences::Resolution NotFound() { return {LinkReferences::Resolution::Status::NotFound, std::nullopt}; }

}  // namespace

Archives::AssetBank* LinkReferences::AssetBankOf(LinkDestination to) const {
  BIGArchive* archive = nullptr;
  int32_t bank = 0;
  switch (to) {
    case LinkDestination::ModelID:
    case LinkDestination::AnimationID:
      archive = m_Graphics;
      break;
    case LinkDestination::EffectID:
      archive = m_Effects;
      break;
    case LinkDestination::MainTextureID:
      archive = m_Textures;
      bank = 1;
      break;
    case LinkDestination::GUITextureID:
      archive = m_Textures;
      break;
    case LinkDestination::FrontEndTextureID:
      archive = m_FrontEndBIG;
      break;
    case LinkDestination::TextID:
    case LinkDestination::TextGroupID:
      archive = m_Text;
      break;
    default:
      return nullptr;
  }
  // An archive with too few banks gives null here although IsOpen says yes, and Resolve then
  // reports NotFound, not NotOpen.
  if (archive == nullptr || bank >= archive->Count()) return nullptr;
  return &(*archive)[bank];
}

Archives::GameBINArchive* LinkReferences::DatabaseOf(LinkDestination to) const {
  switch (to) {
    case LinkDestination::GameBINEntryID:
      return m_Game;
    case LinkDestination::FrontEndBINEntryID:
      return m_FrontEndBIN;
    case LinkDestination::ScriptBINEntryID:
      return m_Script;
    default:
      return nullptr;
  }
}

bool LinkReferences::IsOpen(LinkDestination to) const {
  if (IsAssetDestination(to)) {
    switch (to) {
      case LinkDestination::ModelID:
      case LinkDestination::AnimationID:
        return m_Graphics != nullptr;
      case LinkDestination::EffectID:
        return m_Effects != nullptr;
      case LinkDestination::MainTextureID:
      case LinkDestination::GUITextureID:
        return m_Textures != nullptr;
      case LinkDestination::FrontEndTextureID:
        return m_FrontEndBIG != nullptr;
      default:
        return m_Text != nullptr;
    }
  }
  if (IsNamesDestination(to)) return m_Names != nullptr;
  // NamesBINName, ParticleID and ShaderID also end up here; they have no database and so are never
  // open.
  return DatabaseOf(to) != nullptr;
}

LinkReferences::Resolution LinkReferences::Resolve(LinkDestination to, std::string_view number) const {
  if (!IsOpen(to)) return {};
  if (to == LinkDestination::NamesBINEnum) {
    // Keys use the full unsigned range, so 3000000000 is valid here while -1 does not parse.
    const auto key = ParseNumber<uint32_t>(number);
    if (!key) return NotFound();
    const auto* name = m_Names->GetEntryByEnum(*key);
    return name != nullptr ? Found(LinkedEntry(*name)) : NotFound();
  }
  const auto value = ParseNumber<int32_t>(number);
  if (!value) return NotFound();
  if (to == LinkDestination::NamesBINOffset) {
    // NumberFor gives offsets and asset IDs as signed numbers, and the cast undoes that: -1 stands
    // for 4294967295.
    const auto* name = m_Names->GetEntryByOffset(static_cast<uint32_t>(*value));
    return name != nullptr ? Found(LinkedEntry(*name)) : NotFound();
  }
  if (GameBINArchive* database = DatabaseOf(to)) {
    // Negative numbers stop here; an index past the last record comes back as null.
    if (*value < 0) return NotFound();
    auto record = database->Entries(*value);
    return record != nullptr ? Found(LinkedEntry(std::move(record))) : NotFound();
  }
  AssetBank* bank = AssetBankOf(to);
  if (bank == nullptr) return NotFound();
  AssetEntry* asset = bank->FindEntryByID(static_cast<uint32_t>(*value));
  return asset != nullptr ? Found(LinkedEntry(*asset)) : NotFound();
}

LinkReferences::Resolution LinkReferences::Resolve(const Member& member) const {
  if (member.Link() == nullptr) return {};
  return Resolve(member.Link()->To(), member.ValueText());
}

std::vector<LinkedEntry> LinkReferences::Candidates(const GameBIN::Link& link) const {
  const LinkDestination to = link.To();
  std::vector<LinkedEntry> candidates;
  if (!IsOpen(to)) return candidates;
  std::optional<RestrictionPattern> restriction;
  // Compiled once, before the loops, so a bad pattern raises even when there are no entries to
  // test. A destination that is not open has already returned, and its pattern is not looked at.
  if (link.Restriction()) restriction.emplace(*link.Restriction());
  const auto kept = [&](const std::string& tested) { return !restriction || restriction->Matches(tested); };

  if (IsNamesDestination(to)) {
    for (int32_t i = 0; i < m_Names->EntryCount(); ++i) {
      const auto& name = m_Names->Entries(i);
      if (kept(name.Name())) candidates.emplace_back(name);
    }
  } else if (GameBINArchive* database = DatabaseOf(to)) {
    for (int32_t i = 0; i < database->EntryCount(); ++i) {
      auto record = database->Entries(i);
      if (kept(record->Definition())) candidates.emplace_back(std::move(record));
    }
  } else if (AssetBank* bank = AssetBankOf(to)) {
    for (int32_t i = 0; i < bank->EntryCount(); ++i) {
      AssetEntry& asset = bank->Entries(i);
      // The type is tested first, so the pattern runs just on assets of a fitting type.
      if (HasListedType(to, asset) && kept(asset.DevSymbolName())) candidates.emplace_back(asset);
    }
  }
  return candidates;
}

std::optional<MemberValue> LinkReferences::NumberFor(LinkDestination to, const LinkedEntry& entry) const {
  if (IsAssetDestination(to) && entry.Asset() != nullptr) return static_cast<int32_t>(entry.Asset()->ID());
  if (to == LinkDestination::NamesBINOffset && entry.Name() != nullptr)
    return static_cast<int32_t>(entry.Name()->Offset());
  if (to == LinkDestination::NamesBINEnum && entry.Name() != nullptr) return entry.Name()->Enum();
  GameBINArchive* database = DatabaseOf(to);
  if (database != nullptr && entry.Record() != nullptr) {
    // Searching the destination's own database keeps out records of another one: a Game record
    // picked for ScriptBINEntryID gets a negative index and so no number.
    const int32_t index = database->GetEntryIndex(entry.Record());
    if (index >= 0) return static_cast<uint32_t>(index);
  }
  return std::nullopt;
}

namespace {

LinkReferences::EntryPicker& DefaultPicker() {
  // A local static is built on first use, so a picker can be installed even while other static
  // objects are still being initialized.
  static LinkReferences::EntryPicker picker;
  return picker;
}

}  // namespace

void LinkReferences::SetDefaultEntryPicker(EntryPicker picker) { DefaultPicker() = std::move(picker); }

const LinkReferences::EntryPicker& LinkReferences::DefaultEntryPicker() { return DefaultPicker(); }

std::optional<MemberValue> LinkReferences::SelectEntry(const GameBIN::Link& link) const {
  // Chosen at call time, so a default installed later still serves objects without a picker of
  // their own.
  const EntryPicker& picker = m_Picker ? m_Picker : DefaultPicker();
  if (!picker) return std::nullopt;
  const std::optional<LinkedEntry> chosen = picker(link, *this);
  if (!chosen) return std::nullopt;
  return NumberFor(link.To(), *chosen);
}

void LinkReferences::StorePickedNumber(Member& member, const MemberValue& number) {
  member.SetValue(FormatMemberValue(number));
}

}  // namespace Myrel::ContentManagement::GameBIN
