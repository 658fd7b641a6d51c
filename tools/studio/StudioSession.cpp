#include "tools/studio/StudioSession.h"

#include <algorithm>
#include <system_error>

#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/modpackage/MyrelModPackage.h"

namespace Myrel::Studio {

namespace fs = std::filesystem;
using Archives::AssetEntry;
using Archives::GameBINEntry;
using ContentManagement::Installation;
using ContentManagement::InstallationFile;
using ContentManagement::ModPackageReport;
using ContentManagement::MyrelModPackage;

namespace {

// The .big files of the folder that no file of an installation claims, by name.
std::vector<fs::path> OtherArchivePaths(const fs::path& dir) {
  std::vector<fs::path> paths;
  for (const auto& item : fs::directory_iterator(dir)) {
    const fs::path& path = item.path();
    if (item.is_regular_file() && path.extension() == ".big" && !Installation::FileNamed(path.filename().string())) {
      paths.push_back(path);
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

StudioSession::StudioSession(const fs::path& dir) : m_Dir(dir) { Reopen(); }

StudioSession::~StudioSession() = default;

void StudioSession::Reopen() {
  auto install = std::make_unique<Installation>(Installation::FindFiles(m_Dir));
  // The callbacks the window set stay; the archives are those of the new installation.
  ContentManagement::GameBIN::LinkReferences refs = install->Refs();
  refs.DisplayAssetEntry = m_Refs.DisplayAssetEntry;
  refs.DisplayGameBINEntry = m_Refs.DisplayGameBINEntry;
  refs.SetEntryPicker(nullptr);
  m_Refs = std::move(refs);
  std::vector<OtherArchive> others;
  for (const fs::path& path : OtherArchivePaths(m_Dir)) {
    others.push_back({path, std::make_unique<Archives::BIGArchive>(path.string(), Archives::OpenMode::ReadOnly)});
  }
  m_Others.clear();
  m_Install = std::move(install);
  m_Others = std::move(others);
  m_Undo.clear();
}

bool StudioSession::SetEntryContent(AssetEntry& entry, std::vector<uint8_t> data, std::vector<uint8_t> subHeader) {
  Snapshot before{entry.Data(), entry.SubHeader()};
  if (before.data == data && before.subHeader == subHeader) return false;
  entry.SetSubHeader(subHeader);
  entry.SetData(data);
  m_Undo[&entry] = std::move(before);
  return true;
}

bool StudioSession::EditEntry(AssetEntry& entry, const std::function<void(AssetEntry&)>& edit) {
  Snapshot before{entry.Data(), entry.SubHeader()};
  edit(entry);
  if (entry.Data() == before.data && entry.SubHeader() == before.subHeader) return false;
  m_Undo[&entry] = std::move(before);
  return true;
}

bool StudioSession::SetRecordData(GameBINEntry& record, std::vector<uint8_t> data) {
  Snapshot before{record.Data(), {}};
  if (before.data == data) return false;
  record.SetData(data);
  m_Undo[&record] = std::move(before);
  return true;
}

void StudioSession::Undo(AssetEntry& entry) {
  const auto it = m_Undo.find(&entry);
  if (it == m_Undo.end()) return;
  entry.SetSubHeader(it->second.subHeader);
  entry.SetData(it->second.data);
  m_Undo.erase(it);
}

void StudioSession::Undo(GameBINEntry& record) {
  const auto it = m_Undo.find(&record);
  if (it == m_Undo.end()) return;
  record.SetData(it->second.data);
  m_Undo.erase(it);
}

std::vector<std::string> StudioSession::ChangedFiles() const {
  std::vector<std::string> files;
  for (const auto& db : m_Install->Databases()) {
    if (db.database->HasBeenModified()) files.push_back(db.path.filename().string());
  }
  // Saving a database adds the record and definition names that the names table lacks.
  auto* names = m_Install->Names();
  bool addsNames = false;
  for (const auto& db : m_Install->Databases()) {
    if (names == nullptr || !db.database->HasBeenModified()) continue;
    for (int32_t i = 0; i < db.database->EntryCount() && !addsNames; ++i) {
      const auto record = db.database->Entries(i);
      addsNames = (!record->Name().empty() && names->GetEntryByName(record->Name()) == nullptr) ||
                  names->GetEntryByName(record->Definition()) == nullptr;
    }
  }
  if (names != nullptr && (names->HasBeenModified() || addsNames)) {
    files.push_back(m_Install->PathOf(InstallationFile::Names).filename().string());
  }
  for (const auto& opened : m_Install->Archives()) {
    if (opened.archive->HasBeenModified()) files.push_back(opened.path.filename().string());
  }
  for (const auto& other : m_Others) {
    if (other.archive->HasBeenModified()) files.push_back(other.path.filename().string());
  }
  return files;
}

void StudioSession::RecompileOver(Archives::AssetArchive& archive, const fs::path& path) {
  // An archive is never rewritten onto the file it reads its entries from: it is written beside
  // it and then takes its place.
  const fs::path fresh = path.string() + ".new";
  try {
    archive.Recompile(fresh.string());
    fs::rename(fresh, path);
  } catch (...) {
    std::error_code ignored;
    fs::remove(fresh, ignored);
    throw;
  }
}

std::vector<std::string> StudioSession::Save(const Progress& progress) {
  // Each file to write and how. The databases are encoded first (which may add names) and the
  // names table written before them, so that the pair on disk reads at every moment.
  struct Job {
    fs::path path;
    std::function<void()> write;
  };
  std::vector<Job> jobs;
  auto* names = m_Install->Names();
  std::vector<Job> databases;
  for (const auto& db : m_Install->Databases()) {
    if (!db.database->HasBeenModified()) continue;
    auto bytes = std::make_shared<std::vector<uint8_t>>(db.database->SaveToBytes(*names));
    databases.push_back({db.path, [path = db.path, bytes] { WriteFileAtomically(path, *bytes); }});
  }
  if (names != nullptr && names->HasBeenModified()) {
    const fs::path path = m_Install->PathOf(InstallationFile::Names);
    jobs.push_back({path, [path, names] { WriteFileAtomically(path, names->SaveToBytes()); }});
  }
  for (Job& job : databases) jobs.push_back(std::move(job));
  for (const auto& opened : m_Install->Archives()) {
    if (!opened.archive->HasBeenModified()) continue;
    jobs.push_back({opened.path, [&opened] { RecompileOver(*opened.archive, opened.path); }});
  }
  for (const auto& other : m_Others) {
    if (!other.archive->HasBeenModified()) continue;
    jobs.push_back({other.path, [&other] { RecompileOver(*other.archive, other.path); }});
  }

  std::vector<std::string> written;
  for (const Job& job : jobs) {
    const std::string name = job.path.filename().string();
    if (progress && !progress(written.size(), jobs.size(), name)) break;
    job.write();
    written.push_back(name);
  }
  // A save stopped part-way keeps the edits of the files not yet written.
  if (!written.empty() && written.size() == jobs.size()) Reopen();
  return written;
}

ModPackageReport StudioSession::ApplyModPackage(const fs::path& package) {
  MyrelModPackage opened(package.string());
  try {
    return opened.Apply(m_Install->Defs(), m_Install->Refs());
  } catch (...) {
    // A package that fails part-way leaves the files part-changed: they are read again, and the
    // edits made before are given up with them, so that nothing half-applied can be saved.
    Reopen();
    throw;
  }
}

namespace {

MyrelModPackage OpenOrCreate(const fs::path& package) {
  if (fs::exists(package)) return MyrelModPackage(package.string());
  return MyrelModPackage();
}

// A package is never written onto the file it was opened from: beside it, then in its place.
void SaveOver(MyrelModPackage& pack, const fs::path& package) {
  const fs::path fresh = package.string() + ".new";
  try {
    pack.Save(fresh.string());
    pack.Close();
    fs::rename(fresh, package);
  } catch (...) {
    std::error_code ignored;
    fs::remove(fresh, ignored);
    throw;
  }
}

}  // namespace

void StudioSession::AddToModPackage(const fs::path& package, AssetEntry& entry) {
  MyrelModPackage pack = OpenOrCreate(package);
  if (pack.AddAssetEntry(entry, m_Install->Refs()) == nullptr) {
    throw Error(entry.DevSymbolName() + ": this entry has no place in a mod package");
  }
  SaveOver(pack, package);
}

void StudioSession::AddToModPackage(const fs::path& package, const std::shared_ptr<GameBINEntry>& record) {
  MyrelModPackage pack = OpenOrCreate(package);
  for (const auto& db : m_Install->Databases()) {
    if (db.database->GetEntryIndex(record) < 0) continue;
    const std::string what = db.what;
    if (what == "game") {
      pack.AddGameBINEntity(record, m_Install->Defs(), m_Install->Refs());
    } else if (what == "script") {
      pack.AddScriptBINEntity(record, m_Install->Defs(), m_Install->Refs());
    } else {
      pack.AddFrontEndBINEntity(record, m_Install->Defs(), m_Install->Refs());
    }
    SaveOver(pack, package);
    return;
  }
  throw Error("record " + record->Name() + " is in no database of the installation");
}

}  // namespace Myrel::Studio
