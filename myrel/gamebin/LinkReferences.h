#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BBBArchive.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/GameBINEntry.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/gamebin/Link.h"
#include "myrel/gamebin/LinkedEntry.h"
#include "myrel/gamebin/Member.h"
#include "myrel/gamebin/MemberValue.h"

namespace Myrel::ContentManagement::GameBIN {

// Called with the asset entry or the record that a link shows, when the user asks to see it.
using DisplayAssetEntryEventHandler = std::function<void(Archives::AssetEntry& entry)>;
using DisplayGameBINEntryEventHandler = std::function<void(const std::shared_ptr<Archives::GameBINEntry>& entry)>;

// The open archives against which linked numbers are resolved, and the host's callbacks. It owns
// none of the archives: the host opens and closes them, and must empty a slot before closing
// its archive. Where each destination points:
//
//   ModelID, AnimationID          Graphics bank 0, by ID (models: types 1, 2, 4, 5; animations: 6)
//   EffectID                      Effects bank 0, by ID
//   MainTextureID, GUITextureID   Textures bank 1 and bank 0, by ID
//   FrontEndTextureID             FrontEndBIG bank 0, by ID
//   TextID, TextGroupID           Text bank 0, by ID (texts: type 0; groups: type 1)
//   NamesBINOffset, NamesBINEnum  Names, by offset and by key
//   GameBINEntryID, FrontEndBINEntryID, ScriptBINEntryID
//                                 Game, FrontEndBIN and Script, by record index
//   NamesBINName, ParticleID, ShaderID   nothing: never open
class MYREL_CM_API LinkReferences {
 public:
  // The outcome of resolving a number.
  struct Resolution {
    enum class Status { NotOpen, NotFound, Found };
    Status status = Status::NotOpen;
    std::optional<LinkedEntry> entry;  // when Found
  };

  // Shows the candidates of a link to the user and returns the chosen one, or none when the
  // user cancels. The editor installs its dialog; other hosts may install their own.
  using EntryPicker = std::function<std::optional<LinkedEntry>(const GameBIN::Link& link, const LinkReferences& refs)>;

  LinkReferences() = default;

  Archives::BIGArchive* Textures() const { return m_Textures; }
  void SetTextures(Archives::BIGArchive* value) { m_Textures = value; }
  Archives::BIGArchive* FrontEndBIG() const { return m_FrontEndBIG; }
  void SetFrontEndBIG(Archives::BIGArchive* value) { m_FrontEndBIG = value; }
  Archives::BIGArchive* Graphics() const { return m_Graphics; }
  void SetGraphics(Archives::BIGArchive* value) { m_Graphics = value; }
  Archives::BIGArchive* Text() const { return m_Text; }
  void SetText(Archives::BIGArchive* value) { m_Text = value; }
  Archives::BIGArchive* Effects() const { return m_Effects; }
  void SetEffects(Archives::BIGArchive* value) { m_Effects = value; }
  // Not used by links; read by mod packages.
  Archives::BBBArchive* FinalQuorneWAD() const { return m_FinalQuorneWAD; }
  void SetFinalQuorneWAD(Archives::BBBArchive* value) { m_FinalQuorneWAD = value; }
  Archives::BBBArchive* FinalQuorneSTB() const { return m_FinalQuorneSTB; }
  void SetFinalQuorneSTB(Archives::BBBArchive* value) { m_FinalQuorneSTB = value; }
  Archives::NamesBINArchive* Names() const { return m_Names; }
  void SetNames(Archives::NamesBINArchive* value) { m_Names = value; }
  Archives::GameBINArchive* Game() const { return m_Game; }
  void SetGame(Archives::GameBINArchive* value) { m_Game = value; }
  Archives::GameBINArchive* Script() const { return m_Script; }
  void SetScript(Archives::GameBINArchive* value) { m_Script = value; }
  Archives::GameBINArchive* FrontEndBIN() const { return m_FrontEndBIN; }
  void SetFrontEndBIN(Archives::GameBINArchive* value) { m_FrontEndBIN = value; }

  // Empty until the host sets them; an empty callback does nothing.
  DisplayAssetEntryEventHandler DisplayAssetEntry;
  DisplayGameBINEntryEventHandler DisplayGameBINEntry;

  // The picker that SelectEntry shows; none by default, and then the process's default picker.
  void SetEntryPicker(EntryPicker picker) { m_Picker = std::move(picker); }
  // The picker of every LinkReferences that has none of its own: the editor library installs its
  // dialog here when the host creates its application object; none otherwise.
  static void SetDefaultEntryPicker(EntryPicker picker);
  static const EntryPicker& DefaultEntryPicker();

  // Whether the destination has an archive to resolve in.
  bool IsOpen(LinkDestination to) const;

  // Resolves a number given as text: a signed 32-bit decimal number (unsigned for
  // NamesBINEnum); text that does not parse finds nothing. Never raises.
  Resolution Resolve(LinkDestination to, std::string_view number) const;
  // The same for a linked member's value; a member without a link is not open.
  Resolution Resolve(const Member& member) const;

  // The entries a picker offers for the link, in stored order: of the destination's types where
  // it has some, and matching the link's restriction where it has one (tested on the symbol
  // name, on the names entry's name, or for records on their definition type's name). Raises
  // Myrel::Error when the restriction is not a valid regular expression.
  std::vector<LinkedEntry> Candidates(const GameBIN::Link& link) const;

  // The number stored for a chosen entry: an asset's ID or a names offset as a signed 32-bit
  // number, a names key or a record's index in the destination's database as an unsigned one.
  // None when the entry is not of the destination's kind or not in its archive.
  std::optional<MemberValue> NumberFor(LinkDestination to, const LinkedEntry& entry) const;

  // Shows the installed picker (or the default one) for the link and returns the number of the
  // chosen entry; none without a picker, when the user cancels, and for destinations that resolve in nothing.
  std::optional<MemberValue> SelectEntry(const GameBIN::Link& link) const;

  // Stores a number that SelectEntry returned into a member, whatever the member's numeric kind:
  // through the number's decimal text, so that a record index (unsigned) goes into an INT member
  // and an asset ID (signed) into a UINT one when the member's range holds it. A number outside
  // that range raises the member's error and leaves its value as it was.
  static void StorePickedNumber(Member& member, const MemberValue& number);

 private:
  Archives::AssetBank* AssetBankOf(LinkDestination to) const;
  Archives::GameBINArchive* DatabaseOf(LinkDestination to) const;

  Archives::BIGArchive* m_Textures = nullptr;
  Archives::BIGArchive* m_FrontEndBIG = nullptr;
  Archives::BIGArchive* m_Graphics = nullptr;
  Archives::BIGArchive* m_Text = nullptr;
  Archives::BIGArchive* m_Effects = nullptr;
  Archives::BBBArchive* m_FinalQuorneWAD = nullptr;
  Archives::BBBArchive* m_FinalQuorneSTB = nullptr;
  Archives::NamesBINArchive* m_Names = nullptr;
  Archives::GameBINArchive* m_Game = nullptr;
  Archives::GameBINArchive* m_Script = nullptr;
  Archives::GameBINArchive* m_FrontEndBIN = nullptr;
  EntryPicker m_Picker;
};

}  // namespace Myrel::ContentManagement::GameBIN
