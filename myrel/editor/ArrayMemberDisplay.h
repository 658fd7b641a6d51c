#pragma once

#include <QWidget>
#include <vector>

#include "myrel/editor/EditorExport.h"
#include "myrel/gamebin/ArrayMember.h"
#include "myrel/gamebin/LinkReferences.h"

class QLabel;
class QPushButton;

namespace Myrel::ContentManagement::GameBIN {

class MemberCollectionDisplay;

// Edits an array: "Name[count]" and "Add Element" above one collection editor per element, each
// with "Del". Adding and deleting elements changes the array at once; its count member is set
// from the number of elements when the record is written.
class MYREL_EDITOR_API ArrayMemberDisplay : public QWidget {
  Q_OBJECT

 public:
  // `arr` and `linkrefs` must outlive the editor.
  ArrayMemberDisplay(ArrayMember& arr, const LinkReferences* linkrefs, QWidget* parent = nullptr);

  ArrayMember& Array() const { return m_Array; }

  // ApplyChanges on every element editor in order; the first error stops and is raised.
  void ApplyChanges();
  // Updates the heading and stacks the element editors below it.
  void DoLayout();

 signals:
  void SizeChanged();

 private:
  MYREL_EDITOR_LOCAL MemberCollectionDisplay* AddElementEditor(MemberCollection& element);
  MYREL_EDITOR_LOCAL void btnAddNewElement_Click();
  MYREL_EDITOR_LOCAL void OnRemoveElement(MemberCollectionDisplay* element);
  MYREL_EDITOR_LOCAL void MemberSizeChanged() { DoLayout(); }

  ArrayMember& m_Array;
  const LinkReferences* m_LinkRefs;
  QLabel* lblName;
  QPushButton* btnAddNewElement;
  std::vector<MemberCollectionDisplay*> m_Editors;  // in element order
};

}  // namespace Myrel::ContentManagement::GameBIN
