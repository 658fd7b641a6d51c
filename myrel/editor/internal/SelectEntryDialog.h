#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "myrel/gamebin/Link.h"
#include "myrel/gamebin/LinkReferences.h"
#include "myrel/gamebin/LinkedEntry.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Myrel::ContentManagement::GameBIN {

// The modal dialog through which the user points a link at an entry: the link's candidates (its
// destination's entries of the listed types that match its restriction) sorted by their shown
// names, a box to find one by part of its name, "Select" and "Cancel".
class SelectEntryDialog : public QDialog {
  Q_OBJECT

 public:
  SelectEntryDialog(const GameBIN::Link& link, const LinkReferences& linkrefs, QWidget* parent = nullptr);

  // The entry selected when "Select" was pressed; none before, after "Cancel", or when nothing
  // was selected.
  const std::optional<LinkedEntry>& Selection() const { return m_Selection; }

  // The picker that LinkReferences::SelectEntry shows: this dialog, modal over the active
  // window. None without a QApplication.
  static std::optional<LinkedEntry> Pick(const GameBIN::Link& link, const LinkReferences& linkrefs);

 private:
  void FillList(const GameBIN::Link& link, const LinkReferences& linkrefs);
  void btnFind_Click();
  void btnFindNext_Click();
  void btnSelect_Click();
  void btnCancel_Click();
  // Selects the first item from `start` on whose shown name holds the find text, ignoring case.
  void SelectMatchFrom(int start);

  std::optional<LinkedEntry> m_Selection;
  std::vector<LinkedEntry> m_Entries;  // in the list's order
  QLabel* lblFind;
  QLineEdit* txtFind;
  QPushButton* btnFind;
  QPushButton* btnFindNext;
  QListWidget* lbEntries;
  QPushButton* btnSelect;
  QPushButton* btnCancel;
};

}  // namespace Myrel::ContentManagement::GameBIN
