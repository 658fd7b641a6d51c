#pragma once

#include <optional>
#include <string>

#include "myrel/gamebin/LinkReferences.h"
#include "myrel/gamebin/Member.h"
#include "myrel/gamebin/MemberValue.h"

namespace Myrel::ContentManagement {

// How a mod package names what a linked number refers to, and finds the number again:
//
//   ModelID, AnimationID   Graphics bank 0       EffectID        Effects bank 0
//   MainTextureID          Textures bank 1       GUITextureID    Textures bank 0
//   FrontEndTextureID      FrontEndBIG bank 0    TextID, TextGroupID   Text bank 0
//     an asset's ID <-> its DevSymbolName (first match, whatever the entry's type)
//   NamesBINOffset, NamesBINEnum   Names: a name's Offset or Enum <-> its text
//   GameBINEntryID, ScriptBINEntryID, FrontEndBINEntryID   Game, Script, FrontEndBIN:
//     a record's index <-> its Name (records without a name are not named)
//   NamesBINName, ParticleID, ShaderID: neither.

// The name of what the linked member's number refers to; none when it has no link, its archive
// is not open or nothing matches.
MYREL_CM_LOCAL std::optional<std::string> NameOfLinkedNumber(const GameBIN::LinkReferences& refs,
                                                             const GameBIN::Member& member);

// What finding a name gave.
struct NumberLookup {
  std::optional<GameBIN::MemberValue> number;
  const char* problem = nullptr;  // when there is no number: "not open" or "not found"
};

MYREL_CM_LOCAL NumberLookup NumberOfName(const GameBIN::LinkReferences& refs, GameBIN::LinkDestination to,
                                         const std::string& name);

}  // namespace Myrel::ContentManagement
