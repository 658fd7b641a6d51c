/*
 * Shows a definition type as a tree and, beside it, editors for the selected part. The tree is
 * built once, with a map from each node to the object it stands for. A selection change looks the
 * node up, replaces the whole panel with a new one, creates the editors and stacks them; a
 * SizeChanged from an editor stacks them again. The editors read their values from the definition
 * when created, so an edit reaches a later panel through the definition and not through the
 * widgets.
 */
#include "myrel/editor/DefinitionTypeDisplay.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>

#include "myrel/editor/ArrayMemberDisplay.h"
#include "myrel/editor/ControlDisplay.h"
#include "myrel/editor/MemberDisplay.h"
#include "myrel/editor/internal/DesignScale.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

DefinitionTypeDisplay::DefinitionTypeDisplay(DefinitionType& definition, const LinkReferences* linkrefs,
                                             QWidget* parent)
    : QWidget(parent), m_Definition(definition), m_LinkRefs(linkrefs) {
  const DesignScale scale(font());
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter1 = new QSplitter(Qt::Horizontal, this);
  splitter1->setObjectName("splitter1");
  splitter1->setHandleWidth(scale.X(3));
  // Neither pane can be dragged shut.
  splitter1->setChildrenCollapsible(false);
  layout->addWidget(splitter1);

  tvMembers = new QTreeWidget(splitter1);
  tvMembers->setObjectName("tvMembers");
  tvMembers->setHeaderHidden(true);
  tvMembers->setColumnCount(1);
  pnlMemberDisplay = new QScrollArea(splitter1);
  pnlMemberDisplay->setObjectName("pnlMemberDisplay");
  pnlMemberDisplay->setWidgetResizable(false);
  splitter1->addWidget(tvMembers);
  splitter1->addWidget(pnlMemberDisplay);
  // Extra width goes to the panel, while the tree keeps its own.
  splitter1->setStretchFactor(0, 0);
  splitter1->setStretchFactor(1, 1);
  splitter1->setSizes({scale.X(200), scale.X(350)});
  // The width is the two panes plus the handle: 200 + 3 + 350 = 553.
  resize(scale.Size(553, 449));

  BuildTree();
  // Connected after the tree is built, so filling it cannot trigger a selection change.
  connect(tvMembers, &QTreeWidget::itemSelectionChanged, this, &DefinitionTypeDisplay::tvMembers_AfterSelect);
}

// Creates a node and records its part. A null parent makes a top-level node. The map holds plain
// pointers into the definition, so a part must stay alive as long as its node.
QTreeWidgetItem* DefinitionTypeDisplay::AddNode(QTreeWidgetItem* parent, const QString& text, Part part) {
  auto* node = parent == nullptr ? new QTreeWidgetItem(tvMembers, QStringList{text})
                                 : new QTreeWidgetItem(parent, QStringList{text});
  m_Parts.emplace(node, part);
  return node;
}

// Nests the parts as type, then listing and controls, then the members and arrays of a control.
// Array elements get no nodes, so adding or deleting elements in an editor leaves the tree valid;
// adding or removing controls or members after this would not be reflected.
void DefinitionTypeDisplay::BuildTree() {
  QTreeWidgetItem* root = AddNode(nullptr, Text(m_Definition.Name()), &m_Definition);
  if (ArrayMember* cdefs = m_Definition.CDefs()) AddNode(root, Text(cdefs->Name()), cdefs);
  for (const auto& control : m_Definition.Controls()) {
    QTreeWidgetItem* node =
        AddNode(root, Text(Control::HexText(control->ID()) + " - " + control->Name()), control.get());
    MemberCollection& members = control->Members();
    for (int32_t i = 0; i < members.Count(); ++i) {
      const MemberItem item = members.Item(i);
      if (Member* const* member = std::get_if<Member*>(&item)) {
        AddNode(node, Text((*member)->Name()), *member);
      } else {
        // An item that is not a member is taken to be an array; std::get throws if it is neither.
        ArrayMember* arr = std::get<ArrayMember*>(item);
        AddNode(node, Text(arr->Name()), arr);
      }
    }
  }
  tvMembers->collapseAll();
}

void DefinitionTypeDisplay::tvMembers_AfterSelect() {
  const QList<QTreeWidgetItem*> selected = tvMembers->selectedItems();
  // The editors of the previous selection go once control returns to the event loop: one of them
  // may be what is being handled now.
  if (m_Panel != nullptr) {
    m_Panel->hide();
    // takeWidget hands the old panel back. Without it, setWidget below would delete that panel at
    // once, together with an editor that may still be handling an event.
    pnlMemberDisplay->takeWidget();
    m_Panel->deleteLater();
  }
  m_Panel = new QWidget();
  m_Panel->setObjectName("pnlContent");
  // These pointers belong to the panel just given up and must be dropped before the new one is
  // filled, or DoLayout and ApplyChanges would reach the old editors.
  m_Editors.clear();
  m_Display = nullptr;
  if (!selected.isEmpty()) {
    const auto part = m_Parts.find(selected.front());
    if (part != m_Parts.end()) ShowPart(part->second);
  }
  DoLayout();
  // The panel has its final size before it goes in, since the scroll area does not resize its
  // widget.
  pnlMemberDisplay->setWidget(m_Panel);
  // A widget added to a scroll area that is already visible stays hidden until it is shown
  // explicitly.
  m_Panel->show();
}

// Creates one editor for a member, array or control. The definition type matches none of the
// three, so m_Display stays null and the code falls through to the listing and all controls. This
// depends on the caller having cleared m_Display first.
void DefinitionTypeDisplay::ShowPart(const Part& part) {
  if (Member* const* member = std::get_if<Member*>(&part)) {
    m_Display = new MemberDisplay(**member, m_LinkRefs, m_Panel);
  } else if (ArrayMember* const* arr = std::get_if<ArrayMember*>(&part)) {
    m_Display = new ArrayMemberDisplay(**arr, m_LinkRefs, m_Panel);
  } else if (Control* const* control = std::get_if<Control*>(&part)) {
    m_Display = new ControlDisplay(**control, m_LinkRefs, m_Panel);
  }
  if (m_Display != nullptr) {
    AddEditor(m_Display);
    return;
  }
  if (ArrayMember* cdefs = m_Definition.CDefs()) AddEditor(new ArrayMemberDisplay(*cdefs, m_LinkRefs, m_Panel));
  for (const auto& control : m_Definition.Controls()) AddEditor(new ControlDisplay(*control, m_LinkRefs, m_Panel));
}

// Connects the editor's SizeChanged and appends it. The casts are needed because SizeChanged is
// declared separately in each editor class and QWidget has no such signal. Tab order follows the
// order of the calls.
void DefinitionTypeDisplay::AddEditor(QWidget* editor) {
  if (auto* arr = qobject_cast<ArrayMemberDisplay*>(editor)) {
    connect(arr, &ArrayMemberDisplay::SizeChanged, this, &DefinitionTypeDisplay::MemberSizeChanged);
  } else if (auto* control = qobject_cast<ControlDisplay*>(editor)) {
    connect(control, &ControlDisplay::SizeChanged, this, &DefinitionTypeDisplay::MemberSizeChanged);
  } else if (auto* member = qobject_cast<MemberDisplay*>(editor)) {
    connect(member, &MemberDisplay::SizeChanged, this, &DefinitionTypeDisplay::MemberSizeChanged);
  }
  if (!m_Editors.empty()) setTabOrder(m_Editors.back(), editor);
  m_Editors.push_back(editor);
}

// Places the editors one below another from y = 0 and sizes the panel to their total height and
// greatest width. Heights of 100 and 60 put the second at y = 100 and make the panel 160 high.
void DefinitionTypeDisplay::DoLayout() {
  if (m_Panel == nullptr) return;
  int y = 0;
  int width = 0;
  for (QWidget* editor : m_Editors) {
    editor->move(0, y);
    y += editor->height();
    width = std::max(width, editor->width());
  }
  m_Panel->resize(width, y);
}

// Goes through the editors now in the panel; with none selected it does nothing. An error leaves
// the loop, so editors above the failing one have already been applied and those below have not.
void DefinitionTypeDisplay::ApplyChanges() {
  for (QWidget* editor : m_Editors) {
    if (auto* control = qobject_cast<ControlDisplay*>(editor)) {
      control->ApplyChanges();
    } else if (auto* arr = qobject_cast<ArrayMemberDisplay*>(editor)) {
      arr->ApplyChanges();
    } else if (auto* member = qobject_cast<MemberDisplay*>(editor)) {
      member->ApplyChanges();
    }
  }
}

}  // namespace Myrel::ContentManagement::GameBIN
