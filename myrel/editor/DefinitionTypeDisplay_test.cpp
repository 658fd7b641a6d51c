/*
 * Tests the record editor on a small definition type, from the tree's texts to the values that end
 * up in the members. The fixture embeds the editor in a window; a test selects nodes, reads the
 * editors back from the panel in screen order and compares them with the type's own objects. Most
 * tests select nodes through setCurrentItem, which raises the selection change directly. The last
 * one uses real clicks and keys, because it depends on how the focus moves.
 */
#include "myrel/editor/DefinitionTypeDisplay.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "myrel/editor/ArrayMemberDisplay.h"
#include "myrel/editor/ControlDisplay.h"
#include "myrel/editor/MemberDisplay.h"
#include "testing/EditorFixture.h"
#include "testing/QtTesting.h"
#include "testing/SchemaBuilder.h"

namespace Myrel::ContentManagement::GameBIN {
namespace {

using Testing::Child;

// CREATURE: a CDef listing, control A1B2 "Body" {Health, Count, Items[Count] of {Id}} and control
// 22000000 "Description" {Label}.
struct Creature {
  // The order of these members matters: the application must exist before the window, and as
  // destruction runs backwards, the window deletes the display before the type it refers to goes.
  QApplication& application = Testing::TestApplication();
  DefinitionType type{true, "CREATURE"};
  QWidget window;
  DefinitionTypeDisplay* display;

  Creature() {
    auto body = std::make_unique<Control>(0x0000A1B2, "Body");
    Testing::SchemaBuilder(body->Members()).Add(MemberType::INT, "Health").Add(MemberType::BYTE, "Count");
    Testing::SchemaBuilder(body->Members()).Array("Items", "Count").Add(MemberType::INT, "Id");
    type.AddControl(std::move(body));
    auto description = std::make_unique<Control>(0x22000000, "Description");
    Testing::SchemaBuilder(description->Members()).Add(MemberType::STRING, "Label");
    type.AddControl(std::move(description));
    display = new DefinitionTypeDisplay(type, nullptr, &window);
    window.resize(display->size());
  }
  Member& Health() const { return *type.Controls()[0]->Members().GetMemberByName("Health"); }
  // Items follows Health and Count, so it is item 2.
  ArrayMember& Items() const { return *std::get<ArrayMember*>(type.Controls()[0]->Members().Item(2)); }
  QTreeWidget& Tree() const { return Child<QTreeWidget>(*display, "tvMembers"); }
  // Null until the first selection, as the scroll area starts without a widget.
  QWidget* Panel() const { return Child<QScrollArea>(*display, "pnlMemberDisplay").widget(); }
  // The editors in the panel, top to bottom.
  std::vector<QWidget*> Editors() const {
    std::vector<QWidget*> editors;
    if (Panel() == nullptr) return editors;
    for (QWidget* w : Panel()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) editors.push_back(w);
    // Sorting by y gives the order on screen, independent of the order in which the editors were
    // created.
    std::sort(editors.begin(), editors.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return editors;
  }
  // Follows child indexes down from the root: {} is CREATURE, {1} is Body since the listing is
  // child 0, and {1, 2} is Items.
  QTreeWidgetItem& Node(const std::vector<int>& path) const {
    QTreeWidgetItem* node = Tree().topLevelItem(0);
    for (const int i : path) node = node->child(i);
    return *node;
  }
  // Clicks a node as the user does: the tree takes the focus, then the node is selected.
  void Click(QTreeWidgetItem& node) const {
    // The click goes to a point in the viewport, so the node has to be scrolled into view before
    // its rectangle is taken.
    Tree().scrollToItem(&node);
    QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, Tree().visualItemRect(&node).center());
    // Deletes the replaced panel now instead of in a later event loop, so references to its
    // widgets are invalid after Click returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Searches the panel at any depth and returns the first box whose member has this name. The name
  // is read from the MemberDisplay that is the box's parent.
  QLineEdit& BoxOf(const std::string& member) const {
    for (QLineEdit* box : Panel()->findChildren<QLineEdit*>("txtMemberValue")) {
      if (qobject_cast<MemberDisplay*>(box->parentWidget())->Member().Name() == member) return *box;
    }
    throw std::logic_error("no box for " + member);
  }
};

std::vector<std::string> Texts(const QTreeWidgetItem& node) {
  std::vector<std::string> texts;
  for (int i = 0; i < node.childCount(); ++i) texts.push_back(node.child(i)->text(0).toStdString());
  return texts;
}

TEST(DefinitionTypeDisplay, TheTreeListsTheListingTheControlsAndTheirItemsCollapsed) {
  Creature f;
  ASSERT_EQ(f.Tree().topLevelItemCount(), 1);
  const QTreeWidgetItem& root = f.Node({});
  EXPECT_EQ(root.text(0).toStdString(), "CREATURE");
  // Leading zeros are dropped from the ID: 0x0000A1B2 shows as "A1B2", while 0x22000000 keeps its
  // eight digits.
  EXPECT_EQ(Texts(root), (std::vector<std::string>{"CDefs", "A1B2 - Body", "22000000 - Description"}));
  EXPECT_EQ(Texts(f.Node({1})), (std::vector<std::string>{"Health", "Count", "Items"}));
  EXPECT_FALSE(root.isExpanded());
  EXPECT_TRUE(f.Tree().selectedItems().isEmpty());
  EXPECT_TRUE(f.Editors().empty());
  f.display->ApplyChanges();  // nothing selected: nothing to apply
}

TEST(DefinitionTypeDisplay, TheRootShowsTheListingAndEachControlStackedAndTheyMoveWhenOneGrows) {
  Creature f;
  f.Tree().setCurrentItem(&f.Node({}));
  auto editors = f.Editors();
  ASSERT_EQ(editors.size(), 3u);
  ASSERT_NE(qobject_cast<ArrayMemberDisplay*>(editors[0]), nullptr);
  EXPECT_EQ(qobject_cast<ControlDisplay*>(editors[1])->Control().Name(), "Body");
  EXPECT_EQ(qobject_cast<ControlDisplay*>(editors[2])->Control().Name(), "Description");
  EXPECT_EQ(Child<QLabel>(*editors[1], "lblName").text().toStdString(), "A1B2 - Body");
  EXPECT_EQ(editors[0]->pos(), QPoint(0, 0));
  EXPECT_EQ(editors[1]->y(), editors[0]->height());
  EXPECT_EQ(editors[2]->y(), editors[1]->y() + editors[1]->height());

  const int before = editors[1]->y();
  // The new element makes the listing's editor taller; its SizeChanged has the display stack the
  // panel again, which pushes both controls down.
  QTest::mouseClick(&Child<QPushButton>(*editors[0], "btnAddNewElement"), Qt::LeftButton);
  EXPECT_EQ(f.type.CDefs()->Elements().size(), 1u);
  EXPECT_GT(editors[1]->y(), before);
  EXPECT_EQ(editors[1]->y(), editors[0]->height());
  EXPECT_EQ(editors[2]->y(), editors[1]->y() + editors[1]->height());
}

TEST(DefinitionTypeDisplay, EachNodeShowsItsEditorAndApplyChangesKeepsAMembersPendingEdit) {
  Creature f;
  // Child 1 of the root is Body and its child 0 is Health.
  f.Tree().setCurrentItem(&f.Node({1, 0}));
  auto editors = f.Editors();
  ASSERT_EQ(editors.size(), 1u);
  ASSERT_NE(qobject_cast<MemberDisplay*>(editors[0]), nullptr);
  EXPECT_EQ(editors[0]->pos(), QPoint(0, 0));
  // Typed but never left: saving must not lose it.
  f.BoxOf("Health").setText("75");
  f.display->ApplyChanges();
  EXPECT_EQ(f.Health().ValueText(), "75");
  // "many" is no int: the error passes through the display's ApplyChanges and the member keeps 75
  // from the step before.
  f.BoxOf("Health").setText("many");
  EXPECT_THROW(f.display->ApplyChanges(), Error);
  EXPECT_EQ(f.Health().ValueText(), "75");

  // An array node shows the array's editor, a control node the control's.
  f.Tree().setCurrentItem(&f.Node({1, 2}));
  ASSERT_EQ(f.Editors().size(), 1u);
  // Comparing addresses shows that the editor works on the type's own array and not on a copy.
  EXPECT_EQ(&qobject_cast<ArrayMemberDisplay*>(f.Editors()[0])->Array(), &f.Items());
  f.Tree().setCurrentItem(&f.Node({2}));
  ASSERT_EQ(f.Editors().size(), 1u);
  EXPECT_EQ(qobject_cast<ControlDisplay*>(f.Editors()[0])->Control().Name(), "Description");
}

TEST(DefinitionTypeDisplay, AnEditUnderAControlShowsUnderTheRootOnceTheUserMovesOn) {
  Creature f;
  // Keyboard focus needs an active window, and the edit is stored by the box losing that focus.
  ASSERT_TRUE(Testing::ShowActive(f.window));
  f.Tree().expandAll();
  f.Click(f.Node({1}));
  ASSERT_EQ(f.Editors().size(), 1u);
  QLineEdit& box = f.BoxOf("Health");
  box.setFocus();
  box.selectAll();
  QTest::keyClicks(&box, "42");
  // The order is what counts: FocusOut writes 42 to the member first, then the selection changes
  // and the new panel reads it. ApplyChanges is never called here, and `box` must not be used
  // after this line.
  f.Click(f.Node({}));  // the box loses the focus to the tree, then its editors go
  EXPECT_EQ(f.Health().ValueText(), "42");
  ASSERT_EQ(f.Editors().size(), 3u);
  // This is a new box, filled from the member when its editor was created.
  EXPECT_EQ(f.BoxOf("Health").text().toStdString(), "42");
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
