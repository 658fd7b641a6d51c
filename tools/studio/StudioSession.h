#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/databases/GameBINEntry.h"
#include "myrel/gamebin/LinkReferences.h"
#include "myrel/modpackage/Installation.h"
#include "myrel/modpackage/ModPackageReport.h"

namespace Myrel::Studio {

// An installation opened for editing: the files of its folder, the edits made to its entries and
// records (each undoable once, back to what it held before its last edit), and saving every
// changed file back into the folder. Used from one thread at a time: the window hands it to a
// worker thread only while the window itself leaves it alone.
class StudioSession {
 public:
  // Opens the files of `dir` that an installation holds by their usual names. Raises
  // Myrel::Error (or FormatError, std::system_error) when a file does not open.
  explicit StudioSession(const std::filesystem::path& dir);
  ~StudioSession();
  StudioSession(const StudioSession&) = delete;
  StudioSession& operator=(const StudioSession&) = delete;

  const std::filesystem::path& Dir() const { return m_Dir; }
  ContentManagement::Installation& Install() const { return *m_Install; }
  // Archives of the folder that are none of the installation's files (the shaders of
  // shaders.big), opened to be looked at and saved like the others.
  struct OtherArchive {
    std::filesystem::path path;
    std::unique_ptr<Archives::BIGArchive> archive;
  };
  const std::vector<OtherArchive>& OtherArchives() const { return m_Others; }
  // The installation's link references with the host's callbacks (set by the window).
  ContentManagement::GameBIN::LinkReferences& Refs() { return m_Refs; }

  // Replaces an entry's data and sub-header, or a record's data, keeping what it held before
  // for Undo. Nothing is kept (and nothing changed) when the new bytes equal the old.
  bool SetEntryContent(Archives::AssetEntry& entry, std::vector<uint8_t> data, std::vector<uint8_t> subHeader);
  bool SetRecordData(Archives::GameBINEntry& record, std::vector<uint8_t> data);
  // Runs `edit` on the entry (a texture or model imported into it), keeping what the entry held
  // before for Undo when its bytes changed. An edit that raises must leave the entry unchanged.
  bool EditEntry(Archives::AssetEntry& entry, const std::function<void(Archives::AssetEntry&)>& edit);
  // Whether the item has an edit to undo, and undoes it (back to the bytes before the last edit).
  bool CanUndo(const void* item) const { return m_Undo.contains(item); }
  void Undo(Archives::AssetEntry& entry);
  void Undo(Archives::GameBINEntry& record);

  // The file names (as in the folder) that Save would write, in the order it writes them: the
  // databases first, since saving them may add names to the names table, then the names table,
  // then the archives.
  std::vector<std::string> ChangedFiles() const;

  // Called before each file is written with (files done, files in all, the file's name); returns
  // false to stop before that file.
  using Progress = std::function<bool(size_t done, size_t total, const std::string& file)>;
  // Writes every changed file over its original, each atomically; returns the names written. A
  // failure raises at once, leaving the files not yet written as they were. After a complete
  // save the installation is opened again from the folder (every entry and record pointer
  // changes) and the undo history is dropped; a save stopped part-way keeps every edit.
  std::vector<std::string> Save(const Progress& progress = {});

  // Applies a mod package to the installation in memory; the changed files stay unsaved.
  ContentManagement::ModPackageReport ApplyModPackage(const std::filesystem::path& package);
  // Adds the entry or the record (with what it links to) to the mod package `package`, made when
  // it does not exist, and saves the package.
  void AddToModPackage(const std::filesystem::path& package, Archives::AssetEntry& entry);
  void AddToModPackage(const std::filesystem::path& package, const std::shared_ptr<Archives::GameBINEntry>& record);

 private:
  struct Snapshot {
    std::vector<uint8_t> data, subHeader;
  };
  void Reopen();
  static void RecompileOver(Archives::AssetArchive& archive, const std::filesystem::path& path);

  std::filesystem::path m_Dir;
  std::unique_ptr<ContentManagement::Installation> m_Install;
  ContentManagement::GameBIN::LinkReferences m_Refs;
  std::vector<OtherArchive> m_Others;
  std::map<const void*, Snapshot> m_Undo;
};

}  // namespace Myrel::Studio
