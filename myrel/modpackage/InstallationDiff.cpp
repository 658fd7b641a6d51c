#include "myrel/modpackage/InstallationDiff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <unordered_map>

#include "myrel/archives/AssetBank.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/common/Error.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/KeyPath.h"
#include "myrel/graphics/TextureSubHeader.h"
#include "myrel/models/Model.h"
#include "myrel/models/ModelLOD.h"
#include "myrel/models/ModelSubHeader.h"
#include "myrel/modpackage/internal/LinkedNameCache.h"
#include "myrel/modpackage/internal/TextureKeys.h"
#include "myrel/text/BIGText.h"
#include "myrel/text/BIGTextGroup.h"

namespace Myrel::ContentManagement {

namespace {

namespace fs = std::filesystem;
using Archives::AssetArchive;
using Archives::AssetBank;
using Archives::AssetEntry;
using Archives::BIGArchive;
using Archives::BIGBank;
using Archives::GameBINArchive;
using Archives::GameBINEntry;
using Archives::NamesBINArchive;
using GameBIN::DefinitionDB;
using GameBIN::DefinitionType;
using GameBIN::LinkReferences;
using GameBIN::Member;
using Action = Difference::Action;
using Field = Difference::Field;
using Subject = Difference::Subject;

std::string Bytes(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

void AddField(std::vector<Field>& fields, std::string name, const std::string& before, const std::string& after) {
  if (before != after) fields.push_back({std::move(name), before, after});
}

// One side of the comparison: the installation, with the names of main textures by ID built
// on first use (models name their textures by ID).
class Side {
 public:
  explicit Side(const Installation& install) : m_Install(install), m_Links(install.Refs()) {}
  const LinkReferences& Refs() const { return m_Install.Refs(); }
  const DefinitionDB& Defs() const { return m_Install.Defs(); }
  std::optional<std::string> LinkedName(const Member& member) { return m_Links.NameOf(member); }

  // The symbol name of the entry of `bank` with this ID ("#ID" when there is none), through an
  // index of the bank built on first use.
  std::string SymbolOf(const AssetBank& bank, uint32_t id) {
    auto [it, made] = m_Symbols.try_emplace(&bank);
    if (made) {
      for (int32_t i = 0; i < bank.EntryCount(); ++i) {
        const AssetEntry& entry = bank.Entries(i);
        it->second.try_emplace(entry.ID(), entry.DevSymbolName());
      }
    }
    const auto found = it->second.find(id);
    return found != it->second.end() ? found->second : "#" + std::to_string(id);
  }

  std::string MainTextureName(uint32_t id) {
    if (!m_TextureNames) {
      m_TextureNames.emplace();
      BIGArchive* textures = Refs().Textures();
      if (textures != nullptr && textures->Count() > 1) {
        const AssetBank& bank = (*textures)[1];
        for (int32_t i = 0; i < bank.EntryCount(); ++i) {
          const AssetEntry& entry = bank.Entries(i);
          m_TextureNames->try_emplace(entry.ID(), entry.DevSymbolName());
        }
      }
    }
    const auto it = m_TextureNames->find(id);
    return it != m_TextureNames->end() ? it->second : "#" + std::to_string(id);
  }

 private:
  const Installation& m_Install;
  LinkedNameCache m_Links;
  std::optional<std::unordered_map<uint32_t, std::string>> m_TextureNames;
  std::unordered_map<const AssetBank*, std::unordered_map<uint32_t, std::string>> m_Symbols;
};

// ---- Entries ----------------------------------------------------------------------------------

bool SameData(AssetEntry& a, AssetEntry& b) {
  if (a.Length() != b.Length()) return false;
  if (a.Length() == 0) return true;
  return std::memcmp(a.GetData(), b.GetData(), a.Length()) == 0;
}

std::string FormatName(uint16_t code) {
  switch (code) {
    case TextureSubHeader::kFormatCodeDXT1:
      return "DXT1";
    case TextureSubHeader::kFormatCodeDXT3:
    case TextureSubHeader::kFormatCodeDXT3Alias:
      return "DXT3";
    default:
      return "format code " + std::to_string(code);
  }
}

std::string Hex(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

void CompareTextureSubHeaders(const AssetEntry& a, const AssetEntry& b, std::vector<Field>& fields) {
  const auto sa = a.SubHeader();
  const auto sb = b.SubHeader();
  if (sa == sb) return;
  if (sa.size() != TextureSubHeader::kSize || sb.size() != TextureSubHeader::kSize) {
    fields.push_back({"sub-header", Bytes(sa.size()), Bytes(sb.size())});
    return;
  }
  const TextureSubHeader ta(sa, "texture sub-header");
  const TextureSubHeader tb(sb, "texture sub-header");
  const auto size = [](const TextureSubHeader& t) {
    return std::to_string(t.Width) + " x " + std::to_string(t.Height);
  };
  AddField(fields, "size", size(ta), size(tb));
  AddField(fields, "frame size", std::to_string(ta.FrameWidth) + " x " + std::to_string(ta.FrameHeight),
           std::to_string(tb.FrameWidth) + " x " + std::to_string(tb.FrameHeight));
  AddField(fields, "format", FormatName(ta.FormatCode), FormatName(tb.FormatCode));
  AddField(fields, "format info", Hex(ta.FormatInfo), Hex(tb.FormatInfo));
  AddField(fields, "frames", std::to_string(ta.FrameCount), std::to_string(tb.FrameCount));
  AddField(fields, "mip levels", std::to_string(ta.MipLevels), std::to_string(tb.MipLevels));
  AddField(fields, "alpha channels", std::to_string(ta.AlphaChannels), std::to_string(tb.AlphaChannels));
  AddField(fields, "depth", std::to_string(ta.Depth), std::to_string(tb.Depth));
  // The level sizes follow the pixels, which the data reports.
  if (ta.Reserved14 != tb.Reserved14 || ta.Reserved18 != tb.Reserved18 || ta.Reserved30 != tb.Reserved30) {
    fields.push_back({"sub-header", "", "reserved fields differ"});
  }
}

// A model level as its bytes with every material's texture IDs set to 0: the IDs differ between
// installations, the textures they name are compared by name.
std::vector<uint8_t> WithoutTextureIDs(ModelLOD& lod) {
  for (int32_t m = 0; m < lod.MaterialCount(); ++m) {
    Material material = *lod.Materials(static_cast<uint32_t>(m));
    for (const TextureSlot& slot : kTextureSlots) (material.*slot.set)(0);
  }
  return lod.Save();
}

std::map<std::string, std::string> ModelTextureNames(Model& model, Side& side) {
  std::map<std::string, std::string> names;
  ForEachMaterialTexture(model, [&](const std::string& key, uint32_t id) { names[key] = side.MainTextureName(id); });
  return names;
}

struct LevelCounts {
  uint32_t materials = 0, subMeshes = 0, vertices = 0, faces = 0, bones = 0;
};

LevelCounts CountsOf(const ModelLOD& lod) {
  const CompiledModel& compiled = lod.GetCompiledModel();
  LevelCounts counts{compiled.MaterialCount(), compiled.SubMeshCount(), 0, 0, compiled.BoneCount()};
  for (uint32_t s = 0; s < compiled.SubMeshCount(); ++s) {
    counts.vertices += compiled.SubMesh(s).vertexCount;
    counts.faces += compiled.SubMesh(s).faceCount;
  }
  return counts;
}

void CompareMapped(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b,
                   std::vector<Field>& fields) {
  for (const auto& [key, value] : a) {
    const auto it = b.find(key);
    AddField(fields, key, value, it == b.end() ? "(none)" : it->second);
  }
  for (const auto& [key, value] : b) {
    if (!a.contains(key)) fields.push_back({key, "(none)", value});
  }
}

void CompareModelData(AssetEntry& a, Side& sa, AssetEntry& b, Side& sb, std::vector<Field>& fields) {
  Model ma(a);
  Model mb(b);
  std::vector<Field> found;
  AddField(found, "levels", std::to_string(ma.LODCount()), std::to_string(mb.LODCount()));
  bool bytesDiffer = ma.LODCount() != mb.LODCount();
  for (uint32_t l = 0; l < std::min(ma.LODCount(), mb.LODCount()); ++l) {
    ModelLOD& la = *ma.LODs(static_cast<int32_t>(l));
    ModelLOD& lb = *mb.LODs(static_cast<int32_t>(l));
    const LevelCounts ca = CountsOf(la);
    const LevelCounts cb = CountsOf(lb);
    const std::string lod = "LOD" + std::to_string(l) + " ";
    AddField(found, lod + "materials", std::to_string(ca.materials), std::to_string(cb.materials));
    AddField(found, lod + "sub-meshes", std::to_string(ca.subMeshes), std::to_string(cb.subMeshes));
    AddField(found, lod + "vertices", std::to_string(ca.vertices), std::to_string(cb.vertices));
    AddField(found, lod + "faces", std::to_string(ca.faces), std::to_string(cb.faces));
    AddField(found, lod + "bones", std::to_string(ca.bones), std::to_string(cb.bones));
  }
  CompareMapped(ModelTextureNames(ma, sa), ModelTextureNames(mb, sb), found);
  for (uint32_t l = 0; !bytesDiffer && l < ma.LODCount(); ++l) {
    bytesDiffer =
        WithoutTextureIDs(*ma.LODs(static_cast<int32_t>(l))) != WithoutTextureIDs(*mb.LODs(static_cast<int32_t>(l)));
  }
  if (bytesDiffer) fields.push_back({"data", Bytes(a.Length()), Bytes(b.Length())});
  fields.insert(fields.end(), found.begin(), found.end());
}

void CompareModelSubHeaders(const AssetEntry& a, Side& sa, const AssetEntry& b, Side& sb, std::vector<Field>& fields) {
  const ModelSubHeader ha(a.SubHeader(), a.DevSymbolName() + " sub-header");
  const ModelSubHeader hb(b.SubHeader(), b.DevSymbolName() + " sub-header");
  const auto names = [](const ModelSubHeader& h, Side& side) {
    std::vector<std::string> out;
    for (const uint32_t id : h.textureIds) out.push_back(side.MainTextureName(id));
    return Joined(out);
  };
  AddField(fields, "textures", names(ha, sa), names(hb, sb));
  // The level sizes follow the data, which is compared on its own.
  if (ha.opaqueHead != hb.opaqueHead || ha.lodValue0 != hb.lodValue0 || ha.trailingBytes != hb.trailingBytes) {
    fields.push_back({"sub-header", "", "other fields differ"});
  }
}

void CompareTexts(AssetEntry& a, AssetEntry& b, std::vector<Field>& fields) {
  const BIGText ta(a);
  const BIGText tb(b);
  const auto optional = [](const std::optional<std::string>& s) { return s.value_or("(none)"); };
  const size_t before = fields.size();
  AddField(fields, "content", ta.Content(), tb.Content());
  AddField(fields, "sound file", optional(ta.SoundFile()), optional(tb.SoundFile()));
  AddField(fields, "speaker", optional(ta.Speaker()), optional(tb.Speaker()));
  AddField(fields, "identifier", ta.Identifier(), tb.Identifier());
  AddField(fields, "modifiers", Joined(ta.Modifiers()), Joined(tb.Modifiers()));
  if (fields.size() == before) fields.push_back({"data", Bytes(a.Length()), Bytes(b.Length())});
}

std::string GroupTexts(AssetEntry& group, Side& side) {
  std::vector<std::string> names;
  for (const uint32_t id : BIGTextGroup(group).Entries()) names.push_back(side.SymbolOf(group.Bank(), id));
  return Joined(names);
}

enum class EntryKind { Plain, Texture, Model, Text, TextGroup };

EntryKind KindOf(InstallationFile file, const AssetEntry& entry) {
  switch (file) {
    case InstallationFile::Textures:
    case InstallationFile::FrontEndBIG:
      return EntryKind::Texture;
    case InstallationFile::Graphics:
      return IsModelType(entry.Type()) ? EntryKind::Model : EntryKind::Plain;
    case InstallationFile::Text:
      return entry.Type() == 0 ? EntryKind::Text : entry.Type() == 1 ? EntryKind::TextGroup : EntryKind::Plain;
    default:
      return EntryKind::Plain;
  }
}

// Compares the data by meaning where the kind has one, falling back to the bytes when it does
// not decode; then drops the data of both entries.
void CompareEntryData(EntryKind kind, AssetEntry& a, Side& sa, AssetEntry& b, Side& sb, std::vector<Field>& fields) {
  const bool held = a.HoldsData() || b.HoldsData();
  try {
    if (kind == EntryKind::TextGroup) {
      AddField(fields, "texts", GroupTexts(a, sa), GroupTexts(b, sb));
    } else if (!SameData(a, b)) {
      if (kind == EntryKind::Text) {
        CompareTexts(a, b, fields);
      } else if (kind == EntryKind::Model) {
        CompareModelData(a, sa, b, sb, fields);
      } else {
        fields.push_back({"data", Bytes(a.Length()), Bytes(b.Length())});
      }
    }
  } catch (const std::exception&) {
    // Data that does not decode is compared as it is.
    if (!SameData(a, b)) fields.push_back({"data", Bytes(a.Length()), Bytes(b.Length())});
  }
  if (!held) {
    a.Purge();
    b.Purge();
  }
}

std::vector<Field> CompareEntries(InstallationFile file, AssetEntry& a, Side& sa, AssetEntry& b, Side& sb) {
  std::vector<Field> fields;
  const EntryKind kind = KindOf(file, a);
  AddField(fields, "type", std::to_string(a.Type()), std::to_string(b.Type()));
  AddField(fields, "file type", std::to_string(a.DevFileType()), std::to_string(b.DevFileType()));
  AddField(fields, "CRC", std::to_string(a.DevCRC()), std::to_string(b.DevCRC()));
  AddField(fields, "sources", Joined(a.DevSources()), Joined(b.DevSources()));
  CompareEntryData(kind, a, sa, b, sb, fields);
  try {
    if (kind == EntryKind::Texture) {
      CompareTextureSubHeaders(a, b, fields);
    } else if (kind == EntryKind::Model) {
      CompareModelSubHeaders(a, sa, b, sb, fields);
    } else if (a.SubHeader() != b.SubHeader()) {
      fields.push_back({"sub-header", Bytes(a.GetSubHeaderLength()), Bytes(b.GetSubHeaderLength())});
    }
  } catch (const std::exception&) {
    if (a.SubHeader() != b.SubHeader()) {
      fields.push_back({"sub-header", Bytes(a.GetSubHeaderLength()), Bytes(b.GetSubHeaderLength())});
    }
  }
  return fields;
}

struct BankPair {
  AssetBank* first = nullptr;
  AssetBank* second = nullptr;
  std::string place;
  int32_t index = -1;
};

std::string BankName(const AssetArchive& archive, int32_t index) {
  if (const auto* big = dynamic_cast<const BIGArchive*>(&archive)) return (*big)[index].Name();
  return std::to_string(index);
}

// BIG banks by name, BBB banks (which have none) by position.
std::vector<BankPair> PairBanks(const AssetArchive& a, const AssetArchive& b) {
  std::vector<BankPair> pairs;
  const bool named = dynamic_cast<const BIGArchive*>(&a) != nullptr && dynamic_cast<const BIGArchive*>(&b) != nullptr;
  std::vector<bool> matched(static_cast<size_t>(b.Count()), false);
  for (int32_t i = 0; i < a.Count(); ++i) {
    BankPair pair{&a[i], nullptr, BankName(a, i), named ? -1 : i};
    for (int32_t j = 0; j < b.Count(); ++j) {
      if (matched[static_cast<size_t>(j)]) continue;
      if (named ? BankName(b, j) == pair.place : j == i) {
        pair.second = &b[j];
        matched[static_cast<size_t>(j)] = true;
        break;
      }
    }
    pairs.push_back(pair);
  }
  for (int32_t j = 0; j < b.Count(); ++j) {
    if (!matched[static_cast<size_t>(j)]) pairs.push_back({nullptr, &b[j], BankName(b, j), named ? -1 : j});
  }
  return pairs;
}

class ArchiveComparison {
 public:
  ArchiveComparison(InstallationFile file, std::string fileName, Side& first, Side& second,
                    std::vector<Difference>& out)
      : m_File(file), m_FileName(std::move(fileName)), m_First(first), m_Second(second), m_Out(out) {}

  void Run(const AssetArchive& a, const AssetArchive& b) {
    for (const BankPair& pair : PairBanks(a, b)) {
      if (pair.first == nullptr || pair.second == nullptr) {
        Difference d = Base(pair, pair.first == nullptr ? Action::Added : Action::Removed, Subject::Bank);
        d.id = static_cast<uint32_t>((pair.first != nullptr ? pair.first : pair.second)->EntryCount());
        m_Out.push_back(std::move(d));
        continue;
      }
      CompareBanks(pair);
    }
  }

 private:
  Difference Base(const BankPair& pair, Action action, Subject subject) const {
    Difference d;
    d.action = action;
    d.subject = subject;
    d.file = m_File;
    d.fileName = m_FileName;
    d.place = pair.place;
    d.bankIndex = pair.index;
    return d;
  }

  Difference EntryDifference(const BankPair& pair, Action action, const AssetEntry& entry) const {
    Difference d = Base(pair, action, Subject::Entry);
    d.name = entry.DevSymbolName();
    d.id = entry.ID();
    d.type = entry.Type();
    return d;
  }

  void CompareBanks(const BankPair& pair) {
    // Entries of the second bank by symbol name; of several with one name, the n-th of the
    // first bank is matched with the n-th of the second.
    std::unordered_map<std::string, std::vector<int32_t>> bySymbol;
    for (int32_t j = pair.second->EntryCount() - 1; j >= 0; --j) {
      bySymbol[pair.second->Entries(j).DevSymbolName()].push_back(j);
    }
    std::vector<bool> matched(static_cast<size_t>(pair.second->EntryCount()), false);
    for (int32_t i = 0; i < pair.first->EntryCount(); ++i) {
      AssetEntry& a = pair.first->Entries(i);
      auto it = bySymbol.find(a.DevSymbolName());
      if (it == bySymbol.end() || it->second.empty()) {
        m_Out.push_back(EntryDifference(pair, Action::Removed, a));
        continue;
      }
      const int32_t j = it->second.back();
      it->second.pop_back();
      matched[static_cast<size_t>(j)] = true;
      AssetEntry& b = pair.second->Entries(j);
      std::vector<Field> fields = CompareEntries(m_File, a, m_First, b, m_Second);
      if (fields.empty()) continue;
      Difference d = EntryDifference(pair, Action::Changed, b);
      d.fields = std::move(fields);
      m_Out.push_back(std::move(d));
    }
    for (int32_t j = 0; j < pair.second->EntryCount(); ++j) {
      if (!matched[static_cast<size_t>(j)])
        m_Out.push_back(EntryDifference(pair, Action::Added, pair.second->Entries(j)));
    }
  }

  InstallationFile m_File;
  std::string m_FileName;
  Side& m_First;
  Side& m_Second;
  std::vector<Difference>& m_Out;
};

// ---- Records ----------------------------------------------------------------------------------

// A record by meaning: its flags, each member by key path (a linked member by the name of what
// it links to, when that is found) and the bytes after its layout; or its bytes, when its type
// is not in the listing or the record does not fit it.
struct RecordMeaning {
  std::vector<std::pair<std::string, std::string>> items;
};

std::string HexBytes(const uint8_t* data, size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
  }
  return out;
}

RecordMeaning MeaningOf(const GameBINEntry& record, Side& side) {
  RecordMeaning meaning;
  const auto raw = [&] {
    meaning.items = {{"data", HexBytes(record.GetData(), static_cast<size_t>(record.Length()))}};
    return meaning;
  };
  auto type = side.Defs().GetDefinition(record.Definition());
  if (!type) return raw();
  int32_t consumed = 0;
  try {
    consumed = type->ReadIn(record);
  } catch (const std::exception&) {
    return raw();
  }
  const auto flag = [](bool b) { return b ? "1" : "0"; };
  meaning.items.push_back(
      {"flags", std::string(flag(type->Bool1())) + " " + flag(type->Bool2()) + " " + flag(type->Bool3())});
  GameBIN::ForEachMember(*type, [&](const std::string& path, const Member& member) {
    std::optional<std::string> linked;
    if (member.Link() != nullptr) {
      try {
        linked = side.LinkedName(member);
      } catch (const std::exception&) {
        // A number that names nothing usable is compared as the number.
      }
    }
    meaning.items.emplace_back(path, linked ? *linked : member.ValueText());
  });
  if (consumed < record.Length()) {
    meaning.items.emplace_back("bytes after the layout",
                               HexBytes(record.GetData() + consumed, static_cast<size_t>(record.Length() - consumed)));
  }
  return meaning;
}

std::vector<Field> CompareRecords(const GameBINEntry& a, Side& sa, const GameBINEntry& b, Side& sb) {
  std::vector<Field> fields;
  if (a.Definition() != b.Definition()) {
    fields.push_back({"definition", a.Definition(), b.Definition()});
    return fields;
  }
  const RecordMeaning ma = MeaningOf(a, sa);
  const RecordMeaning mb = MeaningOf(b, sb);
  std::map<std::string, std::string> second(mb.items.begin(), mb.items.end());
  for (const auto& [path, value] : ma.items) {
    const auto it = second.find(path);
    if (it == second.end()) {
      fields.push_back({path, value, "(none)"});
      continue;
    }
    AddField(fields, path, value, it->second);
    second.erase(it);
  }
  for (const auto& [path, value] : mb.items) {
    if (second.contains(path)) fields.push_back({path, "(none)", value});
  }
  return fields;
}

void CompareDatabases(const Installation::OpenDatabase& da, Side& sa, const Installation::OpenDatabase& db, Side& sb,
                      std::vector<Difference>& out) {
  const GameBINArchive& a = *da.database;
  const GameBINArchive& b = *db.database;
  const auto base = [&](Action action, const GameBINEntry& record, int32_t index) {
    Difference d;
    d.action = action;
    d.subject = Subject::Record;
    d.file = db.file;
    d.fileName = (action == Action::Removed ? da.path : db.path).filename().string();
    d.place = db.what;
    d.name = record.Name();
    d.index = index;
    d.definition = record.Definition();
    return d;
  };
  // Named records by name (the first of a name); unnamed ones in their order.
  std::vector<int32_t> unnamedSecond;
  std::vector<bool> matched(static_cast<size_t>(b.EntryCount()), false);
  for (int32_t j = 0; j < b.EntryCount(); ++j) {
    if (b.Entries(j)->Name().empty()) unnamedSecond.push_back(j);
  }
  size_t unnamedSeen = 0;
  for (int32_t i = 0; i < a.EntryCount(); ++i) {
    const auto record = a.Entries(i);
    int32_t j = -1;
    if (record->Name().empty()) {
      if (unnamedSeen < unnamedSecond.size()) j = unnamedSecond[unnamedSeen++];
    } else if (const auto other = b.GetEntryByName(record->Name())) {
      j = b.GetEntryIndex(other);
      if (matched[static_cast<size_t>(j)]) j = -1;
    }
    if (j < 0) {
      out.push_back(base(Action::Removed, *record, i));
      continue;
    }
    matched[static_cast<size_t>(j)] = true;
    const auto other = b.Entries(j);
    std::vector<Field> fields = CompareRecords(*record, sa, *other, sb);
    if (fields.empty()) continue;
    Difference d = base(Action::Changed, *other, j);
    d.fields = std::move(fields);
    out.push_back(std::move(d));
  }
  for (int32_t j = 0; j < b.EntryCount(); ++j) {
    if (!matched[static_cast<size_t>(j)]) out.push_back(base(Action::Added, *b.Entries(j), j));
  }
}

// ---- Names ------------------------------------------------------------------------------------

void CompareNames(const NamesBINArchive& a, const NamesBINArchive& b, const fs::path& pathA, const fs::path& pathB,
                  std::vector<Difference>& out) {
  std::unordered_map<std::string, int64_t> balance;
  for (int32_t i = 0; i < a.EntryCount(); ++i) ++balance[a.Entries(i).Name()];
  for (int32_t i = 0; i < b.EntryCount(); ++i) --balance[b.Entries(i).Name()];
  const auto report = [&](const NamesBINArchive& names, const fs::path& path, Action action, int64_t sign) {
    for (int32_t i = 0; i < names.EntryCount(); ++i) {
      const std::string& name = names.Entries(i).Name();
      int64_t& left = balance[name];
      if (left * sign <= 0) continue;
      left -= sign;
      Difference d;
      d.action = action;
      d.subject = Subject::Name;
      d.file = InstallationFile::Names;
      d.fileName = path.filename().string();
      d.name = name;
      d.id = names.Entries(i).Enum();
      out.push_back(std::move(d));
    }
  };
  report(a, pathA, Action::Removed, 1);
  report(b, pathB, Action::Added, -1);
}

bool Wanted(const std::vector<InstallationFile>& files, InstallationFile file) {
  return files.empty() || std::find(files.begin(), files.end(), file) != files.end();
}

}  // namespace

InstallationDiff::Result InstallationDiff::Compare(const Installation& first, const Installation& second,
                                                   const std::vector<InstallationFile>& files) {
  Result result;
  Side a(first);
  Side b(second);
  for (const auto& known : Installation::KnownFiles()) {
    if (!Wanted(files, known.file) || known.file == InstallationFile::Definitions) continue;
    const fs::path pathA = first.PathOf(known.file);
    const fs::path pathB = second.PathOf(known.file);
    if (pathA.empty() != pathB.empty()) {
      result.notCompared.push_back(std::string(known.name) + ": only in the " + (pathA.empty() ? "second" : "first"));
      continue;
    }
    if (pathA.empty()) continue;
    if (known.file == InstallationFile::Names) {
      CompareNames(*first.Names(), *second.Names(), pathA, pathB, result.differences);
      continue;
    }
    const auto databaseOf = [&](const Installation& install) -> std::optional<Installation::OpenDatabase> {
      for (const auto& db : install.Databases()) {
        if (db.file == known.file) return db;
      }
      return std::nullopt;
    };
    if (const auto da = databaseOf(first)) {
      CompareDatabases(*da, a, *databaseOf(second), b, result.differences);
      continue;
    }
    const auto archiveOf = [&](const Installation& install) -> AssetArchive* {
      for (const auto& opened : install.Archives()) {
        if (opened.file == known.file) return opened.archive;
      }
      return nullptr;
    };
    ArchiveComparison(known.file, pathB.filename().string(), a, b, result.differences)
        .Run(*archiveOf(first), *archiveOf(second));
  }
  return result;
}

}  // namespace Myrel::ContentManagement
