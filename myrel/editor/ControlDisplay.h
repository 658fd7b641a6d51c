#pragma once

#include <QWidget>

#include "myrel/editor/EditorExport.h"
#include "myrel/gamebin/Control.h"
#include "myrel/gamebin/LinkReferences.h"

class QLabel;

namespace Myrel::ContentManagement::GameBIN {

class MemberCollectionDisplay;

// Edits one control structure of a record: "ID - Name" above the editors of its members.
class MYREL_EDITOR_API ControlDisplay : public QWidget {
  Q_OBJECT

 public:
  // `control` and `linkrefs` must outlive the editor.
  ControlDisplay(GameBIN::Control& control, const LinkReferences* linkrefs, QWidget* parent = nullptr);

  GameBIN::Control& Control() const { return m_Control; }

  // ApplyChanges on the member editors; the first error is raised.
  void ApplyChanges();

 signals:
  void SizeChanged();

 private:
  MYREL_EDITOR_LOCAL void FitToContent();

  GameBIN::Control& m_Control;
  const LinkReferences* m_LinkRefs;
  QLabel* lblName;
  MemberCollectionDisplay* m_Members;
};

}  // namespace Myrel::ContentManagement::GameBIN
