/*
 * Drives MemberDisplay in a window the way a user would: it types into the box, moves the focus,
 * clicks the link line or "...", then reads back the member and the labels. Because the value is
 * taken over only when the box loses the focus, Window adds a second box to receive it, and the
 * tests that click or move the focus first show and activate the window. Widgets are found by
 * object name, so renaming one breaks the tests. The members, and the archives that resolve the
 * links, are declared before the Window because the editor keeps pointing to them.
 */
#include "myrel/editor/MemberDisplay.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "myrel/common/Error.h"
#include "myrel/editor/internal/DesignScale.h"
#include "myrel/editor/internal/LinkLabel.h"
#include "testing/EditorFixture.h"
#include "testing/QtTesting.h"

namespace Myrel::ContentManagement::GameBIN {
namespace {

using Testing::Child;
using Testing::MessageBoxSeen;

std::shared_ptr<const Link> LinkTo(LinkDestination to, std::optional<std::string> restriction = std::nullopt) {
  return std::make_shared<Link>(to, std::move(restriction));
}

// A window with a member editor and a second box to move the focus to.
struct Window {
  // Declared before `window`: members are initialised in this order, and a QWidget cannot be built
  // before the QApplication.
  QApplication& application = Testing::TestApplication();
  QWidget window;
  MemberDisplay* display;
  QLineEdit* elsewhere;

  Window(Member& member, const LinkReferences* refs) {
    // Both children belong to `window`, which deletes them.
    display = new MemberDisplay(member, refs, &window);
    elsewhere = new QLineEdit(&window);
    elsewhere->move(0, 100);
  }
  QLineEdit& Box() const { return Child<QLineEdit>(*display, "txtMemberValue"); }
  // Types `text` over the box's text, then moves the focus on, as a user leaving the box does.
  void TypeAndLeave(const QString& text) {
    Box().setFocus();
    // Selecting everything makes the first key replace the old text instead of adding to it.
    Box().selectAll();
    QTest::keyClicks(&Box(), text);
    QTest::keyClick(&Box(), Qt::Key_Tab);
    // Tab may stop at another widget of the editor, such as the "..." button; this brings the
    // focus to `elsewhere` in either case.
    elsewhere->setFocus();
  }
};

TEST(MemberDisplay, AValueTypedIntoTheBoxReachesTheMemberWhenTheFocusMovesOn) {
  Member health(MemberType::INT, "Health", "Hit points", nullptr);
  health.SetValue("100");
  // A member without an editor, to notice a value written anywhere but to the edited one.
  Member other(MemberType::INT, "Other", std::nullopt, nullptr);
  other.SetValue("7");
  Window w(health, nullptr);
  ASSERT_TRUE(Testing::ShowActive(w.window));
  EXPECT_EQ(Child<QLabel>(*w.display, "lblName").text().toStdString(), "(int)Health");
  EXPECT_EQ(Child<QLabel>(*w.display, "lblName").toolTip().toStdString(), "int Health - Hit points");
  EXPECT_EQ(w.Box().text().toStdString(), "100");

  w.Box().setFocus();
  w.Box().selectAll();
  QTest::keyClicks(&w.Box(), "120");
  EXPECT_EQ(health.Value(), MemberValue(int32_t{100}));  // not yet: the box still has the focus
  w.elsewhere->setFocus();
  EXPECT_EQ(health.Value(), MemberValue(int32_t{120}));
  EXPECT_EQ(other.Value(), MemberValue(int32_t{7}));
}

TEST(MemberDisplay, TextTheMemberRefusesShowsTheErrorAndTheMemberKeepsItsValue) {
  struct Case {
    MemberType type;
    const char* typed;
  };
  // Each text lies outside its type in one way: 3000000000 is above an INT's 2147483647, 256 is
  // one above a BYTE's 255, 200 is above the 127 of a signed byte, and "1.5x" has a character left
  // over after the number.
  const Case cases[] = {
      {MemberType::INT, "abc"},         // not a number
      {MemberType::INT, "3000000000"},  // out of range
      {MemberType::BYTE, "256"},       {MemberType::CHAR, "200"}, {MemberType::FLOAT, "1.5x"},
  };
  for (const Case& c : cases) {
    Member member(c.type, "Value", std::nullopt, nullptr);
    member.SetValue("5");
    Window w(member, nullptr);
    ASSERT_TRUE(Testing::ShowActive(w.window));
    MessageBoxSeen seen;
    // Must come before the typing: the error appears while TypeAndLeave is still running, and
    // `seen` is read straight after it.
    Testing::CloseNextMessageBox(seen);
    w.TypeAndLeave(c.typed);
    EXPECT_EQ(seen.caption.toStdString(), "Error Validating New Value") << c.typed;
    EXPECT_FALSE(seen.text.isEmpty()) << c.typed;
    EXPECT_EQ(member.ValueText(), "5") << c.typed;
    EXPECT_EQ(w.Box().text().toStdString(), c.typed);  // the box keeps what was typed
    EXPECT_THROW(w.display->ApplyChanges(), Error) << c.typed;
  }
}

TEST(MemberDisplay, ApplyChangesSetsTheValueFromTheBox) {
  Member speed(MemberType::FLOAT, "Speed", std::nullopt, nullptr);
  Window w(speed, nullptr);
  // Setting the text moves no focus, so only ApplyChanges can have brought the value to the
  // member. 2.5 has an exact binary form, which lets the check compare floats for equality.
  w.Box().setText("2.5");
  w.display->ApplyChanges();
  EXPECT_EQ(speed.Value(), MemberValue(2.5f));
}

TEST(MemberDisplay, TheLinkLineNamesWhatTheNumberFinds) {
  Testing::LinkedArchives archives;
  struct Case {
    LinkDestination to;
    const char* value;
    bool withRefs;
    const char* line;  // empty: no line and no "..." button
    bool link;         // a link label to click
    bool button;
  };
  // An entry that is found gives its name, as a link for a record or a model but as plain text for
  // an enum name. A number that finds nothing, such as record 4, keeps the "..." button so that
  // another can be picked. An archive that is not open loses the button too.
  const Case cases[] = {
      {LinkDestination::GameBINEntryID, "1", true, "Links to (GameBINEntryID) : WPN_AXE", true, true},
      {LinkDestination::ModelID, "3", true, "Links to (ModelID) : MESH_BEAR", true, true},
      {LinkDestination::NamesBINEnum, "3000000000", true, "Links to (NamesBINEnum) : CWolfDef", false, true},
      {LinkDestination::GameBINEntryID, "4", true, "Links to (GameBINEntryID) : (Error Finding Entry)", false, true},
      {LinkDestination::ShaderID, "1", true, "Links to (ShaderID) : (Archive not Open)", false, false},
      {LinkDestination::FrontEndBINEntryID, "0", true, "Links to (FrontEndBINEntryID) : (Archive not Open)", false,
       false},
      {LinkDestination::GameBINEntryID, "1", false, "Links to(GameBINEntryID) : (Error Finding Entry)", false, true},
  };
  for (const Case& c : cases) {
    // UINT, because 3000000000 does not fit an INT.
    Member member(MemberType::UINT, "Target", std::nullopt, LinkTo(c.to));
    member.SetValue(c.value);
    Window w(member, c.withRefs ? &archives.refs : nullptr);
    auto& line = Child<QLabel>(*w.display, "lblLinksTo");
    EXPECT_EQ(line.text().toStdString(), c.line);
    EXPECT_EQ(qobject_cast<LinkLabel*>(&line) != nullptr, c.link) << c.line;
    // The window is never shown here, so isVisible would be false for every child; isVisibleTo
    // tells whether the button would appear along with the editor.
    EXPECT_EQ(Child<QPushButton>(*w.display, "btnSelectEntry").isVisibleTo(w.display), c.button) << c.line;
  }

  Member plain(MemberType::INT, "Plain", std::nullopt, nullptr);
  Window w(plain, &archives.refs);
  // Child returns a reference, so a label that must be absent is looked for with findChild, which
  // gives null.
  EXPECT_EQ(w.display->findChild<QLabel*>("lblLinksTo"), nullptr);
  EXPECT_FALSE(Child<QPushButton>(*w.display, "btnSelectEntry").isVisibleTo(w.display));
}

TEST(MemberDisplay, ClickingARecordLinkHandsTheRecordToTheHost) {
  Testing::LinkedArchives archives;
  std::string shown;
  // Plays the host: clicking the link has to arrive here with the record itself, not just its
  // number.
  archives.refs.DisplayGameBINEntry = [&](const std::shared_ptr<Archives::GameBINEntry>& entry) {
    shown = entry->Name();
  };
  Member weapon(MemberType::INT, "Weapon", std::nullopt, LinkTo(LinkDestination::GameBINEntryID));
  weapon.SetValue("2");
  Window w(weapon, &archives.refs);
  ASSERT_TRUE(Testing::ShowActive(w.window));
  QTest::mouseClick(&Child<QLabel>(*w.display, "lblLinksTo"), Qt::LeftButton);
  EXPECT_EQ(shown, "WPN_BOW");

  // A new value renames the linked record when the box is left.
  w.TypeAndLeave("1");
  // Looked up again because the line is a LinkLabel or a plain label depending on the value, so it
  // need not be the widget clicked above.
  EXPECT_EQ(Child<QLabel>(*w.display, "lblLinksTo").text().toStdString(), "Links to (GameBINEntryID) : WPN_AXE");
}

TEST(MemberDisplay, TheBoxSitsRightOfTheNameAndTheButtonRightOfTheBox) {
  Testing::LinkedArchives archives;
  for (const MemberType type : {MemberType::STRING, MemberType::INT}) {
    Member member(type, "Label", std::nullopt, LinkTo(LinkDestination::GameBINEntryID));
    Window w(member, &archives.refs);
    // Taken from the editor's own font, so the expected figures hold whatever font the machine
    // uses.
    const DesignScale scale(w.display->font());
    const QRect name = Child<QLabel>(*w.display, "lblName").geometry();
    const QRect box = w.Box().geometry();
    const QRect button = Child<QPushButton>(*w.display, "btnSelectEntry").geometry();
    EXPECT_EQ(box.width(), scale.X(type == MemberType::STRING ? 250 : 80));
    // Each piece is scaled and rounded on its own, so the sums add scaled pieces. With characters
    // 7 pixels wide, X(3) + X(3) is 8 while X(6) is 7.
    EXPECT_EQ(box.x(), name.x() + name.width() + scale.X(3));
    EXPECT_EQ(button.x(), box.x() + box.width() + scale.X(3));
    // The editor holds its content with the margins: the button, the link line below the box.
    const QRect line = Child<QLabel>(*w.display, "lblLinksTo").geometry();
    EXPECT_EQ(w.display->width(), std::max(button.x() + button.width(), line.x() + line.width()) + scale.X(3));
    // No margin is added here: the link line is the lowest child, and labels get none below them.
    EXPECT_EQ(w.display->height(), line.y() + line.height());
  }
}

TEST(MemberDisplay, ThePickedEntryGoesIntoTheMemberAndTheBox) {
  Testing::LinkedArchives archives;
  // A picker set on this object is used instead of the default dialog, so the click below returns
  // without a modal window to answer.
  archives.refs.SetEntryPicker([](const Link& link, const LinkReferences& refs) -> std::optional<LinkedEntry> {
    return refs.Candidates(link).back();  // WPN_BOW, the last record of the restriction
  });
  // A record index comes back unsigned; the listing's member is an INT.
  Member weapon(MemberType::INT, "Weapon", std::nullopt, LinkTo(LinkDestination::GameBINEntryID, "^WEAPON"));
  Window w(weapon, &archives.refs);
  ASSERT_TRUE(Testing::ShowActive(w.window));
  QTest::mouseClick(&Child<QPushButton>(*w.display, "btnSelectEntry"), Qt::LeftButton);
  // The pick reaches the member, the box and the link line at once, without the box having to lose
  // the focus first.
  EXPECT_EQ(weapon.Value(), MemberValue(int32_t{2}));
  EXPECT_EQ(w.Box().text().toStdString(), "2");
  EXPECT_EQ(Child<QLabel>(*w.display, "lblLinksTo").text().toStdString(), "Links to (GameBINEntryID) : WPN_BOW");
}

}  // namespace
}  // namespace Myrel::ContentManagement::GameBIN
