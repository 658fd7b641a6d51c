// The record editor host end to end: edits made in its window, by typing, moving the focus,
// clicking tree nodes and picking an entry in the modal picker, save the same bytes as the same
// edits by key path through `myrel gamebin set`. Screenshots of the editor and the picker are left
// in the build tree for a reviewer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "myrel/editor/DefinitionTypeDisplay.h"
#include "myrel/editor/MemberDisplay.h"
#include "testing/EditorFixture.h"
#include "testing/QtTesting.h"
#include "testing/TempDir.h"
#include "tools/record-editor/RecordEditorWindow.h"
#include "tools/record-editor/RecordSession.h"
#include "tools/sample/Sample.h"

namespace Myrel::RecordEditor {
namespace {

namespace fs = std::filesystem;
using ContentManagement::GameBIN::MemberDisplay;
using Testing::Child;

std::vector<char> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A sample installation and the record editor's window on one of its records.
struct Editor {
  QApplication& application = Testing::TestApplication();
  Testing::TempDir dir;
  std::unique_ptr<RecordSession> session;
  std::unique_ptr<RecordEditorWindow> window;

  explicit Editor(const std::string& record) {
    Samples::Sample(1).WriteTo(dir.Path());
    LinkArchives links;
    links.graphics = In("graphics.big");
    links.textures = In("textures.big");
    links.text = In("text.big");
    links.script = In("script.bin");
    session = std::make_unique<RecordSession>(In("game.bin"), In("names.bin"), In("definitions.xml"), links, record);
    window = std::make_unique<RecordEditorWindow>(*session, In("editor.bin"), In("editor-names.bin"));
    window->resize(900, 640);
  }
  fs::path In(const std::string& name) const { return dir.Path() / name; }

  QTreeWidget& Tree() const { return Child<QTreeWidget>(window->Display(), "tvMembers"); }
  QWidget& Panel() const { return *Child<QScrollArea>(window->Display(), "pnlMemberDisplay").widget(); }
  void Click(QTreeWidgetItem& node) const {
    Tree().scrollToItem(&node);
    QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, Tree().visualItemRect(&node).center());
  }
  // The editor of the first member of that name in the panel.
  MemberDisplay& EditorOf(const std::string& member) const {
    for (auto* editor : Panel().findChildren<MemberDisplay*>()) {
      if (editor->Member().Name() == member) return *editor;
    }
    throw std::logic_error("no editor for " + member);
  }
  // Types over a member's text; the focus stays in its box until something else takes it.
  void Type(const std::string& member, const QString& text) const {
    auto& box = Child<QLineEdit>(EditorOf(member), "txtMemberValue");
    box.setFocus();
    box.selectAll();
    QTest::keyClicks(&box, text);
  }
};

TEST(RecordEditor, EditsSavedFromTheWindowEqualTheSameEditsByKeyPath) {
  Editor editor("WOLF_002");
  const fs::path screenshots = MYREL_SCREENSHOTS;
  fs::create_directories(screenshots);
  ASSERT_TRUE(Testing::ShowActive(*editor.window));
  editor.Tree().expandAll();
  QTreeWidgetItem& root = *editor.Tree().topLevelItem(0);
  ASSERT_EQ(root.child(1)->text(0).toStdString(), "11000000 - CreatureBody");

  // Under the CreatureBody node: each value reaches its member as the focus moves on.
  editor.Click(*root.child(1));
  editor.Type("Health", "120");
  editor.Type("Speed", "2.25");
  editor.Type("Scale", "0.75");  // of the first layer
  editor.Click(*root.child(2));  // Description
  editor.Type("Label", "Grey wolf");

  // Under the root: the CDef listing's inherited record, picked in the picker.
  editor.Click(root);
  std::vector<std::string> offered;
  Testing::WhenModal([&](QWidget& picker) {
    const auto& list = Child<QListWidget>(picker, "lbEntries");
    for (int i = 0; i < list.count(); ++i) offered.push_back(list.item(i)->text().toStdString());
    QTest::keyClicks(&Child<QLineEdit>(picker, "txtFind"), "wolf_003");
    QTest::mouseClick(&Child<QPushButton>(picker, "btnFind"), Qt::LeftButton);
    EXPECT_TRUE(picker.grab().save(QString::fromStdString((screenshots / "picker.png").string())));
    QTest::mouseClick(&Child<QPushButton>(picker, "btnSelect"), Qt::LeftButton);
  });
  QTest::mouseClick(&Child<QPushButton>(editor.EditorOf("InheritedEntryID"), "btnSelectEntry"), Qt::LeftButton);
  EXPECT_EQ(offered, (std::vector<std::string>{"WOLF_001", "WOLF_002", "WOLF_003", "WOLF_004", "WOLF_005"}));
  EXPECT_EQ(Child<QLabel>(editor.EditorOf("InheritedEntryID"), "lblLinksTo").text().toStdString(),
            "Links to (GameBINEntryID) : WOLF_003");
  EXPECT_TRUE(editor.window->grab().save(QString::fromStdString((screenshots / "record-editor.png").string())));

  // A single member's node, its new value still in the box when the user saves.
  editor.Click(*root.child(1)->child(6));
  editor.Type("OnSight", "1");
  ASSERT_TRUE(editor.window->Save());

  const std::string command =
      std::string("\"") + MYREL_CLI + "\" gamebin set \"" + editor.In("game.bin").string() + "\" --names \"" +
      editor.In("names.bin").string() + "\" --defs \"" + editor.In("definitions.xml").string() +
      "\" --record WOLF_002 CreatureBody.Health=120 CreatureBody.Speed=2.25 "
      "CreatureBody.Layers.0.Scale=0.75 \"Description.Label=Grey wolf\" "
      ".CDefs.0.InheritedEntryID=8 CreatureBody.OnSight=1 -o \"" +
      editor.In("set.bin").string() + "\" --names-out \"" + editor.In("set-names.bin").string() + "\" > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(Bytes(editor.In("editor.bin")), Bytes(editor.In("set.bin")));
  EXPECT_EQ(Bytes(editor.In("editor-names.bin")), Bytes(editor.In("set-names.bin")));
  EXPECT_NE(Bytes(editor.In("editor.bin")), Bytes(editor.In("game.bin")));
}

TEST(RecordEditor, AValueTheMemberRefusesStopsTheSaveAndNothingIsWritten) {
  Editor editor("WOLF_001");
  ASSERT_TRUE(Testing::ShowActive(*editor.window));
  editor.Tree().expandAll();
  editor.Tree().setCurrentItem(editor.Tree().topLevelItem(0)->child(1)->child(0));  // Health
  Child<QLineEdit>(editor.EditorOf("Health"), "txtMemberValue").setText("lots");
  Testing::MessageBoxSeen seen;
  Testing::CloseNextMessageBox(seen);
  EXPECT_FALSE(editor.window->Save());
  EXPECT_EQ(seen.caption.toStdString(), "Error Validating New Value");
  EXPECT_FALSE(fs::exists(editor.In("editor.bin")));
  EXPECT_FALSE(fs::exists(editor.In("editor-names.bin")));
}

}  // namespace
}  // namespace Myrel::RecordEditor
