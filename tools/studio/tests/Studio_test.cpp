// The desktop editor end to end, headless: a user's round through the sample installation
// (filter, record, link, model, texture, text, shader, save), and what reaches the disk. The
// window is grabbed with each viewer into the build tree for a reviewer.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "myrel/archives/AssetBank.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/editor/DefinitionTypeDisplay.h"
#include "myrel/editor/MemberDisplay.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/KeyPath.h"
#include "myrel/graphics/Texture.h"
#include "myrel/text/BIGText.h"
#include "testing/EditorFixture.h"
#include "testing/QtTesting.h"
#include "testing/TempDir.h"
#include "tools/sample/Sample.h"
#include "tools/studio/ModelViewer.h"
#include "tools/studio/PresentationWidget.h"
#include "tools/studio/RecordViewer.h"
#include "tools/studio/StudioWindow.h"
#include "tools/studio/TextViewer.h"
#include "tools/studio/TextureViewer.h"

namespace Myrel::Studio {
namespace {

namespace fs = std::filesystem;
using ContentManagement::GameBIN::DefinitionDB;
using ContentManagement::GameBIN::KeyPath;
using ContentManagement::GameBIN::MemberDisplay;
using Testing::Child;
using Kind = InstallationTree::Kind;

// Reads the file unformatted and whole. A file that cannot be opened gives an empty vector, not an
// error.
std::vector<char> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keyed by bare file name, so snapshots of two moments can be compared with ==, which also catches
// files added or removed. Folders below this one are not entered.
std::map<std::string, std::vector<char>> FilesOf(const fs::path& dir) {
  std::map<std::string, std::vector<char>> files;
  for (const auto& item : fs::directory_iterator(dir)) files[item.path().filename().string()] = Bytes(item.path());
  return files;
}

// The sample installation and the editor's window on it, open and with its tree full.
struct Studio {
  // The order of these members matters: the application must exist before the window is built, and
  // the folder, declared before the window, is removed after the window is destroyed.
  QApplication& application = Testing::TestApplication();
  Testing::TempDir dir;
  StudioWindow window;
  fs::path screenshots = MYREL_SCREENSHOTS;

  Studio() {
    Samples::Sample(1).WriteTo(dir.Path());
    fs::create_directories(screenshots);
    window.resize(1100, 720);
    // The constructor uses EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(Testing::ShowActive(window));
    window.Open(dir.Path());
    EXPECT_TRUE(WaitIdle());
  }
  bool WaitIdle() {
    // Opening and saving go on in the event loop, so this processes events until the window is
    // idle and has a session. An open that fails leaves no session and ends in false after 60
    // seconds.
    return QTest::qWaitFor([&] { return !window.Busy() && window.Session() != nullptr; }, 60000);
  }
  void Grab(const std::string& name) {
    // Gives pending paint events time to run, so that the picture shows the current state.
    QTest::qWait(20);
    EXPECT_TRUE(window.grab().save(QString::fromStdString((screenshots / (name + ".png")).string())));
  }
  // The first row of that kind whose name is `name`.
  QTreeWidgetItem* Row(Kind kind, const QString& name) const {
    // The iterator also visits hidden and collapsed rows, so a row the filter hides is found too;
    // the caller checks isHidden where it matters.
    for (QTreeWidgetItemIterator it(&window.Tree()); *it != nullptr; ++it) {
      if (InstallationTree::ItemOf(**it).kind == kind && (*it)->text(0) == name) return *it;
    }
    return nullptr;
  }
  void Click(QTreeWidgetItem& row) const {
    // A row under a collapsed parent has no rectangle to click, so its ancestors are opened and
    // the row scrolled into view first.
    for (QTreeWidgetItem* up = row.parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
    window.Tree().scrollToItem(&row);
    // The click goes to the viewport, since visualItemRect gives the rectangle in the viewport's
    // coordinates.
    QTest::mouseClick(window.Tree().viewport(), Qt::LeftButton, {}, window.Tree().visualItemRect(&row).center());
  }
  ContentManagement::GameBIN::DefinitionTypeDisplay& Display() const { return *window.Records().Display(); }
  MemberDisplay& EditorOf(const std::string& member) const {
    // Searches all levels of child widgets and takes the first match by member name. The tests
    // select the row of the enclosing structure first, so that the editors of its members are
    // there.
    for (auto* editor : Display().findChildren<MemberDisplay*>()) {
      if (editor->Member().Name() == member) return *editor;
    }
    throw std::logic_error("no editor for " + member);
  }
};

// The visible leaves of the tree: entries, records and names.
std::vector<QString> VisibleLeaves(const QTreeWidget& tree) {
  std::vector<QString> names;
  // The iterator takes a non-const tree, hence the cast; the rows are only read.
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it != nullptr; ++it) {
    const Kind kind = InstallationTree::ItemOf(**it).kind;
    bool shown = !(*it)->isHidden();
    // isHidden speaks for the row alone, so a leaf under a hidden bank still says false. Walking
    // up the parents settles it; collapsed parents do not count as hidden.
    for (QTreeWidgetItem* up = (*it)->parent(); up != nullptr && shown; up = up->parent()) shown = !up->isHidden();
    if (shown && (kind == Kind::Entry || kind == Kind::Record || kind == Kind::Name)) names.push_back((*it)->text(0));
  }
  return names;
}

// One long session on one window, where later steps build on earlier ones. The typed health is the
// single edit; the other steps view, play or grab, so the comparison at the end also shows that
// looking at entries writes nothing.
TEST(Studio, ARoundThroughTheSampleChangesExactlyTheEditedMemberOnDisk) {
  Studio studio;
  // Taken before any edit, as the reference for the files and as the source of the old database at
  // the end.
  const auto before = FilesOf(studio.dir.Path());
  StudioWindow& window = studio.window;
  studio.Grab("studio-tree");

  // The filter narrows every archive and database to the names that hold WOLF.
  QTest::keyClicks(&window.FilterBox(), "WOLF");
  const std::vector<QString> shown = VisibleLeaves(window.Tree());
  // Without this, an empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(shown.empty());
  for (const QString& name : shown) EXPECT_TRUE(name.contains("WOLF", Qt::CaseInsensitive)) << name.toStdString();
  QTreeWidgetItem* wolf = studio.Row(Kind::Record, "WOLF_001");
  ASSERT_NE(wolf, nullptr);
  EXPECT_FALSE(wolf->isHidden());
  EXPECT_NE(std::find(shown.begin(), shown.end(), QString("MESH_WOLF")), shown.end());

  // The record in the record editor; its health changed by typing.
  studio.Click(*wolf);
  ASSERT_EQ(window.CurrentViewer(), &window.Records());
  auto& members = Child<QTreeWidget>(studio.Display(), "tvMembers");
  members.expandAll();
  // The position is fixed by the sample; the next line checks the label, so a changed layout fails
  // there and not at a missing editor.
  QTreeWidgetItem& body = *members.topLevelItem(0)->child(1);
  ASSERT_EQ(body.text(0).toStdString(), "11000000 - CreatureBody");
  members.setCurrentItem(&body);
  // Kept as text to compare later with the value read from the old database, which shows that the
  // editor displayed what the file held.
  const std::string oldHealth = studio.EditorOf("Health").Member().ValueText();
  auto& health = Child<QLineEdit>(studio.EditorOf("Health"), "txtMemberValue");
  health.setFocus();
  // The selection makes the typed digits replace the old value instead of being added to it. No
  // commit is called afterwards: the edit has to survive the jump to the model below.
  health.selectAll();
  QTest::keyClicks(&health, "321");
  studio.Grab("studio-record");

  // The model's link label jumps to the model's entry, which the model viewer shows.
  auto& link = Child<QLabel>(studio.EditorOf("Model"), "lblLinksTo");
  const QString target = link.text();
  QTest::mouseClick(&link, Qt::LeftButton, {}, link.rect().center());
  // The jump need not be finished when the click returns, so events are processed for up to five
  // seconds until the viewer changes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.CurrentViewer() == &window.Models(); }, 5000))
      << target.toStdString();
  const auto item = InstallationTree::ItemOf(*window.Tree().currentItem());
  ASSERT_EQ(item.kind, Kind::Entry);
  EXPECT_TRUE(target.endsWith(window.Tree().currentItem()->text(0))) << target.toStdString();
  EXPECT_GE(window.Models().Levels().count(), 1);
  // Drawn by the device, turned by dragging, posed by an animation played and paused.
  const QImage still = window.Models().Picture().Picture();
  ASSERT_FALSE(still.isNull());
  // Two pixels that differ rule out a picture of plain background.
  EXPECT_NE(still.pixel(0, 0), still.pixel(still.width() / 2, still.height() / 2));  // the wolf on the background
  PresentationWidget& view = window.Models().Picture();
  const QPoint centre = view.rect().center();
  QTest::mousePress(&view, Qt::LeftButton, {}, centre);
  // Built by hand so that it states the left button as held: a move has no button of its own,
  // hence NoButton, and the held ones go in the argument after it.
  QMouseEvent drag(QEvent::MouseMove, QPointF(centre + QPoint(80, 0)),
                   view.mapToGlobal(QPointF(centre + QPoint(80, 0))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &drag);
  QTest::mouseRelease(&view, Qt::LeftButton, {}, centre + QPoint(80, 0));
  // The 80 pixels dragged to the right give 0.8, that is 0.01 a pixel.
  EXPECT_FLOAT_EQ(window.Models().Rotation(), 0.8f);
  EXPECT_NE(window.Models().Picture().Picture(), still);
  QComboBox& animations = window.Models().Animations();
  // Index 1 is used below, so there must be at least two rows.
  ASSERT_GE(animations.count(), 2);
  EXPECT_EQ(animations.itemText(1).toStdString(), "ANIM_WOLF_WALK");
  animations.setCurrentIndex(1);
  QTest::mouseClick(&Child<QPushButton>(window.Models(), "play"), Qt::LeftButton);
  EXPECT_TRUE(window.Models().Playing());
  // A copy of the frame at the start of play; after 200 ms of events the viewer must show another
  // one.
  const QImage posed = window.Models().Picture().Picture();
  QTest::qWait(200);
  EXPECT_NE(window.Models().Picture().Picture(), posed);  // it moves
  // The same button pauses what it started.
  QTest::mouseClick(&Child<QPushButton>(window.Models(), "play"), Qt::LeftButton);
  EXPECT_FALSE(window.Models().Playing());
  studio.Grab("studio-model");

  // A texture, drawn by the device into the window.
  QTreeWidgetItem* texture = nullptr;
  for (QTreeWidgetItemIterator it(&window.Tree()); *it != nullptr && texture == nullptr; ++it) {
    // Under an archive the first level of rows is its banks and the second their entries, so this
    // is the first entry of the first bank.
    if ((*it)->text(0) == "textures.big") texture = (*it)->child(0)->child(0);
  }
  ASSERT_NE(texture, nullptr);
  // Select takes the object behind the row, not the row. The row is still hidden by the WOLF
  // filter at this point, so a click could not reach it.
  ASSERT_TRUE(window.Select(InstallationTree::ItemOf(*texture).object));
  EXPECT_TRUE(window.FilterBox().text().isEmpty());  // the filter hid it
  ASSERT_EQ(window.CurrentViewer(), &window.Textures());
  const QImage& picture = window.Textures().Picture().Picture();
  EXPECT_FALSE(picture.isNull());
  Child<QComboBox>(window, "zoom").setCurrentIndex(4);  // 400%
  studio.Grab("studio-texture");

  // A text and a shader, and a names table's headers, for the screenshots.
  QTreeWidgetItem* text = nullptr;
  QTreeWidgetItem* shader = nullptr;
  for (QTreeWidgetItemIterator it(&window.Tree()); *it != nullptr; ++it) {
    if ((*it)->text(0) == "text.big") text = (*it)->child(0)->child(0);
    if ((*it)->text(0) == "shaders.big") shader = (*it)->child(0)->child(1);
  }
  ASSERT_NE(text, nullptr);
  ASSERT_NE(shader, nullptr);
  // These rows can be clicked because Select above has emptied the filter.
  studio.Click(*text);
  EXPECT_EQ(window.CurrentViewer(), window.findChild<QWidget*>("textViewer"));
  EXPECT_FALSE(window.Texts().Content().toPlainText().isEmpty());
  studio.Grab("studio-text");
  studio.Click(*shader);
  EXPECT_EQ(window.CurrentViewer(), window.findChild<QWidget*>("shaderViewer"));
  // An instruction name in the listing shows that the shader's code was turned into readable text.
  EXPECT_TRUE(Child<QTextBrowser>(window, "listing").toPlainText().contains("mov"));
  studio.Grab("studio-shader");
  studio.Click(*window.Tree().topLevelItem(0)->child(0)->child(0));
  studio.Click(*studio.Row(Kind::NamesTable, "names.bin"));
  EXPECT_EQ(window.CurrentViewer(), window.findChild<QWidget*>("headerViewer"));
  studio.Grab("studio-header");

  // Save lists what it will write, then writes it.
  Testing::MessageBoxSeen list;
  // The handler is set before Save is called, because Save does not return until its message box
  // is answered.
  Testing::WhenModal([&list](QWidget& modal) {
    auto& box = dynamic_cast<QMessageBox&>(modal);
    list = {box.windowTitle(), box.text()};
    box.button(QMessageBox::Yes)->click();
  });
  ASSERT_TRUE(window.Save());
  // The files are compared once the window is idle again, not as soon as Save returns.
  ASSERT_TRUE(studio.WaitIdle());
  // The name follows the colon directly and ends the text, so game.bin is the one file listed.
  EXPECT_TRUE(list.text.endsWith(":\n  game.bin")) << list.text.toStdString();

  // On disk: every file but game.bin as it was; in game.bin every record as it was but WOLF_001,
  // which is the old record with the new health.
  auto after = FilesOf(studio.dir.Path());
  EXPECT_NE(after.at("game.bin"), before.at("game.bin"));
  // Taken out of both maps, so that the comparison covers the remaining files; game.bin is
  // compared record by record below.
  after.erase("game.bin");
  auto unchanged = before;
  unchanged.erase("game.bin");
  EXPECT_EQ(after, unchanged);

  Archives::NamesBINArchive names(studio.dir.Path() / "names.bin");
  // The file on disk has been replaced, so the old database is read from the snapshot's bytes. The
  // names table can serve both, as it was just shown to be unchanged.
  Archives::GameBINArchive old(
      std::span(reinterpret_cast<const uint8_t*>(before.at("game.bin").data()), before.at("game.bin").size()),
      "old game.bin", names);
  Archives::GameBINArchive saved(studio.dir.Path() / "game.bin", names);
  // The loop pairs records by index, which needs equal counts; the names are then compared so that
  // a changed order is noticed too.
  ASSERT_EQ(saved.EntryCount(), old.EntryCount());
  const DefinitionDB defs(studio.dir.Path() / "definitions.xml");
  for (int32_t i = 0; i < old.EntryCount(); ++i) {
    const auto was = old.Entries(i);
    const auto is = saved.Entries(i);
    ASSERT_EQ(is->Name(), was->Name());
    if (was->Name() != "WOLF_001") {
      EXPECT_EQ(is->Data(), was->Data()) << was->Name();
      continue;
    }
    auto type = defs.GetDefinition(was->Definition());
    // The count ReadIn returns is handed to WriteKeepingTail below, once the new health is set.
    const int32_t consumed = type->ReadIn(*was);
    EXPECT_EQ(KeyPath("CreatureBody.Health").Find(*type).ValueText(), oldHealth);
    KeyPath("CreatureBody.Health").Find(*type).SetValue("321");
    // The expected record is made from the old one with the same definition and the new health, so
    // the comparison of the bytes fails if any other member changed.
    Archives::GameBINEntry expected(was->Definition(), was->Name(), was->NameEnum(), was->IsXBox(), was->Data(),
                                    was->Length());
    type->WriteKeepingTail(expected, consumed);
    EXPECT_EQ(is->Data(), expected.Data());
    // Guards against a sample whose health is already 321, where the comparison above would hold
    // without an edit.
    EXPECT_NE(is->Data(), was->Data());
  }
}

// Bank and entry are row positions counted from 0 and must exist. An archive name that is not in
// the tree throws.
QTreeWidgetItem& EntryRow(const Studio& studio, const char* archive, int bank, int entry) {
  for (int i = 0; i < studio.window.Tree().topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = studio.window.Tree().topLevelItem(i);
    if (top->text(0) == archive) return *top->child(bank)->child(entry);
  }
  throw std::logic_error(std::string("no archive ") + archive);
}

// One session through undo, export, import, a refused close and a mod package. The health edit of
// WOLF_002 stays pending throughout: it shows that undoing other items leaves it alone, gives the
// window something unsaved to ask about, and is what the package carries at the end.
TEST(Studio, EditsAreUndoneItemByItemAndAPackageOfAnEditedRecordCarriesItToAnotherInstallation) {
  Studio studio;
  StudioWindow& window = studio.window;
  StudioSession& session = *window.Session();

  // A record and a text edited, then the text's edit undone: the record keeps its edit.
  studio.Click(*studio.Row(Kind::Record, "WOLF_002"));
  auto& members = Child<QTreeWidget>(studio.Display(), "tvMembers");
  members.expandAll();
  members.setCurrentItem(members.topLevelItem(0)->child(1));
  // Set directly, not typed; the click on the link that follows must still keep it.
  Child<QLineEdit>(studio.EditorOf("Health"), "txtMemberValue").setText("999");
  // A link to a record jumps to the record, which keeps the edit made before the jump.
  auto& weapon = Child<QLabel>(studio.EditorOf("Weapon"), "lblLinksTo");
  QTest::mouseClick(&weapon, Qt::LeftButton, {}, weapon.rect().center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Records().Record()->Name() != "WOLF_002"; }, 5000));
  EXPECT_EQ(window.Tree().currentItem()->text(0).toStdString(), window.Records().Record()->Name());
  EXPECT_TRUE(window.Records().Record()->Name().starts_with("WPN_")) << window.Records().Record()->Name();
  QTreeWidgetItem& textRow = EntryRow(studio, "text.big", 0, 0);
  studio.Click(textRow);
  ASSERT_EQ(window.CurrentViewer(), window.findChild<QWidget*>("textViewer"));
  // Kept to check that undo brings back exactly this text.
  const QString original = window.Texts().Content().toPlainText();
  window.Texts().Content().setPlainText("Changed words");
  // Moving to another row is what has to store the text; the checks below ask the session whether
  // both edits arrived.
  studio.Click(*studio.Row(Kind::NamesTable, "names.bin"));
  // The row's object is an untyped pointer, so the type named here must fit the row's kind. The
  // session looks up edits by this object.
  auto* record = static_cast<const Archives::GameBINEntry*>(
      InstallationTree::ItemOf(*studio.Row(Kind::Record, "WOLF_002")).object);
  auto* text = static_cast<const Archives::AssetEntry*>(InstallationTree::ItemOf(textRow).object);
  EXPECT_TRUE(session.CanUndo(record));
  EXPECT_TRUE(session.CanUndo(text));
  // UndoCurrent works on the selected item, so the text is selected again. Its editor is filled
  // anew, which shows that the entry itself holds the edit.
  studio.Click(textRow);
  EXPECT_EQ(window.Texts().Content().toPlainText(), "Changed words");
  ASSERT_TRUE(window.UndoCurrent());
  EXPECT_EQ(window.Texts().Content().toPlainText(), original);
  EXPECT_FALSE(session.CanUndo(text));
  EXPECT_TRUE(session.CanUndo(record));
  EXPECT_FALSE(window.UndoCurrent());  // one edit per item is kept

  // A texture exported as PNG, a file that is no image refused with the library's message, and
  // the PNG imported over the texture and undone.
  QTreeWidgetItem& textureRow = EntryRow(studio, "textures.big", 0, 0);
  auto& texture = *static_cast<Archives::AssetEntry*>(const_cast<void*>(InstallationTree::ItemOf(textureRow).object));
  // A copy, because import and undo change the entry in place.
  const std::vector<uint8_t> textureData = texture.Data();
  studio.Click(textureRow);
  const fs::path png = studio.dir.Path() / "exported.png";
  ASSERT_TRUE(window.ExportCurrent(png));
  EXPECT_EQ(ContentManagement::Texture(png.string(), ContentManagement::TextureFormat::DXT1).Width(),
            ContentManagement::Texture(texture).Width());
  const fs::path junk = studio.dir.Path() / "junk.png";
  std::ofstream(junk) << "not an image";
  Testing::MessageBoxSeen refused;
  Testing::CloseNextMessageBox(refused);
  EXPECT_FALSE(window.ImportCurrent(junk));
  EXPECT_EQ(refused.caption.toStdString(), "Cannot Import");
  EXPECT_TRUE(refused.text.contains("junk.png")) << refused.text.toStdString();
  // A refused import must not leave an undo step behind.
  EXPECT_FALSE(session.CanUndo(&texture));
  EXPECT_TRUE(window.ImportCurrent(png));
  // The import must have changed the bytes, or the check after the undo would prove nothing.
  EXPECT_NE(texture.Data(), textureData);
  ASSERT_TRUE(window.UndoCurrent());
  EXPECT_EQ(texture.Data(), textureData);

  // A model level exported as .X and imported back, then undone.
  QTreeWidgetItem& modelRow = EntryRow(studio, "graphics.big", 0, 0);
  auto& model = *static_cast<Archives::AssetEntry*>(const_cast<void*>(InstallationTree::ItemOf(modelRow).object));
  const std::vector<uint8_t> modelData = model.Data();
  studio.Click(modelRow);
  ASSERT_EQ(window.CurrentViewer(), &window.Models());
  const fs::path x = studio.dir.Path() / "exported" / "house.x";
  fs::create_directories(x.parent_path());
  ASSERT_TRUE(window.ExportCurrent(x));
  ASSERT_TRUE(window.ImportCurrent(x));
  EXPECT_EQ(window.CurrentViewer(), &window.Models());
  EXPECT_GE(window.Models().Levels().count(), 1);
  // Taken after the first import, so that the failed one below is checked against the imported
  // model and not the original.
  const std::vector<uint8_t> importedData = model.Data();
  // A file that does not read leaves the model as it was.
  const fs::path broken = studio.dir.Path() / "broken.x";
  // The header is well formed but the frame is never closed, so reading fails in the body of the
  // file.
  std::ofstream(broken) << "xof 0303txt 0032\nFrame {";
  Testing::MessageBoxSeen brokenSeen;
  Testing::CloseNextMessageBox(brokenSeen);
  EXPECT_FALSE(window.ImportCurrent(broken));
  EXPECT_EQ(brokenSeen.caption.toStdString(), "Cannot Import");
  EXPECT_TRUE(brokenSeen.text.contains("X-File")) << brokenSeen.text.toStdString();
  EXPECT_EQ(model.Data(), importedData);
  // The level is compiled anew from the file, which changes the entry's bytes.
  ASSERT_TRUE(session.CanUndo(&model));
  EXPECT_NE(model.Data(), modelData);
  // A single undo leads back to the bytes from before the good import, so the failed one did not
  // take its place in the undo history.
  ASSERT_TRUE(window.UndoCurrent());
  EXPECT_EQ(model.Data(), modelData);

  // Closing over the unsaved edits asks first.
  Testing::MessageBoxSeen asked;
  Testing::WhenModal([&asked](QWidget& modal) {
    auto& box = dynamic_cast<QMessageBox&>(modal);
    asked = {box.windowTitle(), box.text()};
    box.button(QMessageBox::No)->click();
  });
  // close returns false when the window declines it, which the answer No must bring about.
  EXPECT_FALSE(window.close());
  EXPECT_EQ(asked.caption.toStdString(), "Unsaved Changes");
  EXPECT_TRUE(window.isVisible());

  // The edited record into a mod package, applied to a fresh sample and saved there.
  studio.Click(*studio.Row(Kind::Record, "WOLF_002"));
  const fs::path package = studio.dir.Path() / "wolf.mod";
  ASSERT_TRUE(window.AddCurrentToModPackage(package));
  // A second installation and window in the same application. The package lies in the first one's
  // folder, which exists until the test ends.
  Studio other;
  Testing::MessageBoxSeen report;
  Testing::WhenModal([&report](QWidget& modal) {
    auto& box = dynamic_cast<QMessageBox&>(modal);
    // The two texts are joined so that the checks below find the replaced record in whichever
    // holds it.
    report = {box.windowTitle(), box.informativeText() + "\n" + box.detailedText()};
    box.button(QMessageBox::Ok)->click();
  });
  other.window.ApplyModPackage(package);
  ASSERT_TRUE(other.WaitIdle());
  EXPECT_EQ(report.caption.toStdString(), "Mod Package Applied");
  EXPECT_TRUE(report.text.contains("replaced game") && report.text.contains("WOLF_002")) << report.text.toStdString();
  // Applying changes the session, not the disk; the list shows that the package touched game.bin
  // and nothing else.
  EXPECT_EQ(other.window.Session()->ChangedFiles(), std::vector<std::string>{"game.bin"});
  Testing::WhenModal([](QWidget& modal) { dynamic_cast<QMessageBox&>(modal).button(QMessageBox::Yes)->click(); });
  ASSERT_TRUE(other.window.Save());
  ASSERT_TRUE(other.WaitIdle());
  // The result is read from the disk with new archive objects, so it does not depend on what the
  // window holds in memory.
  Archives::NamesBINArchive names(other.dir.Path() / "names.bin");
  Archives::GameBINArchive game(other.dir.Path() / "game.bin", names);
  auto type = DefinitionDB(other.dir.Path() / "definitions.xml").GetDefinition("CREATURE");
  type->ReadIn(*game.GetEntryByName("WOLF_002"));
  EXPECT_EQ(KeyPath("CreatureBody.Health").Find(*type).ValueText(), "999");
}

// Works without the Studio fixture, whose constructor opens the folder at once; here the handler
// for Progress has to be connected before Open.
TEST(Studio, FillingTheTreeStopsOnCancelAndAFolderThatDoesNotOpenSaysWhy) {
  QApplication& application = Testing::TestApplication();
  (void)application;
  Testing::TempDir dir;
  Samples::Sample(64).WriteTo(dir.Path());
  StudioWindow window;
  ASSERT_TRUE(Testing::ShowActive(window));
  // Cancel as soon as the first rows are in.
  QObject::connect(&window.Tree(), &InstallationTree::Progress, &window, [&window] {
    // Progress is acted on only while rows are being added. With the window as the context object,
    // the connection ends when the window does.
    if (window.Tree().Filling()) QTest::mouseClick(window.findChild<QPushButton*>("cancel"), Qt::LeftButton);
  });
  window.Open(dir.Path());
  // Cancel stops the filling of the tree, not the opening, so a session is still expected.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Session() != nullptr && !window.Busy(); }, 60000));
  // Together the two bounds say that the filling had begun and was cut short.
  EXPECT_GT(window.Tree().Added(), 0u);
  EXPECT_LT(window.Tree().Added(), window.Tree().Total());

  // A database that is no database: the library's message, and no session.
  std::ofstream(dir.Path() / "game.bin", std::ios::binary | std::ios::trunc) << "nothing like a database";
  Testing::MessageBoxSeen seen;
  Testing::CloseNextMessageBox(seen);
  window.Open(dir.Path());
  // WaitIdle would not do here, since it waits for a session; the seen caption marks the end
  // instead.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Busy() && !seen.caption.isEmpty(); }, 60000));
  EXPECT_TRUE(seen.caption.startsWith("Opening ")) << seen.caption.toStdString();
  EXPECT_TRUE(seen.text.contains("game.bin")) << seen.text.toStdString();
  // The window had a session and rows from the first Open, so this also shows that a failed open
  // does not leave the old ones in place.
  EXPECT_EQ(window.Session(), nullptr);
  EXPECT_EQ(window.Tree().topLevelItemCount(), 0);
}

}  // namespace
}  // namespace Myrel::Studio
