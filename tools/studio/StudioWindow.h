#pragma once

#include <QMainWindow>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "tools/studio/InstallationTree.h"
#include "tools/studio/StudioSession.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QThread;

namespace Myrel::Studio {

class HeaderViewer;
class ModelViewer;
class RecordViewer;
class ShaderViewer;
class TextViewer;
class TextureViewer;

// The desktop editor's window: the installation's tree with its filter on the left, the viewer
// of the selected item on the right, and the File and Item menus. Opening, saving and applying a
// mod package run on a worker thread while the window shows their progress (the window leaves
// the session alone meanwhile); previews and edits run on the window's thread.
class StudioWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit StudioWindow(QWidget* parent = nullptr);
  ~StudioWindow() override;

  // Starts opening the installation in `dir`; the tree fills when it is open.
  void Open(const std::filesystem::path& dir);
  // Whether long work runs or the tree is still filling.
  bool Busy() const { return m_Working || m_Tree->Filling(); }
  StudioSession* Session() const { return m_Session.get(); }

  InstallationTree& Tree() const { return *m_Tree; }
  QLineEdit& FilterBox() const { return *m_Filter; }
  QWidget* CurrentViewer() const;
  RecordViewer& Records() const { return *m_RecordViewer; }
  TextureViewer& Textures() const { return *m_TextureViewer; }
  ModelViewer& Models() const { return *m_ModelViewer; }
  TextViewer& Texts() const { return *m_TextViewer; }

  // Selects the row of an entry, a record (by its object) or any other row of the tree, clearing
  // the filter when it hides the row. False when the tree has no such row.
  bool Select(const void* object);

  // Commits the viewer's edit, then shows the files to be written and, when the user agrees,
  // saves them on the worker thread. False when there is nothing to save, the user declines or
  // an edit is refused.
  bool Save();
  // What the Item menu does for the selected row, with the file already chosen. Each shows a
  // message box with the library's message and returns false on failure.
  bool ExportCurrent(const std::filesystem::path& file);
  bool ImportCurrent(const std::filesystem::path& file);
  bool AddCurrentToModPackage(const std::filesystem::path& package);
  bool UndoCurrent();
  // Applies the package on the worker thread; its report is shown when it is done.
  void ApplyModPackage(const std::filesystem::path& package);

 signals:
  void WorkFinished();

 protected:
  // Asks before closing over unsaved changes; refuses while long work runs.
  void closeEvent(QCloseEvent* event) override;

 private:
  struct LongWork {
    std::atomic<bool> cancelled{false};
    std::function<void(int done, int total, const QString& what)> progress;
  };
  // Runs `work` on a worker thread with the window disabled, then `done` (or, after the message
  // box of its error, `failed`) on the window's thread.
  void RunLong(const QString& what, std::function<void(LongWork&)> work, std::function<void()> done,
               std::function<void()> failed = {});
  void ShowProgress(const QString& what, int done, int total);
  void HideProgress();
  void Cancel();
  void BuildMenus();
  void SessionOpened(std::unique_ptr<StudioSession> session);
  void RowChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void ShowRow(const QTreeWidgetItem& row);
  bool CommitViewer();
  void ClearViewers();
  void Failed(const QString& caption, const std::exception& failure);
  void Refill(std::vector<int> reselect);
  std::vector<int> PathOf(const QTreeWidgetItem* row) const;
  Archives::AssetEntry* CurrentEntry() const;
  ContentManagement::InstallationFile FileOf(const Archives::AssetArchive& archive, bool& known) const;

  std::unique_ptr<StudioSession> m_Session;
  bool m_Working = false;
  QThread* m_Thread = nullptr;
  std::shared_ptr<LongWork> m_Work;
  InstallationTree* m_Tree;
  QLineEdit* m_Filter;
  QStackedWidget* m_Viewers;
  QLabel* m_Welcome;
  HeaderViewer* m_HeaderViewer;
  TextureViewer* m_TextureViewer;
  ModelViewer* m_ModelViewer;
  RecordViewer* m_RecordViewer;
  TextViewer* m_TextViewer;
  ShaderViewer* m_ShaderViewer;
  QProgressBar* m_Progress;
  QPushButton* m_Cancel;
  QLabel* m_ProgressText;
  std::vector<int> m_Reselect;
};

}  // namespace Myrel::Studio
