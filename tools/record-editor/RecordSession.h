#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "myrel/archives/BIGArchive.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/GameBINEntry.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/LinkReferences.h"

namespace Myrel::RecordEditor {

// The files the editor works on: where links are resolved besides the database itself.
struct LinkArchives {
  std::filesystem::path graphics, textures, text, effects, frontend, script, frontendBin;
};

// One record of a game definition database, opened with its names table and definition listing
// and decoded into its definition type, which the editor then edits in place.
class RecordSession {
 public:
  // Raises Myrel::Error (or FormatError, std::system_error) when a file cannot be read, the
  // database has no record of that name, the listing no type for it, or the record does not
  // decode.
  RecordSession(const std::filesystem::path& db, const std::filesystem::path& names, const std::filesystem::path& defs,
                const LinkArchives& links, const std::string& record);

  ContentManagement::GameBIN::DefinitionType& Type() { return *m_Type; }
  ContentManagement::GameBIN::LinkReferences& Refs() { return m_Refs; }
  const Archives::GameBINEntry& Record() const { return *m_Record; }
  const std::filesystem::path& DatabasePath() const { return m_DatabasePath; }
  const std::filesystem::path& NamesPath() const { return m_NamesPath; }

  // Encodes the type back into the record (the bytes of the record beyond its schema kept after
  // it) and writes the database and the names table, each atomically, the names table first:
  // saving only appends names to it, so the pair on disk reads at every moment. The type's values
  // must already hold the edits (DefinitionTypeDisplay::ApplyChanges).
  void Save(const std::filesystem::path& db, const std::filesystem::path& names);

 private:
  void OpenBIG(const std::filesystem::path& path, std::unique_ptr<Archives::BIGArchive>& archive,
               void (ContentManagement::GameBIN::LinkReferences::*set)(Archives::BIGArchive*));
  void OpenDatabase(const std::filesystem::path& path, std::unique_ptr<Archives::GameBINArchive>& db,
                    void (ContentManagement::GameBIN::LinkReferences::*set)(Archives::GameBINArchive*));

  std::filesystem::path m_DatabasePath;
  std::filesystem::path m_NamesPath;
  Archives::NamesBINArchive m_Names;
  Archives::GameBINArchive m_Game;
  ContentManagement::GameBIN::DefinitionDB m_Defs;
  std::unique_ptr<Archives::BIGArchive> m_Graphics, m_Textures, m_Text, m_Effects, m_FrontEnd;
  std::unique_ptr<Archives::GameBINArchive> m_Script, m_FrontEndBIN;
  ContentManagement::GameBIN::LinkReferences m_Refs;
  std::shared_ptr<Archives::GameBINEntry> m_Record;
  std::unique_ptr<ContentManagement::GameBIN::DefinitionType> m_Type;
  int32_t m_Tail = 0;  // bytes of the record beyond its schema
};

}  // namespace Myrel::RecordEditor
