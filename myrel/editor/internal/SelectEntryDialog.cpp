/*
 * Lets the user search a link's candidates and choose one, and registers itself as the default
 * entry picker when a QApplication starts. The constructor builds the widgets and then fills the
 * list. FillList gives m_Entries and the list rows the same order, so one row number serves both;
 * a change to the order or number of either must be made to the other. Pick runs the whole
 * exchange: it builds the dialog, waits in exec and returns the chosen entry, or none.
 */
#include "myrel/editor/internal/SelectEntryDialog.h"

#include <QApplication>
#include <QCollator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <numeric>

#include "myrel/editor/internal/DesignScale.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // The tests find the buttons by this name.
  button->setObjectName(name);
  // Neither Enter nor Escape is tied to a button.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

// Installs the dialog as the picker of every LinkReferences without one of its own when the
// host creates a QApplication (a QCoreApplication has no windows to show it in).
void InstallEntryPicker() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
    LinkReferences::SetDefaultEntryPicker(&SelectEntryDialog::Pick);
  }
}

}  // namespace

// Registered during static initialisation and called while the application object is being
// constructed, so the picker is in place before the host opens its first window.
Q_COREAPP_STARTUP_FUNCTION(InstallEntryPicker)

SelectEntryDialog::SelectEntryDialog(const GameBIN::Link& link, const LinkReferences& linkrefs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
  const DesignScale scale(font());
  setWindowTitle("Select Entry");
  lblFind = new QLabel("Find:", this);
  lblFind->setObjectName("lblFind");
  lblFind->setGeometry(QRect(scale.Point(12, 9), LabelSize(*lblFind, scale, 13)));
  txtFind = new QLineEdit(this);
  txtFind->setObjectName("txtFind");
  txtFind->setGeometry(scale.Rect(48, 6, 161, 20));
  btnFind = Button("btnFind", "Find", this);
  btnFind->setGeometry(QRect(scale.Point(217, 4), ButtonSize(*btnFind, scale, 53, 23)));
  lbEntries = new QListWidget(this);
  lbEntries->setObjectName("lbEntries");
  lbEntries->setGeometry(scale.Rect(12, 32, 337, 160));
  lbEntries->setMaximumSize(scale.Size(2048, 160));
  btnSelect = Button("btnSelect", "Select", this);
  btnSelect->setGeometry(QRect(scale.Point(58, 198), ButtonSize(*btnSelect, scale, 75, 23)));
  btnCancel = Button("btnCancel", "Cancel", this);
  btnCancel->setGeometry(QRect(scale.Point(193, 198), ButtonSize(*btnCancel, scale, 75, 23)));
  btnFindNext = Button("btnFindNext", "Find Next", this);
  btnFindNext->setGeometry(QRect(scale.Point(283, 4), ButtonSize(*btnFindNext, scale, 66, 23)));
  setFixedSize(scale.Size(361, 227));

  setTabOrder(txtFind, btnFind);
  setTabOrder(btnFind, lbEntries);
  setTabOrder(lbEntries, btnSelect);
  setTabOrder(btnSelect, btnCancel);
  setTabOrder(btnCancel, btnFindNext);
  connect(btnFind, &QPushButton::clicked, this, &SelectEntryDialog::btnFind_Click);
  connect(btnFindNext, &QPushButton::clicked, this, &SelectEntryDialog::btnFindNext_Click);
  connect(btnSelect, &QPushButton::clicked, this, &SelectEntryDialog::btnSelect_Click);
  connect(btnCancel, &QPushButton::clicked, this, &SelectEntryDialog::btnCancel_Click);
  // Comes last because it needs lbEntries to exist.
  FillList(link, linkrefs);
}

void SelectEntryDialog::FillList(const GameBIN::Link& link, const LinkReferences& linkrefs) {
  // Holds back repainting until all the rows are in.
  lbEntries->setUpdatesEnabled(false);
  std::vector<LinkedEntry> candidates = linkrefs.Candidates(link);
  std::vector<QString> names;
  names.reserve(candidates.size());
  for (const LinkedEntry& entry : candidates) names.push_back(QString::fromStdString(entry.ShownName()));
  // Sorted as the user's locale orders names; entries of one name keep their stored order.
  std::vector<size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), size_t{0});
  const QCollator collator;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return collator(names[a], names[b]); });
  for (const size_t i : order) {
    m_Entries.push_back(candidates[i]);
    lbEntries->addItem(names[i]);
  }
  lbEntries->setUpdatesEnabled(true);
}

void SelectEntryDialog::SelectMatchFrom(int start) {
  const QString wanted = txtFind->text().toLower();
  // Runs to the end of the list without wrapping; when nothing matches, the current selection
  // stays.
  for (int row = start; row < lbEntries->count(); ++row) {
    if (lbEntries->item(row)->text().toLower().contains(wanted)) {
      lbEntries->setCurrentRow(row);
      return;
    }
  }
}

void SelectEntryDialog::btnFind_Click() {
  // Every name contains the empty text, so without this check the first row would be selected.
  if (txtFind->text().isEmpty()) return;
  SelectMatchFrom(0);
}

void SelectEntryDialog::btnFindNext_Click() {
  if (txtFind->text().isEmpty()) return;
  const QList<QListWidgetItem*> selected = lbEntries->selectedItems();
  // Begins after the selected row, so that repeated presses move on. Only a selection on the last
  // row starts over: of 5 rows, row 4 gives 5 and so 0, while from row 2 only rows 3 and 4 are
  // tried.
  int start = selected.isEmpty() ? 0 : lbEntries->row(selected.front()) + 1;
  if (start >= lbEntries->count()) start = 0;
  SelectMatchFrom(start);
}

void SelectEntryDialog::btnSelect_Click() {
  const QList<QListWidgetItem*> selected = lbEntries->selectedItems();
  // Pressing "Select" with no row selected still accepts the dialog, so an empty selection is what
  // tells the caller that nothing was chosen.
  m_Selection.reset();
  if (!selected.isEmpty()) m_Selection = m_Entries[static_cast<size_t>(lbEntries->row(selected.front()))];
  accept();
}

void SelectEntryDialog::btnCancel_Click() { reject(); }

std::optional<LinkedEntry> SelectEntryDialog::Pick(const GameBIN::Link& link, const LinkReferences& linkrefs) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
  // Without an active window the parent is null and the dialog stands on its own.
  SelectEntryDialog dialog(link, linkrefs, QApplication::activeWindow());
  // Closing the window rejects the dialog just as "Cancel" does.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Returned by value, since the dialog and its selection end with this function.
  return dialog.Selection();
}

}  // namespace Myrel::ContentManagement::GameBIN
