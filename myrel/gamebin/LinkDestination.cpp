/*
 * Converts link destinations to their names and back, with one table serving both directions.
 */
#include "myrel/gamebin/LinkDestination.h"

#include <array>

#include "myrel/common/Error.h"
#include "myrel/gamebin/internal/EnumNames.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {
// Each name sits at the index equal to its enumerator's value, so the order matters: index 9 must
// be MainTextureID.
constexpr std::array<std::string_view, 16> kNames = {
    "ModelID",      "AnimationID",    "NamesBINOffset",     "NamesBINEnum",
    "NamesBINName", "GameBINEntryID", "FrontEndBINEntryID", "ScriptBINEntryID",
    "EffectID",     "MainTextureID",  "GUITextureID",       "FrontEndTextureID",
    "ParticleID",   "TextID",         "TextGroupID",        "ShaderID"};
}  // namespace

std::string LinkDestinationName(LinkDestination to) {
  // A negative value wraps to a huge size_t, so the one upper bound check rejects it too.
  const auto index = static_cast<size_t>(to);
  if (index >= kNames.size()) throw Error("Unknown link destination " + std::to_string(static_cast<int32_t>(to)) + ".");
  return std::string(kNames[index]);
}

LinkDestination ParseLinkDestination(std::string_view text) {
  const auto index = EnumNames::Find(kNames, text);
  if (!index) throw Error("\"" + std::string(text) + "\" is not a link destination.");
  return static_cast<LinkDestination>(*index);
}

}  // namespace Myrel::ContentManagement::GameBIN
