#pragma once

#include <QFrame>
#include <QWidget>
#include <vector>

#include "myrel/editor/EditorExport.h"
#include "myrel/gamebin/LinkReferences.h"
#include "myrel/gamebin/MemberCollection.h"

class QPushButton;

namespace Myrel::ContentManagement::GameBIN {

// Stacks the editors of a collection's members and arrays, in a single-line border, right of a
// column that holds "Del" when the collection is an array element that may be removed.
class MYREL_EDITOR_API MemberCollectionDisplay : public QFrame {
  Q_OBJECT

 public:
  // `mc` and `linkrefs` must outlive the editor. "Del" starts hidden.
  MemberCollectionDisplay(MemberCollection& mc, const LinkReferences* linkrefs, QWidget* parent = nullptr);

  MemberCollection& Members() const { return m_Members; }

  // Whether "Del" is shown.
  bool RemovableElement() const;
  void SetRemovableElement(bool value);

  // ApplyChanges on every member and array editor in order; the first error stops and is raised.
  void ApplyChanges();
  // Stacks the child editors right of the "Del" column and fits the editor to them.
  void DoLayout();

 signals:
  // "Del" was pressed: the owner is asked to remove this element.
  void RemoveElement(Myrel::ContentManagement::GameBIN::MemberCollectionDisplay* sender);
  void SizeChanged();

 private:
  MYREL_EDITOR_LOCAL void MemberSizeChanged() { DoLayout(); }

  MemberCollection& m_Members;
  const LinkReferences* m_LinkRefs;
  QPushButton* btnDelete;
  std::vector<QWidget*> m_Editors;  // MemberDisplay or ArrayMemberDisplay, in item order
};

}  // namespace Myrel::ContentManagement::GameBIN
