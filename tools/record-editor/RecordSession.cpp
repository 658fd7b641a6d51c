/*
 * Opens a database with its names table and listing, finds one record by name and decodes it into
 * a definition type that callers edit in place. Saving runs the other way: the type is encoded
 * into the same record, the whole database is turned into bytes, and then both files are written.
 * The names table is shared by the main database and the linked ones, and the link references
 * point at archives the session owns.
 */
#include "tools/record-editor/RecordSession.h"

#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/gamebin/RecordError.h"

namespace Myrel::RecordEditor {

namespace fs = std::filesystem;
using Archives::BIGArchive;
using Archives::GameBINArchive;
using ContentManagement::GameBIN::LinkReferences;
using ContentManagement::GameBIN::RecordError;

namespace {

// Messages of the schema break lines with CR LF ("Control ID=1A2B" CR LF the member's message).
std::string OneLine(std::string text) {
  // Each search resumes where the last replacement was made, so "A" CR LF "B" CR LF "C" becomes
  // "A: B: C".
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.replace(at, 2, ": ");
  return text;
}

}  // namespace

// Members are initialised in declaration order, which is why m_Names is declared before m_Game,
// whose constructor takes it.
RecordSession::RecordSession(const fs::path& db, const fs::path& names, const fs::path& defs, const LinkArchives& links,
                             const std::string& record)
    : m_DatabasePath(db), m_NamesPath(names), m_Names(names), m_Game(db, m_Names), m_Defs(defs) {
  m_Refs.SetNames(&m_Names);
  m_Refs.SetGame(&m_Game);
  OpenBIG(links.graphics, m_Graphics, &LinkReferences::SetGraphics);
  OpenBIG(links.textures, m_Textures, &LinkReferences::SetTextures);
  OpenBIG(links.text, m_Text, &LinkReferences::SetText);
  OpenBIG(links.effects, m_Effects, &LinkReferences::SetEffects);
  OpenBIG(links.frontend, m_FrontEnd, &LinkReferences::SetFrontEndBIG);
  OpenDatabase(links.script, m_Script, &LinkReferences::SetScript);
  OpenDatabase(links.frontendBin, m_FrontEndBIN, &LinkReferences::SetFrontEndBIN);

  m_Record = m_Game.GetEntryByName(record);
  if (m_Record == nullptr) throw Error(db.string() + ": no record named '" + record + "'");
  m_Type = m_Defs.GetDefinition(m_Record->Definition());
  if (m_Type == nullptr) {
    throw Error(db.string() + ": record " + record + ": the listing has no definition type '" + m_Record->Definition() +
                "'");
  }
  try {
    // ReadIn gives the number of bytes the schema consumed: a 120-byte record of which 112 are
    // decoded leaves a tail of 8.
    m_Tail = m_Record->Length() - m_Type->ReadIn(*m_Record);
  } catch (const RecordError& failure) {
    throw FormatError(db.string() + ": record " + record, static_cast<uint64_t>(failure.Offset()),
                      OneLine(failure.what()));
  }
}

void RecordSession::OpenBIG(const fs::path& path, std::unique_ptr<BIGArchive>& archive,
                            void (LinkReferences::*set)(BIGArchive*)) {
  // An empty path means the option was not given: the pointer stays null and the setter is not
  // called.
  if (path.empty()) return;
  archive = std::make_unique<BIGArchive>(path.string(), Archives::OpenMode::ReadOnly);
  (m_Refs.*set)(archive.get());
}

void RecordSession::OpenDatabase(const fs::path& path, std::unique_ptr<GameBINArchive>& db,
                                 void (LinkReferences::*set)(GameBINArchive*)) {
  if (path.empty()) return;
  db = std::make_unique<GameBINArchive>(path, m_Names);
  (m_Refs.*set)(db.get());
}

void RecordSession::Save(const fs::path& db, const fs::path& names) {
  try {
    // The tail size is fixed at opening, so the schema part's end is worked out from the record's
    // current length: 120 - 8 = 112, or 116 once the record has grown to 124.
    m_Type->WriteKeepingTail(*m_Record, m_Record->Length() - m_Tail);
  } catch (const RecordError& failure) {
    throw Error(m_DatabasePath.string() + ": record " + m_Record->Name() + ": " + OneLine(failure.what()));
  }
  // The image is built in memory before either file is written, so an exception here leaves both
  // as they were. It also has to come before m_Names.Save, because building it may add names.
  const std::vector<uint8_t> image = m_Game.SaveToBytes(m_Names);
  m_Names.Save(names);
  WriteFileAtomically(db, image);
}

}  // namespace Myrel::RecordEditor
