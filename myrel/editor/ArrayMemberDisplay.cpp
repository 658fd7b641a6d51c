/*
 * Shows an array as a label with its element count, a button that appends an element, and one
 * editor per element stacked below. Adding or removing an element changes the array's own list at
 * once, together with m_Editors, whereas ApplyChanges is just passed on to the editors. Both
 * changes end in DoLayout, which updates the count, restacks the editors and emits SizeChanged if
 * this widget's size changed.
 */
#include "myrel/editor/ArrayMemberDisplay.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "myrel/editor/MemberCollectionDisplay.h"
#include "myrel/editor/internal/DesignScale.h"

namespace Myrel::ContentManagement::GameBIN {

ArrayMemberDisplay::ArrayMemberDisplay(ArrayMember& arr, const LinkReferences* linkrefs, QWidget* parent)
    : QWidget(parent), m_Array(arr), m_LinkRefs(linkrefs) {
  const DesignScale scale(font());
  lblName = new QLabel(this);
  lblName->setObjectName("lblName");
  lblName->move(scale.Point(3, 8));
  btnAddNewElement = new QPushButton("Add Element", this);
  btnAddNewElement->setObjectName("btnAddNewElement");
  btnAddNewElement->setGeometry(QRect(scale.Point(157, 3), ButtonSize(*btnAddNewElement, scale, 41, 23)));
  connect(btnAddNewElement, &QPushButton::clicked, this, &ArrayMemberDisplay::btnAddNewElement_Click);
  for (const auto& element : arr.Elements()) AddElementEditor(*element);
  if (arr.Comments() && !arr.Comments()->empty()) {
    lblName->setToolTip(QString::fromStdString("Array " + arr.Name() + " - " + *arr.Comments()));
  }
  DoLayout();
}

MemberCollectionDisplay* ArrayMemberDisplay::AddElementEditor(MemberCollection& element) {
  auto* editor = new MemberCollectionDisplay(element, m_LinkRefs, this);
  editor->SetRemovableElement(true);
  connect(editor, &MemberCollectionDisplay::RemoveElement, this, &ArrayMemberDisplay::OnRemoveElement);
  connect(editor, &MemberCollectionDisplay::SizeChanged, this, &ArrayMemberDisplay::MemberSizeChanged);
  m_Editors.push_back(editor);
  return editor;
}

void ArrayMemberDisplay::ApplyChanges() {
  for (MemberCollectionDisplay* editor : m_Editors) editor->ApplyChanges();
}

void ArrayMemberDisplay::DoLayout() {
  const DesignScale scale(font());
  lblName->setText(QString::fromStdString(m_Array.Name() + "[" + std::to_string(m_Array.Elements().size()) + "]"));
  lblName->resize(LabelSize(*lblName, scale, 13));
  // The label is sized first because the button follows it, and its text can widen, as when [9]
  // becomes [10].
  btnAddNewElement->move(lblName->x() + lblName->width() + scale.X(3), scale.Y(3));
  int y = btnAddNewElement->y() + btnAddNewElement->height() + scale.Y(3);
  for (MemberCollectionDisplay* editor : m_Editors) {
    editor->move(0, y);
    y += editor->height();
  }
  const QSize size = ContentSize(*this, scale);
  if (size == this->size()) return;
  resize(size);
  emit SizeChanged();
}

void ArrayMemberDisplay::btnAddNewElement_Click() {
  std::unique_ptr<MemberCollection> element = m_Array.CreateElement();
  // Taken before the move, which empties `element`; the object itself stays at the same address,
  // so the reference remains good for the editor.
  MemberCollection& added = *element;
  m_Array.Elements().push_back(std::move(element));
  MemberCollectionDisplay* editor = AddElementEditor(added);
  // Qt keeps a child hidden if it is created after its parent was shown, unlike the editors made
  // in the constructor, which appear with the parent.
  editor->show();
  DoLayout();
}

void ArrayMemberDisplay::OnRemoveElement(MemberCollectionDisplay* element) {
  const auto editor = std::find(m_Editors.begin(), m_Editors.end(), element);
  // An editor already removed is no longer listed, so a repeated signal for it does nothing.
  if (editor == m_Editors.end()) return;
  m_Editors.erase(editor);
  auto& elements = m_Array.Elements();
  const auto found = std::find_if(elements.begin(), elements.end(),
                                  [&](const auto& candidate) { return candidate.get() == &element->Members(); });
  if (found != elements.end()) {
    // The editor is the sender of the signal being delivered, so it goes once control returns to
    // the event loop; the element it edits stays alive until then.
    std::shared_ptr<MemberCollection> removed(found->release());
    // The slot holds null after release(), so erasing it does not destroy the element.
    elements.erase(found);
    // The lambda's copy keeps the element alive. QObject emits destroyed from its own destructor,
    // after the editor's has run, so the element outlives the editor's last use of it.
    connect(element, &QObject::destroyed, [removed] {});
  }
  element->hide();
  element->deleteLater();
  DoLayout();
}

}  // namespace Myrel::ContentManagement::GameBIN
