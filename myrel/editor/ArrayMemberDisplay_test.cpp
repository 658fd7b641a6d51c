/*
 * Drives ArrayMemberDisplay and MemberCollectionDisplay with real widgets over a small schema and
 * checks both the widgets and the data beneath them. The fixture builds a collection with a
 * counted array, a test constructs an editor over it, then clicks buttons or types into boxes and
 * reads the result from the collection. The editors work on the fixture's own objects, so the
 * fixture is declared first in a test and outlives the display.
 */
#include "myrel/editor/ArrayMemberDisplay.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

#include "myrel/editor/MemberCollectionDisplay.h"
#include "myrel/editor/MemberDisplay.h"
#include "myrel/editor/internal/DesignScale.h"
#include "myrel/gamebin/MemberCollection.h"
#include "testing/EditorFixture.h"
#include "testing/QtTesting.h"
#include "testing/SchemaBuilder.h"

namespace Myrel::ContentManagement::GameBIN {
namespace {

using Testing::Child;

// Count (byte), Items[Count] of {Id (int), Name (string)}, then Tail (int): three elements.
struct Items {
  // The application comes first because Qt needs a QApplication before any widget is built.
  QApplication& application = Testing::TestApplication();
  MemberCollection collection;
  ArrayMember* items = nullptr;

  Items() {
    Testing::SchemaBuilder(collection).Add(MemberType::BYTE, "Count");
    // A fresh builder starts at the collection again: after Array(), the chained Add calls
    // describe the element, so Tail further down needs its own builder to land beside Items and
    // not inside it.
    Testing::SchemaBuilder(collection)
        .Array("Items", "Count")
        .Add(MemberType::INT, "Id")
        .Add(MemberType::STRING, "Name");
    Testing::SchemaBuilder(collection).Add(MemberType::INT, "Tail");
    // Item 0 is Count, so the array is item 1.
    items = std::get<ArrayMember*>(collection.Item(1));
    for (const char* name : {"a", "b", "c"}) {
      items->Elements().push_back(items->CreateElement());
      items->Elements().back()->GetMemberByName("Name")->SetValue(name);
    }
    // Elements were pushed straight into the vector, so Count has to be brought to 3 here; the
    // first test relies on that starting value.
    items->UpdateCount();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& element : items->Elements()) names.push_back(element->GetMemberByName("Name")->ValueText());
    return names;
  }
};

// Returns the element editors from top to bottom. Hidden ones are left out because a removed
// editor may remain a child until deferred deletion runs. isVisibleTo asks whether the editor
// would show along with the display, so it works although the display itself is never shown.
std::vector<MemberCollectionDisplay*> ElementEditors(const ArrayMemberDisplay& display) {
  std::vector<MemberCollectionDisplay*> editors;
  for (auto* editor : display.findChildren<MemberCollectionDisplay*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (editor->isVisibleTo(&display)) editors.push_back(editor);
  }
  std::sort(editors.begin(), editors.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
  return editors;
}

TEST(ArrayMemberDisplay, AddElementAppendsABlankElementAndTheHeadingCountsIt) {
  Items f;
  ArrayMemberDisplay display(*f.items, nullptr);
  EXPECT_EQ(Child<QLabel>(display, "lblName").text().toStdString(), "Items[3]");
  const int height = display.height();
  // The click changes the element vector and the heading at once, while Count still reads 3 until
  // Write.
  QTest::mouseClick(&Child<QPushButton>(display, "btnAddNewElement"), Qt::LeftButton);
  EXPECT_EQ(Child<QLabel>(display, "lblName").text().toStdString(), "Items[4]");
  EXPECT_EQ(f.Names(), (std::vector<std::string>{"a", "b", "c", ""}));
  EXPECT_GT(display.height(), height);
  // The count member follows when the collection is written, not before.
  EXPECT_EQ(f.collection.GetMemberByName("Count")->ValueText(), "3");
  std::vector<uint8_t> bytes(64);
  f.collection.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  // Count is the first member and one byte wide, so the first byte written is the new number of
  // elements, 4.
  EXPECT_EQ(bytes[0], 4);
}

TEST(ArrayMemberDisplay, DelRemovesThatElementAndTheOthersCloseTheGap) {
  Items f;
  ArrayMemberDisplay display(*f.items, nullptr);
  auto editors = ElementEditors(display);
  ASSERT_EQ(editors.size(), 3u);
  // The first element's position is noted before the deletion: "b" has to move up to exactly where
  // "a" was.
  const int firstY = editors[0]->y();
  ASSERT_TRUE(editors[0]->RemovableElement());
  QTest::mouseClick(&Child<QPushButton>(*editors[0], "btnDelete"), Qt::LeftButton);
  EXPECT_EQ(f.Names(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(Child<QLabel>(display, "lblName").text().toStdString(), "Items[2]");
  // The list is fetched again because the earlier one still holds the removed editor.
  editors = ElementEditors(display);
  ASSERT_EQ(editors.size(), 2u);
  EXPECT_EQ(editors[0]->y(), firstY);
  EXPECT_EQ(editors[1]->y(), editors[0]->y() + editors[0]->height());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the removed editor goes
}

TEST(MemberCollectionDisplay, StacksItsEditorsRightOfTheDelColumnAndAppliesThemInOrder) {
  Items f;
  MemberCollectionDisplay display(f.collection, nullptr);
  EXPECT_FALSE(display.RemovableElement());
  const DesignScale scale(display.font());
  const auto children = display.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  std::vector<QWidget*> editors;
  for (QWidget* child : children) {
    // The Del button is a direct child too, so the children are filtered by type; what remains is
    // in creation order, which is item order.
    if (qobject_cast<MemberDisplay*>(child) || qobject_cast<ArrayMemberDisplay*>(child)) editors.push_back(child);
  }
  ASSERT_EQ(editors.size(), 3u);  // Count, Items, Tail
  int y = editors[0]->y();
  for (QWidget* editor : editors) {
    // 37 is the Del column: a margin of 3, a button of 31 and another margin of 3 design pixels,
    // counted from inside the frame.
    EXPECT_EQ(editor->x(), display.frameWidth() + scale.X(37));
    EXPECT_EQ(editor->y(), y);
    y += editor->height();
  }

  // Text in the boxes reaches the members through ApplyChanges; a refused one stops it there.
  auto boxes = display.findChildren<QLineEdit*>("txtMemberValue");
  // One box for Count, Id and Name for three elements, and one for Tail: 8.
  ASSERT_EQ(boxes.size(), 1 + 2 * 3 + 1);
  for (QLineEdit* box : boxes) {
    auto* editor = qobject_cast<MemberDisplay*>(box->parentWidget());
    if (editor->Member().Name() == "Id") box->setText("9");
    // Tail is an int and refuses "x". It comes last, so the Ids set to 9 have been applied by the
    // time the error is raised, which shows the order.
    if (editor->Member().Name() == "Tail") box->setText("x");
  }
  EXPECT_THROW(display.ApplyChanges(), Error);
  for (const auto& element : f.items->Elements()) EXPECT_EQ(element->GetMemberByName("Id")->ValueText(), "9");
  EXPECT_EQ(f.collection.GetMemberByName("Tail")->ValueText(), "0");
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
