#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "myrel/editor/EditorExport.h"
#include "myrel/gamebin/LinkReferences.h"
#include "myrel/gamebin/LinkedEntry.h"
#include "myrel/gamebin/Member.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Myrel::ContentManagement::GameBIN {

// Edits one member of a decoded record in place: "(type)Name", a box holding the value's text
// and, for a linked member, the line that names the linked entry (a link to click where the host
// shows entries) and "..." to pick another through LinkReferences::SelectEntry.
//
// The value reaches the member when the box loses the focus: text the member refuses shows a
// message box "Error Validating New Value" and the member keeps its value (the box keeps the
// text). ApplyChanges sets it again, raising the member's error to the caller instead.
class MYREL_EDITOR_API MemberDisplay : public QWidget {
  Q_OBJECT

 public:
  // `member` and `linkrefs` (none: links cannot be resolved) must outlive the editor.
  MemberDisplay(GameBIN::Member& member, const LinkReferences* linkrefs, QWidget* parent = nullptr);

  GameBIN::Member& Member() const { return m_Member; }

  // Sets the member's value from the box's text; Myrel::Error when the member refuses it.
  void ApplyChanges();

 signals:
  // The editor changed its size to fit its content.
  void SizeChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MYREL_EDITOR_LOCAL void DoLinksTo();
  MYREL_EDITOR_LOCAL void DoLinkLabel(const QString& text, const LinkedEntry& entry);
  MYREL_EDITOR_LOCAL void DoNoLinkLabel(const QString& text);
  MYREL_EDITOR_LOCAL void RemoveLinksTo();
  MYREL_EDITOR_LOCAL void txtMemberValue_Validating();
  MYREL_EDITOR_LOCAL void btnSelectEntry_Click();
  MYREL_EDITOR_LOCAL void lblLinksTo_LinkClicked();
  MYREL_EDITOR_LOCAL void ShowError(const QString& message);
  MYREL_EDITOR_LOCAL void FitToContent();

  GameBIN::Member& m_Member;
  const LinkReferences* m_LinkRefs;
  QLabel* lblName;
  QLineEdit* txtMemberValue;
  QLabel* lblLinksTo = nullptr;
  QPushButton* btnSelectEntry;
  std::optional<LinkedEntry> m_LinkedEntry;  // what the link label shows
};

}  // namespace Myrel::ContentManagement::GameBIN
