#pragma once

#include <QWidget>
#include <unordered_map>
#include <variant>
#include <vector>

#include "myrel/editor/EditorExport.h"
#include "myrel/gamebin/ArrayMember.h"
#include "myrel/gamebin/Control.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/LinkReferences.h"
#include "myrel/gamebin/Member.h"

class QScrollArea;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace Myrel::ContentManagement::GameBIN {

// The record editor a host embeds: a tree of the definition type's parts (the type, its CDef
// listing, its controls and their members and arrays) beside a panel with the editors of the part
// selected in the tree. The editors work on the decoded objects themselves: the host reads the
// record into the type before, and calls ApplyChanges and writes the type back after.
class MYREL_EDITOR_API DefinitionTypeDisplay : public QWidget {
  Q_OBJECT

 public:
  // `definition` and `linkrefs` must outlive the editor. The tree starts collapsed, with no part
  // selected, and the panel empty.
  DefinitionTypeDisplay(DefinitionType& definition, const LinkReferences* linkrefs, QWidget* parent = nullptr);

  DefinitionType& Definition() const { return m_Definition; }

  // Applies the text of every editor in the panel to its member, in order: the control and array
  // editors, and the editor of a single selected member, so that a value still being typed is not
  // lost. The first error stops and is raised (Myrel::Error).
  void ApplyChanges();
  // Stacks the panel's editors.
  void DoLayout();

 private:
  using Part = std::variant<DefinitionType*, ArrayMember*, Control*, Member*>;

  MYREL_EDITOR_LOCAL void BuildTree();
  MYREL_EDITOR_LOCAL QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, Part part);
  MYREL_EDITOR_LOCAL void tvMembers_AfterSelect();
  MYREL_EDITOR_LOCAL void ShowPart(const Part& part);
  MYREL_EDITOR_LOCAL void AddEditor(QWidget* editor);
  MYREL_EDITOR_LOCAL void MemberSizeChanged() { DoLayout(); }

  DefinitionType& m_Definition;
  const LinkReferences* m_LinkRefs;
  QTreeWidget* tvMembers;
  QSplitter* splitter1;
  QScrollArea* pnlMemberDisplay;
  QWidget* m_Panel = nullptr;       // the panel's content: the editors of the selection
  QWidget* m_Display = nullptr;     // the editor of a single selected part
  std::vector<QWidget*> m_Editors;  // the panel's editors in order
  std::unordered_map<const QTreeWidgetItem*, Part> m_Parts;
};

}  // namespace Myrel::ContentManagement::GameBIN
