#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement::GameBIN {

// What a linked member's number refers to: an asset ID in one of the archives, a names table
// offset or enumeration value, or the index of a record of a game database.
enum class LinkDestination : int32_t {
  ModelID = 0,
  AnimationID = 1,
  NamesBINOffset = 2,
  NamesBINEnum = 3,
  NamesBINName = 4,
  GameBINEntryID = 5,
  FrontEndBINEntryID = 6,
  ScriptBINEntryID = 7,
  EffectID = 8,
  MainTextureID = 9,
  GUITextureID = 10,
  FrontEndTextureID = 11,
  ParticleID = 12,
  TextID = 13,
  TextGroupID = 14,
  ShaderID = 15,
};

MYREL_CM_API std::string LinkDestinationName(LinkDestination to);

// A name compared without regard to case, surrounding blanks ignored, or the decimal number of
// a defined destination. Raises Myrel::Error naming the text otherwise.
MYREL_CM_API LinkDestination ParseLinkDestination(std::string_view text);

}  // namespace Myrel::ContentManagement::GameBIN
