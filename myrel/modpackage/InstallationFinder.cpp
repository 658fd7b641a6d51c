/*
 * Searches an open installation in two directions. Find walks the names table, the databases and
 * the archives and hands each name, and on request each text, to the caller's matcher. LinksTo
 * goes the other way: it decodes records and loads models, turns the numbers they store into
 * targets and keeps those that lead to the given name. Both skip a record or entry that cannot be
 * decoded, so one bad item costs its own matches and not the whole search. Entry data loaded on
 * the way is purged again unless it was held before.
 */
#include "myrel/modpackage/InstallationFinder.h"

#include <exception>
#include <unordered_map>

#include "myrel/archives/AssetBank.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/KeyPath.h"
#include "myrel/models/Model.h"
#include "myrel/models/ModelLOD.h"
#include "myrel/modpackage/internal/LinkedNameCache.h"
#include "myrel/modpackage/internal/TextureKeys.h"
#include "myrel/text/BIGText.h"

namespace Myrel::ContentManagement {

namespace {

using Archives::AssetArchive;
using Archives::AssetBank;
using Archives::AssetEntry;
using Archives::BIGArchive;
using Archives::GameBINEntry;
using GameBIN::DefinitionType;
using GameBIN::Member;
using Match = InstallationFinder::Match;
using Use = InstallationFinder::Use;

// The archive's real type decides: a BIG bank gives its name, and a bank of another archive its
// position, such as "0" for the first.
std::string BankName(const AssetArchive& archive, int32_t index) {
  if (const auto* big = dynamic_cast<const BIGArchive*>(&archive)) return (*big)[index].Name();
  return std::to_string(index);
}

// The record decoded by its definition type, or none when the listing lacks the type or the
// record does not fit it.
std::unique_ptr<DefinitionType> Decoded(const Installation& install, const GameBINEntry& record) {
  auto type = install.Defs().GetDefinition(record.Definition());
  if (!type) return nullptr;
  try {
    type->ReadIn(record);
  } catch (const std::exception&) {
    // A record that does not fit is reported like one of unknown type, so callers need to check
    // for null only.
    return nullptr;
  }
  return type;
}

// Reads the text of an entry and drops the data again unless it was held before.
std::optional<std::string> TextContent(AssetEntry& entry) {
  // Noted before BIGText reads the entry; asked afterwards, it could not tell data held by someone
  // else from data loaded here.
  const bool held = entry.HoldsData();
  std::optional<std::string> content;
  try {
    content = BIGText(entry).Content();
  } catch (const std::exception&) {
    // An entry that is no text has no content to search.
  }
  if (!held) entry.Purge();
  return content;
}

}  // namespace

// One item can give several matches: a record gives one for its name and one for each text member
// that matches, and a text entry one for its symbol and one for its content.
std::vector<Match> InstallationFinder::Find(const Matcher& matches, bool content) const {
  std::vector<Match> found;
  // The names table may be absent; the search then starts with the databases.
  if (const auto* names = m_Install.Names()) {
    const std::string file = m_Install.PathOf(InstallationFile::Names).filename().string();
    for (int32_t i = 0; i < names->EntryCount(); ++i) {
      const auto& name = names->Entries(i);
      if (!matches(name.Name())) continue;
      Match m;
      m.kind = Match::Kind::Name;
      m.fileName = file;
      m.name = name.Name();
      m.id = name.Offset();
      found.push_back(std::move(m));
    }
  }
  for (const auto& db : m_Install.Databases()) {
    const std::string file = db.path.filename().string();
    for (int32_t i = 0; i < db.database->EntryCount(); ++i) {
      const auto record = db.database->Entries(i);
      // Filled once and shared by the record match and its member matches, which is why it is
      // copied below and not moved.
      Match m;
      m.fileName = file;
      m.place = db.what;
      m.name = record->Name();
      m.index = i;
      m.definition = record->Definition();
      // An unnamed record is not offered to the matcher, so one that accepts empty text does not
      // list it. Its members are still searched.
      if (!record->Name().empty() && matches(record->Name())) {
        m.kind = Match::Kind::Record;
        found.push_back(m);
      }
      if (!content) continue;
      const auto type = Decoded(m_Install, *record);
      if (!type) continue;
      GameBIN::ForEachMember(*type, [&](const std::string& path, const Member& member) {
        // Numbers and links are passed over: only members of type STRING are compared.
        if (member.Type() != GameBIN::MemberType::STRING || !matches(member.ValueText())) return;
        Match text = m;
        text.kind = Match::Kind::Member;
        text.path = path;
        text.content = member.ValueText();
        found.push_back(std::move(text));
      });
    }
  }
  for (const auto& opened : m_Install.Archives()) {
    const std::string file = opened.path.filename().string();
    const bool texts = content && opened.file == InstallationFile::Text;
    for (int32_t b = 0; b < opened.archive->Count(); ++b) {
      const AssetBank& bank = (*opened.archive)[b];
      for (int32_t i = 0; i < bank.EntryCount(); ++i) {
        AssetEntry& entry = bank.Entries(i);
        Match m;
        m.fileName = file;
        m.place = BankName(*opened.archive, b);
        m.name = entry.DevSymbolName();
        m.id = entry.ID();
        m.type = entry.Type();
        // The match is copied here because the content check below may still use it; that later
        // use is the last one and can move it.
        if (matches(m.name)) {
          m.kind = Match::Kind::Entry;
          found.push_back(m);
        }
        if (!texts || entry.Type() != 0) continue;
        if (const auto text = TextContent(entry); text && matches(*text)) {
          m.kind = Match::Kind::Text;
          m.content = *text;
          found.push_back(std::move(m));
        }
      }
    }
  }
  return found;
}

// Each link is resolved to a name and compared with the one asked for, so the same walk serves
// every kind of link destination.
std::vector<Use> InstallationFinder::LinksTo(const std::string& name) const {
  std::vector<Use> uses;
  const auto& refs = m_Install.Refs();
  LinkedNameCache names(refs);
  for (const auto& db : m_Install.Databases()) {
    const std::string file = db.path.filename().string();
    for (int32_t i = 0; i < db.database->EntryCount(); ++i) {
      const auto record = db.database->Entries(i);
      const auto type = Decoded(m_Install, *record);
      if (!type) continue;
      GameBIN::ForEachLinkedMember(*type, [&](const std::string& path, const Member& member) {
        std::optional<std::string> linked;
        try {
          linked = names.NameOf(member);
        } catch (const std::exception&) {
          // Leaves the callback only: the walk goes on with the next member of the record.
          return;
        }
        if (!linked || *linked != name) return;
        uses.push_back({Use::Kind::Member, file, db.what, record->Name(), i, record->Definition(), path,
                        GameBIN::LinkDestinationName(member.Link()->To()), member.ValueText()});
      });
    }
  }
  // Models name their textures by the ID of an entry of the main textures.
  BIGArchive* graphics = refs.Graphics();
  BIGArchive* textures = refs.Textures();
  // Models are read from graphics bank 0 and textures from bank 1, so one graphics bank and two
  // texture banks must exist before either is indexed. Otherwise the record uses found so far are
  // the answer.
  if (graphics == nullptr || graphics->Count() == 0 || textures == nullptr || textures->Count() < 2) return uses;
  // Holds the IDs of all main textures with this symbol; only the keys matter, the value is not
  // read.
  std::unordered_map<uint32_t, bool> isNamed;
  const AssetBank& main = (*textures)[1];
  for (int32_t i = 0; i < main.EntryCount(); ++i) {
    if (main.Entries(i).DevSymbolName() == name) isNamed.try_emplace(main.Entries(i).ID(), true);
  }
  // With no texture of that name no model can match, which saves loading them all.
  if (isNamed.empty()) return uses;
  const std::string file = m_Install.PathOf(InstallationFile::Graphics).filename().string();
  const auto& models = (*graphics)[0];
  for (int32_t i = 0; i < models.EntryCount(); ++i) {
    AssetEntry& entry = models.Entries(i);
    if (!IsModelType(entry.Type())) continue;
    const bool held = entry.HoldsData();
    try {
      Model model(entry);
      ForEachMaterialTexture(model, [&](const std::string& key, uint32_t id) {
        if (isNamed.contains(id)) {
          // Called per texture key, so a model that uses the texture in two materials gives two
          // uses. The -1 and the empty string fill the record index and definition, which a model
          // lacks.
          uses.push_back({Use::Kind::Material, file, models.Name(), entry.DevSymbolName(), -1, "", key, "MainTextureID",
                          std::to_string(id)});
        }
      });
    } catch (const std::exception&) {
      // A model that does not load names no textures.
    }
    // Placed after the try block so that a model that failed to load is purged too.
    if (!held) entry.Purge();
  }
  return uses;
}

}  // namespace Myrel::ContentManagement
