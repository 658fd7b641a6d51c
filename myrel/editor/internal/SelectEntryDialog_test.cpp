#include "myrel/editor/internal/SelectEntryDialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "myrel/editor/MemberDisplay.h"
#include "testing/EditorFixture.h"
#include "testing/QtTesting.h"

namespace Myrel::ContentManagement::GameBIN {
namespace {

using Testing::Child;

std::vector<std::string> Shown(const SelectEntryDialog& dialog) {
  std::vector<std::string> names;
  const auto& list = Child<QListWidget>(dialog, "lbEntries");
  for (int i = 0; i < list.count(); ++i) names.push_back(list.item(i)->text().toStdString());
  return names;
}

std::string Selected(const SelectEntryDialog& dialog) {
  const auto items = Child<QListWidget>(dialog, "lbEntries").selectedItems();
  return items.isEmpty() ? "" : items.front()->text().toStdString();
}

// The list sorts under the user's locale; the tests run in one where case is a tie-breaker, so
// that MESH_Door comes before MESH_DOOR_OAK.
struct EnglishLocale {
  QApplication& application = Testing::TestApplication();
  QLocale before;
  EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  ~EnglishLocale() { QLocale::setDefault(before); }
};

void Click(const SelectEntryDialog& dialog, const char* button) {
  QTest::mouseClick(&Child<QPushButton>(dialog, button), Qt::LeftButton);
}

TEST(SelectEntryDialog, ListsTheLinksCandidatesSortedByName) {
  EnglishLocale english;
  Testing::LinkedArchives archives;
  struct Case {
    Link link;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      // Models are of types 1, 2, 4 and 5; the restriction tests the symbol name.
      {Link(LinkDestination::ModelID, "^MESH_"), {"MESH_BEAR", "MESH_Door", "MESH_DOOR_OAK", "MESH_WOLF"}},
      {Link(LinkDestination::ModelID, std::nullopt),
       {"MESH_BEAR", "MESH_Door", "MESH_DOOR_OAK", "MESH_WOLF", "TREE_OAK"}},
      // Records are tested on their definition type's name and shown by their own.
      {Link(LinkDestination::GameBINEntryID, "^WEAPON"), {"WPN_AXE", "WPN_BOW"}},
      {Link(LinkDestination::NamesBINEnum, "C.*Def"), {"CWolfDef"}},
      {Link(LinkDestination::ShaderID, std::nullopt), {}},
      {Link(LinkDestination::FrontEndBINEntryID, std::nullopt), {}},  // not open
  };
  for (const Case& c : cases) {
    SelectEntryDialog dialog(c.link, archives.refs);
    EXPECT_EQ(Shown(dialog), c.shown) << LinkDestinationName(c.link.To());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Select Entry");
  }
}

TEST(SelectEntryDialog, FindAndFindNextSelectTheNextNameHoldingTheTextInAnyCase) {
  EnglishLocale english;
  Testing::LinkedArchives archives;
  SelectEntryDialog dialog(Link(LinkDestination::ModelID, std::nullopt), archives.refs);
  // MESH_BEAR, MESH_Door, MESH_DOOR_OAK, MESH_WOLF, TREE_OAK
  auto& find = Child<QLineEdit>(dialog, "txtFind");
  Click(dialog, "btnFind");  // no text: nothing happens
  EXPECT_EQ(Selected(dialog), "");
  QTest::keyClicks(&find, "door");
  Click(dialog, "btnFind");
  EXPECT_EQ(Selected(dialog), "MESH_Door");
  Click(dialog, "btnFindNext");
  EXPECT_EQ(Selected(dialog), "MESH_DOOR_OAK");
  Click(dialog, "btnFindNext");  // no later match: the selection stays
  EXPECT_EQ(Selected(dialog), "MESH_DOOR_OAK");

  find.setText("oak");
  Child<QListWidget>(dialog, "lbEntries").setCurrentRow(4);  // the last item
  Click(dialog, "btnFindNext");                              // starts again at the first item
  EXPECT_EQ(Selected(dialog), "MESH_DOOR_OAK");
  Click(dialog, "btnFind");
  EXPECT_EQ(Selected(dialog), "MESH_DOOR_OAK");
  Click(dialog, "btnFindNext");
  EXPECT_EQ(Selected(dialog), "TREE_OAK");
}

TEST(SelectEntryDialog, SelectReturnsTheSelectedEntryAndCancelNone) {
  Testing::TestApplication();
  Testing::LinkedArchives archives;
  const Link link(LinkDestination::GameBINEntryID, "^WEAPON");
  struct Case {
    int row;  // -1: nothing selected
    const char* button;
    int result;
    std::optional<std::string> selection;
  };
  const Case cases[] = {
      {1, "btnSelect", QDialog::Accepted, "WPN_BOW"},
      {-1, "btnSelect", QDialog::Accepted, std::nullopt},
      {0, "btnCancel", QDialog::Rejected, std::nullopt},
  };
  for (const Case& c : cases) {
    SelectEntryDialog dialog(link, archives.refs);
    if (c.row >= 0) Child<QListWidget>(dialog, "lbEntries").setCurrentRow(c.row);
    Testing::WhenModal([&](QWidget&) { Click(dialog, c.button); });
    EXPECT_EQ(dialog.exec(), c.result) << c.button;
    EXPECT_EQ(dialog.Selection().has_value(), c.selection.has_value()) << c.button;
    if (c.selection && dialog.Selection()) {
      EXPECT_EQ(dialog.Selection()->ShownName(), *c.selection);
    }
  }
}

// The library installs the dialog as the picker when the application starts, so that "..." of a
// member editor opens it modally; here a timer plays the user.
TEST(SelectEntryDialog, IsThePickerOfEveryLinkReferencesOnceTheApplicationRuns) {
  EnglishLocale english;
  ASSERT_TRUE(LinkReferences::DefaultEntryPicker());
  Testing::LinkedArchives archives;
  auto link = std::make_shared<Link>(LinkDestination::ModelID, "^MESH_");
  Member model(MemberType::UINT, "Model", std::nullopt, link);
  model.SetValue("1");
  QWidget window;
  auto* display = new MemberDisplay(model, &archives.refs, &window);
  ASSERT_TRUE(Testing::ShowActive(window));

  std::vector<std::string> offered;
  Testing::WhenModal([&](QWidget& modal) {
    auto& dialog = dynamic_cast<SelectEntryDialog&>(modal);
    offered = Shown(dialog);
    QTest::keyClicks(&Child<QLineEdit>(dialog, "txtFind"), "bear");
    Click(dialog, "btnFind");
    Click(dialog, "btnSelect");
  });
  QTest::mouseClick(&Child<QPushButton>(*display, "btnSelectEntry"), Qt::LeftButton);
  EXPECT_EQ(offered, (std::vector<std::string>{"MESH_BEAR", "MESH_Door", "MESH_DOOR_OAK", "MESH_WOLF"}));
  EXPECT_EQ(model.Value(), MemberValue(uint32_t{3}));  // an asset ID comes back signed; the member is UINT
  EXPECT_EQ(Child<QLabel>(*display, "lblLinksTo").text().toStdString(), "Links to (ModelID) : MESH_BEAR");

  // Closing the window counts as Cancel: the member stays.
  Testing::WhenModal([](QWidget& modal) { modal.close(); });
  QTest::mouseClick(&Child<QPushButton>(*display, "btnSelectEntry"), Qt::LeftButton);
  EXPECT_EQ(model.Value(), MemberValue(uint32_t{3}));
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
