/*
 * Shows the compiled animations of a BIG archive in three ways: a summary of a whole bank, the
 * structure of one entry, and the decoded keys of one bone. Each verb opens the archive read-only,
 * decodes entries with CompiledAnimation::FromEntry and prints either text or JSON. The verbs for
 * one entry share Open, which keeps the archive and the decoded animation together. DefineAnim
 * ties the command line to the option structs, which parsing fills before List, Info or Keys runs.
 * Failures leave as Error, which List holds back until the bank has been gone through.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "myrel/animation/CompiledAnimation.h"
#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/models/XFileSafeString.h"
#include "tools/myrel/ArchiveCommands.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

using namespace Myrel::Archives;
using namespace Myrel::ContentManagement;

// Animation entries are of this type in the graphics archive's banks.
constexpr uint32_t kAnimationType = 6;

// Stored names go through here before they are printed or compared, so that output and the names
// typed by the user meet in UTF-8.
std::string Text(const std::string& stored) { return CodePage::ToUtf8(stored); }

std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Adds up the sequences of every object, so a bone animated in two objects counts twice: objects
// with 20 and 3 sequences give 23.
uint32_t BoneCount(const CompiledAnimation& a) {
  size_t bones = 0;
  for (const AOBJ& o : a.objects) bones += o.sequences.size();
  return static_cast<uint32_t>(bones);
}

// The highest key count of a single sequence, not a sum: sequences of 16, 31 and 1 keys give 31.
// Without sequences it is 0.
uint32_t MostKeys(const CompiledAnimation& a) {
  uint32_t keys = 0;
  for (const AOBJ& o : a.objects) {
    for (const XSEQ& s : o.sequences) keys = std::max<uint32_t>(keys, s.KeyCount());
  }
  return keys;
}

// ---- list ----

struct ListOptions {
  std::string file;
  std::string bank;
  bool json = false;
};

// Goes through the whole bank even when entries fail to decode: each failure is shown in its place
// and remembered, and one Error at the end reports them, so the command still fails.
void List(const ListOptions& o) {
  auto archive = OpenArchive(ArchiveFormat::BIG, o.file, OpenMode::ReadOnly);
  const int32_t index = ResolveBankChoice(ArchiveFormat::BIG, *archive, o.bank);
  const AssetBank& bank = (*archive)[index];
  Json animations = Json::array();
  std::vector<std::string> damaged;
  if (!o.json) std::printf("%s:\n", BankLabel(ArchiveFormat::BIG, *archive, index, o.bank).c_str());
  uint32_t listed = 0;
  for (int32_t e = 0; e < bank.EntryCount(); ++e) {
    AssetEntry& entry = bank.Entries(e);
    if (entry.Type() != kAnimationType) continue;
    ++listed;
    // These three come from the entry itself and not from the decoded animation, so a damaged
    // entry has them too.
    Json item{{"id", entry.ID()}, {"symbol", entry.DevSymbolName()}, {"length", entry.Length()}};
    try {
      // Decoding comes before the counts are set, so when it throws, the item goes to the handler
      // without them and gets "error" instead.
      const CompiledAnimation a = CompiledAnimation::FromEntry(entry);
      item["objects"] = a.objects.size();
      item["bones"] = BoneCount(a);
      item["keys"] = MostKeys(a);
      // The first object is the one played; an animation without objects gives null here and
      // leaves the phrase out of the text line.
      item["object"] = a.objects.empty() ? Json(nullptr) : Json(Text(a.objects.front().name));
      if (!o.json) {
        std::printf("  %6u  %-24s %s, %s, %s%s\n", entry.ID(), entry.DevSymbolName().c_str(),
                    Count(a.objects.size(), "object", "objects").c_str(), Count(BoneCount(a), "bone", "bones").c_str(),
                    Count(MostKeys(a), "key", "keys").c_str(),
                    a.objects.empty() ? "" : (", plays \"" + Text(a.objects.front().name) + "\"").c_str());
      }
    } catch (const Error& error) {
      item["error"] = error.what();
      damaged.push_back(o.file + ": " + error.what());
      if (!o.json) std::printf("  %6u  %-24s damaged\n", entry.ID(), entry.DevSymbolName().c_str());
    }
    animations.push_back(item);
  }
  if (o.json) {
    // The cast to BIGBank, needed for Name(), relies on the archive having been opened with
    // ArchiveFormat::BIG.
    PrintJson({{"bank", static_cast<const BIGBank&>((*archive)[index]).Name()}, {"animations", animations}});
  } else {
    std::printf("%s\n", Count(listed, "animation", "animations").c_str());
  }
  // Sends the listing out before the throw, so that it comes ahead of whatever is reported for the
  // Error.
  std::fflush(stdout);
  // One damaged entry is reported by its own message; for several, the message gives their number
  // and the first one's text.
  if (damaged.size() == 1) throw Error(damaged.front());
  if (!damaged.empty())
    throw Error(std::to_string(damaged.size()) + " damaged animation entries, the first " + damaged.front());
}

// ---- info and keys ----

struct EntryOptions {
  std::string file;
  EntryChoice entry;
  bool json = false;
};

// An opened archive with the entry chosen from it. `entry` points to an entry of `archive`, so it
// must not be used once the archive is gone; moving the struct moves only the owning pointer and
// leaves the archive where it is.
struct Opened {
  std::unique_ptr<AssetArchive> archive;
  AssetEntry* entry = nullptr;
  CompiledAnimation animation;
};

Opened Open(const EntryOptions& o) {
  Opened opened;
  opened.archive = OpenArchive(ArchiveFormat::BIG, o.file, OpenMode::ReadOnly);
  opened.entry = &ChooseEntry(ArchiveFormat::BIG, *opened.archive, o.entry);
  try {
    opened.animation = CompiledAnimation::FromEntry(*opened.entry);
  } catch (const Error& e) {
    // Puts the file in front of the decoder's message. Errors from opening the archive or choosing
    // the entry are outside this try and pass unchanged.
    throw Error(o.file + ": " + e.what());
  }
  return opened;
}

Json Bytes(const std::vector<uint8_t>& bytes) { return Json(bytes); }

// Gives the numbers of stored rotations and positions beside the numbers of their indexes and the
// key count, since these are separate lists and may differ in length. "frame" is the same bone
// name in its .X-safe form, which Keys accepts as well.
Json SequenceJson(const XSEQ& s) {
  return Json{{"bone", Text(s.boneName)},
              {"frame", Text(CopyXFileSafeString(s.boneName))},
              {"keys", s.KeyCount()},
              {"positionScale", s.PositionScale()},
              {"rotations", s.rotations.size()},
              {"rotationIndexes", s.rotationIndices.size()},
              {"positions", s.positions.size()},
              {"positionIndexes", s.positionIndices.size()}};
}

// Builds the tree from the inside out: masks and sequences into their object, then the objects,
// then the helper chunks. Lists that are empty stay as empty arrays, so a reader finds the same
// members for each animation.
Json InfoJson(const CompiledAnimation& a) {
  Json objects = Json::array();
  for (const AOBJ& o : a.objects) {
    Json masks = Json::array();
    for (const AMSK& m : o.masks) masks.push_back(Bytes(m.bytes));
    Json bones = Json::array();
    for (const XSEQ& s : o.sequences) bones.push_back(SequenceJson(s));
    objects.push_back(Json{{"name", Text(o.name)}, {"reserved", o.reserved}, {"masks", masks}, {"bones", bones}});
  }
  Json helpers = Json::array();
  for (const HLPR& h : a.helpers) {
    Json tmev = Json::array(), mvec = Json::array(), xalo = Json::array();
    for (const auto& b : h.TMEV) tmev.push_back(Bytes(b));
    for (const auto& b : h.MVEC) mvec.push_back(Bytes(b));
    // Each XALO item becomes an array of its two values, in stored order.
    for (const auto& pair : h.XALO) xalo.push_back({pair[0], pair[1]});
    helpers.push_back(Json{{"TMEV", tmev}, {"MVEC", mvec}, {"XALO", xalo}});
  }
  return Json{{"objects", objects}, {"helpers", helpers}};
}

void Info(const EntryOptions& o) {
  const Opened opened = Open(o);
  const CompiledAnimation& a = opened.animation;
  if (o.json) {
    PrintJson(InfoJson(a));
    return;
  }
  std::printf("%s: %s, %s, %s\n", EntryLabel(*opened.entry).c_str(), HumanSize(opened.entry->Length()).c_str(),
              Count(a.objects.size(), "object", "objects").c_str(),
              Count(a.helpers.size(), "helper chunk", "helper chunks").c_str());
  for (size_t i = 0; i < a.objects.size(); ++i) {
    const AOBJ& object = a.objects[i];
    // Index 0 is marked as the object played, the same choice List shows and the default of
    // `--object` in Keys.
    std::printf("object %zu \"%s\"%s: %s, %s\n", i, Text(object.name).c_str(), i == 0 ? " (played)" : "",
                Count(object.masks.size(), "mask", "masks").c_str(),
                Count(object.sequences.size(), "bone", "bones").c_str());
    for (const AMSK& m : object.masks) std::printf("  mask: %s\n", Count(m.bytes.size(), "byte", "bytes").c_str());
    for (const XSEQ& s : object.sequences) {
      std::printf("  %s: %s, %s (%s), %s (%s), position scale %g\n", Text(s.boneName).c_str(),
                  Count(s.KeyCount(), "key", "keys").c_str(),
                  Count(s.rotations.size(), "rotation", "rotations").c_str(),
                  Count(s.rotationIndices.size(), "index", "indexes").c_str(),
                  Count(s.positions.size(), "position", "positions").c_str(),
                  Count(s.positionIndices.size(), "index", "indexes").c_str(), static_cast<double>(s.PositionScale()));
    }
  }
  for (size_t i = 0; i < a.helpers.size(); ++i) {
    const HLPR& h = a.helpers[i];
    std::printf("helpers %zu: %zu TMEV, %zu MVEC, %zu XALO\n", i, h.TMEV.size(), h.MVEC.size(), h.XALO.size());
  }
}

// Extends EntryOptions so that Open and AddEntry serve this verb unchanged.
struct KeysOptions : EntryOptions {
  std::string bone;
  uint32_t object = 0;
};

// Finds one bone's sequence in the chosen object and prints each key decoded. The object index and
// the bone name are checked first, and both errors say what the entry does have.
void Keys(const KeysOptions& o) {
  const Opened opened = Open(o);
  const CompiledAnimation& a = opened.animation;
  // Indexes start at 0, so with 2 objects 0 and 1 pass and 2 is refused; an animation without
  // objects refuses them all.
  if (o.object >= a.objects.size()) {
    throw Error(EntryLabel(*opened.entry) + " has no object " + std::to_string(o.object) + " (it has " +
                std::to_string(a.objects.size()) + ")");
  }
  const AOBJ& object = a.objects[o.object];
  const XSEQ* sequence = nullptr;
  std::string bones;
  for (const XSEQ& s : object.sequences) {
    const std::string name = Text(s.boneName);
    // The name must match exactly, case included, in its stored or its .X-safe form. When two
    // sequences match, the first is kept.
    if (sequence == nullptr && (name == o.bone || Text(CopyXFileSafeString(s.boneName)) == o.bone)) sequence = &s;
    // The loop does not stop at a match, because this list of all the bones is wanted for the
    // error when there is none.
    bones += (bones.empty() ? "" : ", ") + name;
  }
  if (sequence == nullptr) {
    throw Error("object \"" + Text(object.name) + "\" of " + EntryLabel(*opened.entry) + " has no bone '" + o.bone +
                "' (its bones: " + (bones.empty() ? "none" : bones) + ")");
  }
  const XSEQ& s = *sequence;
  if (o.json) {
    Json keys = Json::array();
    for (uint32_t k = 0; k < s.KeyCount(); ++k) {
      const auto q = s.RotationKey(k);
      const auto t = s.TranslationKey(k);
      // Keys are 30 to the second, so key 15 is at 15 / 30.0 = 0.5 s. The divisor is a double; an
      // integer one would cut the time to whole seconds.
      keys.push_back(
          Json{{"key", k}, {"time", k / 30.0}, {"rotation", {q.x, q.y, q.z, q.w}}, {"translation", {t.x, t.y, t.z}}});
    }
    PrintJson({{"object", Text(object.name)}, {"bone", Text(s.boneName)}, {"keys", keys}});
    return;
  }
  std::printf("object \"%s\", bone %s: %s at 30 a second\n", Text(object.name).c_str(), Text(s.boneName).c_str(),
              Count(s.KeyCount(), "key", "keys").c_str());
  std::printf("%5s %8s  %-40s %s\n", "key", "time", "rotation (x, y, z, w)", "translation (x, y, z)");
  for (uint32_t k = 0; k < s.KeyCount(); ++k) {
    const auto q = s.RotationKey(k);
    const auto t = s.TranslationKey(k);
    char rotation[96];
    // The four numbers are first made into one string so that %-40s can pad them as a single
    // column. A %g of a float takes at most 12 characters here, so 4 * 12 plus 8 for brackets and
    // separators fits the 96 bytes.
    std::snprintf(rotation, sizeof rotation, "(%g, %g, %g, %g)", static_cast<double>(q.x), static_cast<double>(q.y),
                  static_cast<double>(q.z), static_cast<double>(q.w));
    std::printf("%5u %7.3fs  %-40s (%g, %g, %g)\n", k, k / 30.0, rotation, static_cast<double>(t.x),
                static_cast<double>(t.y), static_cast<double>(t.z));
  }
}

// ---- the noun ----

void AddEntry(CLI::App& verb, EntryOptions& o) {
  verb.add_option("FILE", o.file, "The BIG archive holding the animation (graphics.big)")->required();
  DefineEntryChoice(verb, o.entry, ArchiveFormat::BIG);
}

void DefineAnim(CLI::App& noun) {
  // Exactly one verb must follow the noun; `myrel anim` alone is a usage error.
  noun.require_subcommand(1);
  noun.footer("Example: myrel anim info graphics.big --bank MBANK_ALLMESHES --symbol ANIM_WOLF_WALK");

  auto [list, lo] =
      DefineVerb(noun, "list", "List the animation entries (type 6) of a bank with their object and bone counts",
                 "myrel anim list graphics.big --bank MBANK_ALLMESHES", List);
  list.add_option("FILE", lo.file, "The BIG archive (graphics.big)")->required();
  list.add_option("--bank", lo.bank, "The bank, by name or index (may be left out when the archive has one bank)");
  list.add_flag("--json", lo.json,
                "Print {\"bank\", \"animations\": [{\"id\", \"symbol\", \"length\", \"objects\", \"bones\", \"keys\", "
                "\"object\"}]}: bones of every object, the most keys of one bone, the object played; a damaged "
                "entry has \"error\" in their place");

  auto [info, io] =
      DefineVerb(noun, "info", "Show an animation's objects, masks, bones with their key counts and helper chunks",
                 "myrel anim info graphics.big --bank MBANK_ALLMESHES --symbol ANIM_WOLF_HOWL --json", Info);
  AddEntry(info, io);
  info.add_flag("--json", io.json,
                "Print {\"objects\": [{\"name\", \"reserved\", \"masks\", \"bones\": [{\"bone\", \"frame\", \"keys\", "
                "\"positionScale\", \"rotations\", \"rotationIndexes\", \"positions\", \"positionIndexes\"}]}], "
                "\"helpers\": [{\"TMEV\", \"MVEC\", \"XALO\"}]}");

  auto [keys, ko] =
      DefineVerb(noun, "keys", "Print the decoded keys of one bone: time, rotation quaternion, translation",
                 "myrel anim keys graphics.big --bank MBANK_ALLMESHES --symbol ANIM_WOLF_WALK --bone head", Keys);
  // `ko` is a KeysOptions and binds here as its EntryOptions base, so the parser fills the very
  // fields that Keys later reads.
  AddEntry(keys, ko);
  keys.add_option("--bone", ko.bone, "The bone, by name as stored or in its .X-safe form")->required();
  keys.add_option("--object", ko.object, "The animated object, by index (default 0, the one played)");
  keys.add_flag("--json", ko.json,
                "Print {\"object\", \"bone\", \"keys\": [{\"key\", \"time\", \"rotation\": [x, y, z, w], "
                "\"translation\": [x, y, z]}]}; time in seconds");
}

const RegisterNoun kAnim({"anim", "Inspect compiled animations (objects, bones, decoded keys)", 55, DefineAnim});

}  // namespace

}  // namespace Myrel::Cli
