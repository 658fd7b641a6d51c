/*
 * Runs the desktop window that opens an installation, browses it as a tree, and shows or edits the
 * selected row. Open builds a session on a worker thread, SessionOpened takes it over and fills
 * the tree, and from then on a change of row goes through RowChanged, which commits the old
 * viewer's edit, to ShowRow, which picks the new viewer. Save and ApplyModPackage commit, empty
 * the viewers and the tree, run on the worker through RunLong, and rebuild the view with Refill.
 * Rows and viewers refer to objects owned by m_Session, so both must be emptied before those
 * objects are destroyed or rewritten.
 */
#include "tools/studio/StudioWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "myrel/archives/AssetBank.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/common/Error.h"
#include "myrel/graphics/Texture.h"
#include "myrel/models/ModelLOD.h"
#include "tools/studio/HeaderViewer.h"
#include "tools/studio/ModelViewer.h"
#include "tools/studio/RecordViewer.h"
#include "tools/studio/ReportText.h"
#include "tools/studio/ShaderViewer.h"
#include "tools/studio/TextViewer.h"
#include "tools/studio/TextureViewer.h"

namespace Myrel::Studio {

namespace fs = std::filesystem;
using Archives::AssetEntry;
using Archives::GameBINArchive;
using ContentManagement::InstallationFile;
using Kind = InstallationTree::Kind;

namespace {

// Takes the bytes as UTF-8 and passes the length explicitly, so the string is not cut at an
// embedded null byte.
QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Model entry types (static, animated, and the two the game keeps for its own kinds of meshes).
bool IsModelType(uint32_t type) { return type == 1 || type == 2 || type == 4 || type == 5; }
// The same number also passes IsModelType. ShowRow tells the two apart by the archive: type 2 in
// the Graphics file goes to the model viewer, while type 2 in a SHADER bank of an archive outside
// the installation's list goes to the shader viewer.
constexpr uint32_t kShaderType = 2;

// Picks the image format for an export from the file name alone. A missing or unlisted extension
// throws, and ExportCurrent turns that into its message box before anything is written.
ContentManagement::TextureFileType FileTypeOf(const fs::path& file) {
  using ContentManagement::TextureFileType;
  std::string ext = file.extension().string();
  // Lower-cases first, so "Wall.DDS" compares as ".dds". The cast to unsigned char matters because
  // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
  // bytes.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".bmp") return TextureFileType::BMP;
  if (ext == ".jpg" || ext == ".jpeg") return TextureFileType::JPG;
  if (ext == ".tga") return TextureFileType::TGA;
  if (ext == ".dds") return TextureFileType::DDS;
  if (ext == ".ppm") return TextureFileType::PPM;
  if (ext == ".dib") return TextureFileType::DIB;
  if (ext == ".hdr") return TextureFileType::HDR;
  if (ext == ".pfm") return TextureFileType::PFM;
  if (ext == ".png") return TextureFileType::PNG;
  throw Error(file.string() +
              ": name the image file with one of the extensions .png .bmp .jpg .tga .dds .ppm .dib "
              ".hdr .pfm");
}

}  // namespace

// Builds the widgets, then connects them, then builds the menus. The menus come last because
// BuildMenus attaches the Item actions to m_Tree. Widgets created without a parent are adopted
// when they are added to a layout, stack, splitter or status bar, so the raw pointers kept as
// members do not own them.
StudioWindow::StudioWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle("Myrel Studio");
  m_Filter = new QLineEdit;
  m_Filter->setObjectName("filter");
  m_Filter->setPlaceholderText("Filter by name");
  m_Filter->setClearButtonEnabled(true);
  m_Tree = new InstallationTree;
  auto* left = new QWidget;
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(m_Filter);
  leftLayout->addWidget(m_Tree, 1);

  m_Viewers = new QStackedWidget;
  m_Viewers->setObjectName("viewers");
  m_Welcome = new QLabel("Open an installation's folder with File > Open.");
  m_Welcome->setAlignment(Qt::AlignCenter);
  m_HeaderViewer = new HeaderViewer;
  m_TextureViewer = new TextureViewer;
  m_ModelViewer = new ModelViewer;
  m_RecordViewer = new RecordViewer;
  m_TextViewer = new TextViewer;
  m_ShaderViewer = new ShaderViewer;
  // The first widget added to a stacked widget becomes its current page, so the welcome label has
  // to stay at the head of this list.
  for (QWidget* viewer : std::initializer_list<QWidget*>{m_Welcome, m_HeaderViewer, m_TextureViewer, m_ModelViewer,
                                                         m_RecordViewer, m_TextViewer, m_ShaderViewer}) {
    m_Viewers->addWidget(viewer);
  }

  auto* splitter = new QSplitter;
  splitter->addWidget(left);
  splitter->addWidget(m_Viewers);
  // Index 1 is the viewer side. With the tree side at the default stretch of 0, extra width from
  // enlarging the window goes to the viewer. The starting sizes 380 and 620 add up to the window's
  // initial width of 1000.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({380, 620});
  setCentralWidget(splitter);

  m_ProgressText = new QLabel;
  m_Progress = new QProgressBar;
  m_Progress->setObjectName("progress");
  m_Progress->setMaximumWidth(240);
  m_Cancel = new QPushButton("Cancel");
  m_Cancel->setObjectName("cancel");
  statusBar()->addPermanentWidget(m_ProgressText);
  statusBar()->addPermanentWidget(m_Progress);
  statusBar()->addPermanentWidget(m_Cancel);
  HideProgress();
  // One button serves both kinds of long activity: the worker's task and the filling of the tree.
  connect(m_Cancel, &QPushButton::clicked, this, &StudioWindow::Cancel);

  connect(m_Filter, &QLineEdit::textChanged, m_Tree, &InstallationTree::SetFilter);
  connect(m_Tree, &QTreeWidget::currentItemChanged, this, &StudioWindow::RowChanged);
  connect(m_Tree, &InstallationTree::Progress, this, [this](qulonglong done, qulonglong total) {
    ShowProgress("Filling the tree", static_cast<int>(done), static_cast<int>(total));
  });
  // Ends every load, since opening, saving and applying a package all finish by filling the tree.
  // WorkFinished is emitted here because RunLong holds it back while the tree is still filling.
  connect(m_Tree, &InstallationTree::Finished, this, [this] {
    HideProgress();
    statusBar()->showMessage(QString("%1 rows").arg(m_Tree->Added()));
    if (!m_Reselect.empty()) {
      // Walks down the path that PathOf recorded: {1, 2} means the third child of the second
      // top-level row. Positions are used because the old row items were deleted with the old
      // tree. If the tree has changed shape and an index no longer exists, Qt returns null, the
      // walk stops and nothing is selected.
      QTreeWidgetItem* row = m_Tree->topLevelItem(m_Reselect.front());
      for (size_t i = 1; row != nullptr && i < m_Reselect.size(); ++i) row = row->child(m_Reselect[i]);
      // Cleared before the selection, so a later fill does not jump back to this row.
      m_Reselect.clear();
      if (row != nullptr) m_Tree->setCurrentItem(row);
    }
    emit WorkFinished();
  });
  BuildMenus();
  resize(1000, 680);
}

StudioWindow::~StudioWindow() {
  // Work under way finishes first: it uses the session.
  if (m_Thread != nullptr) {
    m_Thread->wait();
    delete m_Thread;
  }
  // Viewers refer to the session's objects: they go first.
  ClearViewers();
  // The session is a member, so it is destroyed right after this body, while the child widgets
  // live on until the base class deletes them. Emptying the tree here keeps its rows from
  // outlasting the objects they point to.
  m_Tree->Clear();
}

void StudioWindow::BuildMenus() {
  QMenu* fileMenu = menuBar()->addMenu("&File");
  // The file dialogs in these actions return an empty string when the user cancels, hence the test
  // before each call.
  fileMenu->addAction("&Open installation...", QKeySequence::Open, this, [this] {
    const QString dir = QFileDialog::getExistingDirectory(this, "Open installation");
    if (!dir.isEmpty()) Open(dir.toStdString());
  });
  fileMenu->addAction("&Save", QKeySequence::Save, this, [this] { Save(); });
  fileMenu->addAction("&Apply mod package...", this, [this] {
    const QString package = QFileDialog::getOpenFileName(this, "Apply mod package", {}, "Mod packages (*.big)");
    if (!package.isEmpty()) ApplyModPackage(package.toStdString());
  });
  fileMenu->addSeparator();
  fileMenu->addAction("&Quit", QKeySequence::Quit, this, &QWidget::close);
  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->addAction("&Undo last edit of this item", QKeySequence::Undo, this, [this] { UndoCurrent(); });
  QMenu* item = menuBar()->addMenu("&Item");
  item->addAction("&Export...", this, [this] {
    // The viewer on screen decides which file filter is offered. ExportCurrent and ImportCurrent
    // make the same test again to choose what they do, so the two must stay in step.
    const bool model = m_Viewers->currentWidget() == m_ModelViewer;
    const QString file = QFileDialog::getSaveFileName(
        this, "Export", {}, model ? "DirectX .X files (*.x)" : "Images (*.png *.bmp *.tga *.dds *.jpg)");
    if (!file.isEmpty()) ExportCurrent(file.toStdString());
  });
  item->addAction("&Import...", this, [this] {
    const bool model = m_Viewers->currentWidget() == m_ModelViewer;
    const QString file = QFileDialog::getOpenFileName(
        this, "Import", {}, model ? "DirectX .X files (*.x)" : "Images (*.png *.bmp *.tga *.dds *.jpg)");
    if (!file.isEmpty()) ImportCurrent(file.toStdString());
  });
  item->addAction("Add to &mod package...", this, [this] {
    // A save dialog lets the user name a new package or pick an existing one. The overwrite
    // question is turned off because the item is added to the chosen package.
    const QString package = QFileDialog::getSaveFileName(this, "Add to mod package", {}, "Mod packages (*.big)",
                                                         nullptr, QFileDialog::DontConfirmOverwrite);
    if (!package.isEmpty()) AddCurrentToModPackage(package.toStdString());
  });
  // The same on the tree's context menu, for the row under the mouse.
  m_Tree->setContextMenuPolicy(Qt::ActionsContextMenu);
  m_Tree->addActions(item->actions());
}

void StudioWindow::closeEvent(QCloseEvent* event) {
  // The worker is using the session, so the window must stay until it is done. The request is
  // dropped, not postponed: the user has to close again afterwards.
  if (m_Working) {
    event->ignore();
    return;
  }
  if (m_Session != nullptr && CommitViewer() && !m_Session->ChangedFiles().empty()) {
    const auto answer =
        QMessageBox::question(this, "Unsaved Changes", "Some files have changes that are not saved. Close anyway?");
    if (answer != QMessageBox::Yes) {
      event->ignore();
      return;
    }
  }
  event->accept();
}

// ---- Long work --------------------------------------------------------------------------------

void StudioWindow::ShowProgress(const QString& what, int done, int total) {
  m_ProgressText->setText(what);
  // The range is set before the value because QProgressBar ignores a value outside its current
  // range. With an old range of 0 to 10, a value of 50 out of 200 would be lost if the order were
  // reversed.
  m_Progress->setRange(0, total);
  m_Progress->setValue(done);
  for (QWidget* widget : std::initializer_list<QWidget*>{m_ProgressText, m_Progress, m_Cancel}) widget->show();
}

void StudioWindow::HideProgress() {
  for (QWidget* widget : std::initializer_list<QWidget*>{m_ProgressText, m_Progress, m_Cancel}) widget->hide();
}

// Cancelling is a request. The flag has an effect where the running work reads it, so the window
// stays disabled until the worker returns by itself. Outside long work m_Work is null and just the
// filling of the tree can be stopped.
void StudioWindow::Cancel() {
  if (m_Work != nullptr) m_Work->cancelled = true;
  if (m_Tree->Filling()) m_Tree->StopFilling();
}

void StudioWindow::Failed(const QString& caption, const std::exception& failure) {
  QMessageBox::warning(this, caption, QString::fromUtf8(failure.what()));
}

// Returns as soon as the thread has started; the result arrives later through `done` or
// `afterFailure` on the window's thread. Callers must therefore capture by value or through shared
// pointers, since their locals are gone by then. They must also check m_Working first, because a
// second call would replace m_Work and Cancel would lose the first task.
void StudioWindow::RunLong(const QString& what, std::function<void(LongWork&)> work, std::function<void()> done,
                           std::function<void()> afterFailure) {
  m_Working = true;
  // Shared between m_Work, which Cancel uses, and the worker's function, so the flag stays alive
  // for the worker whichever side lets go first.
  auto state = std::make_shared<LongWork>();
  m_Work = state;
  state->progress = [this](int n, int total, const QString& step) {
    // Called on the worker thread, where widgets must not be touched, so the update is queued to
    // the window's thread. Updates queued before the thread ends are delivered before its finished
    // signal, so a late one cannot bring the progress bar back after HideProgress.
    QMetaObject::invokeMethod(
        this, [this, n, total, step] { ShowProgress(step, n, total); }, Qt::QueuedConnection);
  };
  ShowProgress(what, 0, 0);  // busy until the work says how far it is
  centralWidget()->setEnabled(false);
  menuBar()->setEnabled(false);
  auto error = std::make_shared<QString>();
  auto failed = std::make_shared<bool>(false);
  QThread* thread = QThread::create([state, work = std::move(work), error, failed] {
    // An exception leaving the thread's function would end the program. It is caught here and only
    // its text is carried over, for the finished handler to show.
    try {
      work(*state);
    } catch (const std::exception& failure) {
      *failed = true;
      *error = QString::fromUtf8(failure.what());
    }
  });
  connect(thread, &QThread::finished, this,
          [this, thread, what, error, failed, done = std::move(done), afterFailure = std::move(afterFailure)] {
            thread->deleteLater();
            m_Working = false;
            m_Work.reset();
            centralWidget()->setEnabled(true);
            menuBar()->setEnabled(true);
            // Must come before `done` and `afterFailure`: those may start filling the tree, which
            // shows the progress bar again for its own use.
            HideProgress();
            if (*failed) {
              QMessageBox::warning(this, what + " failed", *error);
              if (afterFailure) afterFailure();
            } else {
              done();
            }
            // When `done` has started a fill, Busy is still true and the tree's Finished handler
            // emits the signal later. When opening was cancelled there is no fill, so it is
            // emitted here.
            if (!Busy()) emit WorkFinished();
          });
  thread->start();
}

// ---- Opening ----------------------------------------------------------------------------------

void StudioWindow::Open(const fs::path& dir) {
  if (m_Working) return;
  // Viewers first, then the tree, then the session: each step removes users of the objects that
  // the last one destroys.
  ClearViewers();
  m_Tree->Clear();
  m_Session.reset();
  setWindowTitle("Myrel Studio");
  // std::function needs copyable captures and a unique_ptr is not copyable, so the worker hands
  // the session over through a shared holder.
  auto opened = std::make_shared<std::unique_ptr<StudioSession>>();
  RunLong(
      "Opening " + Text(dir.string()),
      [dir, opened](LongWork& work) {
        auto session = std::make_unique<StudioSession>(dir);
        // The flag is read once, after the session has been built, so cancelling does not shorten
        // the opening. It drops the result: the holder stays null and the window is left without a
        // session.
        if (!work.cancelled) *opened = std::move(session);
      },
      [this, opened] {
        if (*opened != nullptr) SessionOpened(std::move(*opened));
      });
}

void StudioWindow::SessionOpened(std::unique_ptr<StudioSession> session) {
  m_Session = std::move(session);
  setWindowTitle("Myrel Studio - " + Text(m_Session->Dir().string()));
  // A link label jumps to its entry or record once the label's own click is over.
  m_Session->Refs().DisplayAssetEntry = [this](AssetEntry& entry) {
    // Only the address is kept until the timer fires. Select looks it up in the tree without
    // following it, so an address the tree does not know makes the jump do nothing.
    QTimer::singleShot(0, this, [this, object = static_cast<const void*>(&entry)] { Select(object); });
  };
  m_Session->Refs().DisplayGameBINEntry = [this](const std::shared_ptr<Archives::GameBINEntry>& record) {
    QTimer::singleShot(0, this, [this, object = static_cast<const void*>(record.get())] { Select(object); });
  };
  m_Tree->Fill(*m_Session);
  // Text typed before this session was opened will not raise textChanged again, so it is applied
  // by hand.
  m_Tree->SetFilter(m_Filter->text());
  m_Viewers->setCurrentWidget(m_Welcome);
  m_Welcome->setText("Pick an item in the tree.");
}

// Shows the session again after the worker has changed it. An empty path selects nothing. The path
// is stored before the fill starts because the Finished handler is what reads it.
void StudioWindow::Refill(std::vector<int> reselect) {
  ClearViewers();
  m_Reselect = std::move(reselect);
  m_Tree->Fill(*m_Session);
}

// ---- Selection and viewers --------------------------------------------------------------------

bool StudioWindow::Select(const void* object) {
  QTreeWidgetItem* row = m_Tree->RowOf(object);
  if (row == nullptr) return false;
  // Clearing the box reaches SetFilter through textChanged at once, so the filter is lifted before
  // the row is made current.
  if (row->isHidden()) m_Filter->clear();
  for (QTreeWidgetItem* up = row->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
  m_Tree->setCurrentItem(row);
  m_Tree->scrollToItem(row);
  // Setting the current row runs RowChanged, which goes back to the previous row when its edit is
  // refused. The comparison reports that as false too.
  return m_Tree->currentItem() == row;
}

QWidget* StudioWindow::CurrentViewer() const { return m_Viewers->currentWidget(); }

// Afterwards the welcome page is current, so CommitViewer finds nothing to commit. A caller that
// wants to keep a pending edit must commit it before coming here.
void StudioWindow::ClearViewers() {
  m_RecordViewer->Clear();
  m_TextViewer->Clear();
  m_ModelViewer->Clear();
  m_Viewers->setCurrentWidget(m_Welcome);
}

// Stores the pending edit of the viewer on screen; pages other than the record and text viewers
// have nothing to commit and give true. On false the user has already seen the message, so callers
// just stop, leaving the viewer as it is.
bool StudioWindow::CommitViewer() {
  try {
    if (m_Viewers->currentWidget() == m_RecordViewer) m_RecordViewer->Commit();
    if (m_Viewers->currentWidget() == m_TextViewer) m_TextViewer->Commit();
    return true;
  } catch (const std::exception& failure) {
    Failed("Error Validating New Value", failure);
    return false;
  }
}

void StudioWindow::RowChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  if (m_Session == nullptr) return;
  if (previous != nullptr && !CommitViewer()) {
    // The edit stays on screen for the user to mend.
    const QSignalBlocker blocker(m_Tree);
    // Signals are blocked so that going back does not call RowChanged again, which would try the
    // same refused edit and show the message a second time.
    m_Tree->setCurrentItem(previous);
    return;
  }
  if (current != nullptr) ShowRow(*current);
}

// Finds which installation file an archive came from by comparing addresses. When there is no
// match `known` is false and the returned value is a mere filler, so callers must test `known`
// before using it.
ContentManagement::InstallationFile StudioWindow::FileOf(const Archives::AssetArchive& archive, bool& known) const {
  for (const auto& opened : m_Session->Install().Archives()) {
    if (opened.archive == &archive) {
      known = true;
      return opened.file;
    }
  }
  known = false;
  return InstallationFile::Effects;
}

// Chooses the viewer by the kind of row and, for entries, by the file they belong to. The casts
// from void pointers rely on the tree having stored each object under exactly the type its kind
// stands for. Pending edits must be committed beforehand, because the editing viewers are emptied
// first.
void StudioWindow::ShowRow(const QTreeWidgetItem& row) {
  const InstallationTree::Item item = InstallationTree::ItemOf(row);
  m_RecordViewer->Clear();
  m_TextViewer->Clear();
  m_ModelViewer->Clear();
  try {
    switch (item.kind) {
      case Kind::Entry: {
        auto& entry = *static_cast<AssetEntry*>(const_cast<void*>(item.object));
        bool known = false;
        const InstallationFile file = FileOf(entry.Bank().Archive(), known);
        // Null when the bank is of another class; such an entry cannot match the shader case and
        // ends in the header viewer unless an earlier case takes it.
        const auto* bank = dynamic_cast<const Archives::BIGBank*>(&entry.Bank());
        if (known && (file == InstallationFile::Textures || file == InstallationFile::FrontEndBIG)) {
          m_TextureViewer->Show(entry);
          m_Viewers->setCurrentWidget(m_TextureViewer);
        } else if (known && file == InstallationFile::Graphics && IsModelType(entry.Type())) {
          m_ModelViewer->Show(entry, m_Session->Install().Refs().Textures(), m_Session->Install().Refs().Graphics());
          m_Viewers->setCurrentWidget(m_ModelViewer);
        } else if (known && file == InstallationFile::Text) {
          m_TextViewer->Show(*m_Session, entry);
          m_Viewers->setCurrentWidget(m_TextViewer);
        } else if (!known && bank != nullptr && bank->Name().find("SHADER") != std::string::npos &&
                   entry.Type() == kShaderType) {
          m_ShaderViewer->Show(entry);
          m_Viewers->setCurrentWidget(m_ShaderViewer);
        } else {
          m_HeaderViewer->Show(entry);
          m_Viewers->setCurrentWidget(m_HeaderViewer);
        }
        break;
      }
      case Kind::Record: {
        const auto* database = static_cast<const GameBINArchive*>(item.owner);
        // The record is fetched by its index in the owning database, not from item.object, so the
        // index held by the row must stay in step with the database's order.
        m_RecordViewer->Show(*m_Session, database->Entries(item.index));
        m_Viewers->setCurrentWidget(m_RecordViewer);
        break;
      }
      case Kind::Bank: {
        const auto& bank = *static_cast<const Archives::AssetBank*>(item.object);
        m_HeaderViewer->ShowFields({{"Bank", row.text(0).toStdString()},
                                    {"Index", std::to_string(item.index)},
                                    {"Entries", std::to_string(bank.EntryCount())}});
        m_Viewers->setCurrentWidget(m_HeaderViewer);
        break;
      }
      case Kind::Archive: {
        const auto& archive = *static_cast<const Archives::AssetArchive*>(item.object);
        m_HeaderViewer->ShowFields({{"File", archive.OriginalFileName()},
                                    {"Banks", std::to_string(archive.Count())},
                                    {"ContentType", std::to_string(archive.ContentType())},
                                    {"Changed", archive.HasBeenModified() ? "yes" : "no"}});
        m_Viewers->setCurrentWidget(m_HeaderViewer);
        break;
      }
      case Kind::Database: {
        const auto& database = *static_cast<const GameBINArchive*>(item.object);
        m_HeaderViewer->ShowFields({{"File", database.OriginalFileName()},
                                    {"Records", std::to_string(database.EntryCount())},
                                    {"Format", database.IsXBox() ? "XBox" : "PC"},
                                    {"Changed", database.HasBeenModified() ? "yes" : "no"}});
        m_Viewers->setCurrentWidget(m_HeaderViewer);
        break;
      }
      case Kind::NamesTable: {
        const auto& names = *static_cast<const Archives::NamesBINArchive*>(item.object);
        m_HeaderViewer->ShowFields({{"File", names.OriginalFileName()},
                                    {"Names", std::to_string(names.EntryCount())},
                                    {"Changed", names.HasBeenModified() ? "yes" : "no"}});
        m_Viewers->setCurrentWidget(m_HeaderViewer);
        break;
      }
      case Kind::Name: {
        const auto& name = *static_cast<const Archives::NamesBINEntry*>(item.object);
        m_HeaderViewer->ShowFields(
            {{"Name", name.Name()}, {"Offset", std::to_string(name.Offset())}, {"Key", std::to_string(name.Enum())}});
        m_Viewers->setCurrentWidget(m_HeaderViewer);
        break;
      }
    }
  } catch (const std::exception& failure) {
    // The viewer may have been left half filled by the exception, so the welcome page replaces it,
    // and a later commit will not touch that viewer.
    m_Viewers->setCurrentWidget(m_Welcome);
    m_Welcome->setText("This item cannot be shown.");
    Failed("Cannot Show " + row.text(0), failure);
  }
}

AssetEntry* StudioWindow::CurrentEntry() const {
  const QTreeWidgetItem* row = m_Tree->currentItem();
  if (row == nullptr) return nullptr;
  const InstallationTree::Item item = InstallationTree::ItemOf(*row);
  if (item.kind != Kind::Entry) return nullptr;
  return static_cast<AssetEntry*>(const_cast<void*>(item.object));
}

// Records a row's position from the top level down, going up through the parents and inserting
// each index at the front. The third child of the second top-level row gives {1, 2}; a null row
// gives an empty path.
std::vector<int> StudioWindow::PathOf(const QTreeWidgetItem* row) const {
  std::vector<int> path;
  for (; row != nullptr; row = row->parent()) {
    path.insert(path.begin(), row->parent() != nullptr
                                  ? row->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(row))
                                  : m_Tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row)));
  }
  return path;
}

// ---- Actions ----------------------------------------------------------------------------------

bool StudioWindow::Save() {
  // The commit comes before the list of changed files is made, so that an edit still in the viewer
  // is counted and written.
  if (m_Session == nullptr || m_Working || !CommitViewer()) return false;
  m_Tree->StopFilling();
  const std::vector<std::string> files = m_Session->ChangedFiles();
  if (files.empty()) {
    statusBar()->showMessage("Nothing to save");
    return false;
  }
  QString list;
  for (const std::string& file : files) list += "\n  " + Text(file);
  const auto answer = QMessageBox::question(
      this, "Save", "These files will be written in " + Text(m_Session->Dir().string()) + ":" + list);
  if (answer != QMessageBox::Yes) return false;
  // Taken while the row still exists; clearing the tree below deletes it.
  std::vector<int> reselect = PathOf(m_Tree->currentItem());
  ClearViewers();
  m_Tree->Clear();
  auto written = std::make_shared<std::vector<std::string>>();
  // A plain pointer is enough for the worker: Open returns early while m_Working is set, so the
  // session is not replaced during the save.
  StudioSession* session = m_Session.get();
  auto finish = [this, reselect, written] {
    statusBar()->showMessage(QString("Wrote %1 file(s)").arg(written->size()));
    Refill(reselect);
  };
  RunLong(
      "Saving",
      [session, written](LongWork& work) {
        *written = session->Save([&work](size_t done, size_t total, const std::string& file) {
          work.progress(static_cast<int>(done), static_cast<int>(total), "Writing " + QString::fromStdString(file));
          // Returning false is how a press of Cancel reaches the session's save, which calls this
          // with its progress.
          return !work.cancelled;
        });
      },
      finish,
      // A failed save shows the installation again, with the edits of the files not written.
      [this, reselect] { Refill(reselect); });
  // True means that the save has started. Its outcome is known when WorkFinished is emitted.
  return true;
}

bool StudioWindow::ExportCurrent(const fs::path& file) {
  AssetEntry* entry = CurrentEntry();
  if (entry == nullptr) return false;
  try {
    if (m_Viewers->currentWidget() == m_TextureViewer) {
      // The frame number comes from a child of the texture viewer found by name, so that spin box
      // must keep the object name "frame".
      ContentManagement::Texture(*entry).Save(file.string(), FileTypeOf(file),
                                              m_TextureViewer->findChild<QSpinBox*>("frame")->value());
    } else if (m_Viewers->currentWidget() == m_ModelViewer && m_ModelViewer->CurrentModel() != nullptr) {
      ContentManagement::ModelLOD* lod = m_ModelViewer->CurrentModel()->LODs(m_ModelViewer->Level());
      if (lod == nullptr) return false;
      lod->ExportToXFile(file.string(), m_ModelViewer->CurrentAnimation());
    } else {
      throw Error("only textures and models can be exported here");
    }
  } catch (const std::exception& failure) {
    Failed("Cannot Export", failure);
    return false;
  }
  statusBar()->showMessage("Exported " + Text(file.string()));
  return true;
}

bool StudioWindow::ImportCurrent(const fs::path& file) {
  AssetEntry* entry = CurrentEntry();
  if (entry == nullptr) return false;
  QString done = "Imported " + Text(file.string()) + " (unsaved)";
  try {
    if (m_Viewers->currentWidget() == m_TextureViewer) {
      // The import keeps the entry's present format, so replacing a picture does not change how it
      // is stored. A format value of 0 is not passed on; DXT1 is used in its place.
      const ContentManagement::TextureFormat format = ContentManagement::Texture(*entry).Format();
      m_Session->EditEntry(*entry, [&](AssetEntry& target) {
        ContentManagement::Texture imported(file.string(), format == ContentManagement::TextureFormat{0}
                                                               ? ContentManagement::TextureFormat::DXT1
                                                               : format);
        imported.ApplyToEntry(target);
      });
      m_TextureViewer->Show(*entry);
    } else if (m_Viewers->currentWidget() == m_ModelViewer && m_ModelViewer->CurrentModel() != nullptr) {
      // The level shown takes the file's content; the other levels are compiled back unchanged.
      const int level = m_ModelViewer->Level();
      const auto& refs = m_Session->Install().Refs();
      ContentManagement::ModelLOD::ImportReport report;
      m_Session->EditEntry(*entry, [&](AssetEntry& target) {
        ContentManagement::Model model(target, refs.Textures());
        const auto imported = model.LODs(level)->ImportXFile(file.string());
        if (!imported) throw Error(file.string() + ": the .X file was not imported");
        // Copied out because the model and its import result end with this function, while the
        // counts are needed for the status message.
        report = *imported;
        model.CompileToEntry(target);
      });
      m_ModelViewer->Show(*entry, refs.Textures(), refs.Graphics());
      m_ModelViewer->Levels().setCurrentIndex(level);
      // Mentioned only when something was lost. With 3 dropped influences and 0 trimmed vertices,
      // the message still gives both numbers.
      if (report.droppedInfluences > 0 || report.trimmedVertices > 0) {
        done += QString(": %1 skin influence(s) of unknown bones dropped, %2 vertex(es) kept to four influences")
                    .arg(report.droppedInfluences)
                    .arg(report.trimmedVertices);
      }
    } else {
      throw Error("only textures and models can be imported here");
    }
  } catch (const std::exception& failure) {
    Failed("Cannot Import", failure);
    return false;
  }
  statusBar()->showMessage(done);
  return true;
}

bool StudioWindow::UndoCurrent() {
  const QTreeWidgetItem* row = m_Tree->currentItem();
  // Committing first makes an edit still being typed part of the item's history, so that it is the
  // one undone.
  if (m_Session == nullptr || row == nullptr || !CommitViewer()) return false;
  const InstallationTree::Item item = InstallationTree::ItemOf(*row);
  if (!m_Session->CanUndo(item.object)) {
    statusBar()->showMessage("Nothing to undo for this item");
    return false;
  }
  if (item.kind == Kind::Entry) {
    m_Session->Undo(*static_cast<AssetEntry*>(const_cast<void*>(item.object)));
  } else if (item.kind == Kind::Record) {
    m_Session->Undo(*static_cast<Archives::GameBINEntry*>(const_cast<void*>(item.object)));
  }
  // The viewer still shows the values from before the undo, so the row is shown again from the
  // restored object.
  ShowRow(*row);
  statusBar()->showMessage("Undone");
  return true;
}

bool StudioWindow::AddCurrentToModPackage(const fs::path& package) {
  const QTreeWidgetItem* row = m_Tree->currentItem();
  // The commit makes sure the package receives the values on screen, including an edit not yet
  // stored.
  if (m_Session == nullptr || row == nullptr || !CommitViewer()) return false;
  const InstallationTree::Item item = InstallationTree::ItemOf(*row);
  try {
    if (item.kind == Kind::Entry) {
      m_Session->AddToModPackage(package, *static_cast<AssetEntry*>(const_cast<void*>(item.object)));
    } else if (item.kind == Kind::Record) {
      m_Session->AddToModPackage(package, static_cast<const GameBINArchive*>(item.owner)->Entries(item.index));
    } else {
      throw Error("only entries and records go into a mod package");
    }
  } catch (const std::exception& failure) {
    Failed("Cannot Add to Mod Package", failure);
    return false;
  }
  statusBar()->showMessage("Added " + row->text(0) + " to " + Text(package.string()));
  return true;
}

void StudioWindow::ApplyModPackage(const fs::path& package) {
  // Commit first, then empty the viewers and the tree: the worker changes the session's objects,
  // and nothing in the window may refer to them meanwhile.
  if (m_Session == nullptr || m_Working || !CommitViewer()) return;
  m_Tree->StopFilling();
  ClearViewers();
  m_Tree->Clear();
  auto report = std::make_shared<ContentManagement::ModPackageReport>();
  StudioSession* session = m_Session.get();
  RunLong(
      "Applying " + Text(package.filename().string()),
      [session, package, report](LongWork&) { *report = session->ApplyModPackage(package); },
      [this, report] {
        // No path is passed, so no row is selected again after a package. The refill starts before
        // the report box opens, and the box's own event loop lets the tree go on filling behind
        // it.
        Refill({});
        QMessageBox box(QMessageBox::Information, "Mod Package Applied",
                        "The changed files are held unsaved until you save.", QMessageBox::Ok, this);
        box.setObjectName("applyReport");
        box.setDetailedText(Text(ReportText(*report)));
        box.setInformativeText(Text(ReportSummary(*report)));
        box.exec();
      },
      // The session read its files again: what was applied before the failure is gone.
      [this] { Refill({}); });
}

}  // namespace Myrel::Studio
