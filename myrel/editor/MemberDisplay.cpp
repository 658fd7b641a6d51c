/*
 * Edits one member as text: a label, a box, a "..." button and, for a member with a link, a line
 * saying what its value points to. Text reaches the member when the box loses focus or through
 * ApplyChanges; the first shows errors in a message box, the second lets them out to the caller.
 * After a focus loss or a pick, DoLinksTo resolves the link again, replaces the line below the box
 * and refits the widget. The member holds the value that counts, and the box is refilled from it
 * after a pick.
 */
#include "myrel/editor/MemberDisplay.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <exception>

#include "myrel/editor/internal/DesignScale.h"
#include "myrel/editor/internal/LinkLabel.h"
#include "myrel/gamebin/LinkDestination.h"
#include "myrel/gamebin/MemberType.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

MemberDisplay::MemberDisplay(GameBIN::Member& member, const LinkReferences* linkrefs, QWidget* parent)
    : QWidget(parent), m_Member(member), m_LinkRefs(linkrefs) {
  const DesignScale scale(font());
  lblName = new QLabel(Text("(" + MemberTypeLowerName(member.Type()) + ")" + member.Name()), this);
  lblName->setObjectName("lblName");
  lblName->setGeometry(QRect(scale.Point(3, 6), LabelSize(*lblName, scale, 13)));

  txtMemberValue = new QLineEdit(this);
  txtMemberValue->setObjectName("txtMemberValue");
  const int boxWidth = member.Type() == MemberType::STRING ? 250 : 80;
  // The controls run from left to right, each starting 3 design pixels after the one before.
  // QRect::right() is the last pixel inside, hence the + 1. The height is at least what the style
  // asks for, so the text is not cut off.
  txtMemberValue->setGeometry(lblName->geometry().right() + 1 + scale.X(3), scale.Y(3), scale.X(boxWidth),
                              std::max(scale.Y(20), txtMemberValue->sizeHint().height()));
  txtMemberValue->setText(Text(member.ValueText()));
  // The filter lets this widget see the box's focus events without subclassing QLineEdit.
  txtMemberValue->installEventFilter(this);

  btnSelectEntry = new QPushButton("...", this);
  btnSelectEntry->setObjectName("btnSelectEntry");
  btnSelectEntry->setGeometry(QRect(QPoint(txtMemberValue->geometry().right() + 1 + scale.X(3), scale.Y(2)),
                                    ButtonSize(*btnSelectEntry, scale, 25, 21)));
  connect(btnSelectEntry, &QPushButton::clicked, this, &MemberDisplay::btnSelectEntry_Click);

  setTabOrder(txtMemberValue, btnSelectEntry);
  if (member.Comments() && !member.Comments()->empty()) {
    lblName->setToolTip(Text(MemberTypeLowerName(member.Type()) + " " + member.Name() + " - " + *member.Comments()));
  }
  DoLinksTo();
}

void MemberDisplay::ApplyChanges() { m_Member.SetValue(txtMemberValue->text().toStdString()); }

bool MemberDisplay::eventFilter(QObject* watched, QEvent* event) {
  // A change of window or a popup menu takes the focus without the user moving on.
  if (watched == txtMemberValue && event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) txtMemberValue_Validating();
  }
  // The event goes on as usual, so the box still does its own focus handling.
  return QWidget::eventFilter(watched, event);
}

// Stores the text when the user leaves the box. A refused value is reported and its text stays in
// the box for correction; the link line is then refreshed from what the member holds, not from the
// box.
void MemberDisplay::txtMemberValue_Validating() {
  try {
    m_Member.SetValue(txtMemberValue->text().toStdString());
  } catch (const std::exception& failure) {
    ShowError(QString::fromUtf8(failure.what()));
  }
  DoLinksTo();
}

void MemberDisplay::btnSelectEntry_Click() {
  if (m_LinkRefs == nullptr || m_Member.Link() == nullptr) return;
  try {
    const auto number = m_LinkRefs->SelectEntry(*m_Member.Link());
    // Nothing was picked: the member and the box stay as they are, including text not yet applied.
    if (!number) return;
    LinkReferences::StorePickedNumber(m_Member, *number);
  } catch (const std::exception& failure) {
    ShowError(QString::fromUtf8(failure.what()));
    return;
  }
  DoLinksTo();
  txtMemberValue->setText(Text(m_Member.ValueText()));
}

void MemberDisplay::ShowError(const QString& message) {
  QMessageBox box(QMessageBox::NoIcon, "Error Validating New Value", message, QMessageBox::Ok, this);
  box.exec();
}

// Opens the linked entry through the host's callback for its kind, a record before an asset. The
// callbacks are optional, so an unset one makes the click do nothing.
void MemberDisplay::lblLinksTo_LinkClicked() {
  if (m_LinkRefs == nullptr || !m_LinkedEntry) return;
  if (m_LinkedEntry->Record() != nullptr) {
    if (m_LinkRefs->DisplayGameBINEntry) m_LinkRefs->DisplayGameBINEntry(m_LinkedEntry->Record());
  } else if (m_LinkedEntry->Asset() != nullptr) {
    if (m_LinkRefs->DisplayAssetEntry) m_LinkRefs->DisplayAssetEntry(*m_LinkedEntry->Asset());
  }
}

// Chooses the line below the box. Without a link there is no line and no "..." button. Otherwise
// the status decides: closed archive, entry not found, entry with a name as plain text, or entry
// without one as a clickable label. The paths all end in FitToContent, since the line may have
// come, gone or changed its width.
void MemberDisplay::DoLinksTo() {
  const GameBIN::Link* link = m_Member.Link();
  if (link == nullptr) {
    RemoveLinksTo();
    btnSelectEntry->hide();
    FitToContent();
    return;
  }
  const std::string destination = LinkDestinationName(link->To());
  if (m_LinkRefs == nullptr) {
    DoNoLinkLabel(Text("Links to(" + destination + ") : (Error Finding Entry)"));
    FitToContent();
    return;
  }
  const QString lead = Text("Links to (" + destination + ") : ");
  using Status = LinkReferences::Resolution::Status;
  LinkReferences::Resolution resolution;
  try {
    resolution = m_LinkRefs->Resolve(m_Member);
  } catch (const std::exception&) {
    // A failed lookup is shown as an entry not found, so a bad value cannot stop the editor from
    // being built.
    resolution.status = Status::NotFound;
  }
  if (resolution.status == Status::NotOpen) {
    DoNoLinkLabel(lead + "(Archive not Open)");
    // Has to follow DoNoLinkLabel, which shows the button.
    btnSelectEntry->hide();
  } else if (resolution.status == Status::NotFound || !resolution.entry) {
    DoNoLinkLabel(lead + "(Error Finding Entry)");
  } else if (resolution.entry->Name() != nullptr) {
    DoNoLinkLabel(lead + Text(resolution.entry->ShownName()));
  } else {
    DoLinkLabel(lead + Text(resolution.entry->ShownName()), *resolution.entry);
  }
  FitToContent();
}

// Clears the link line and its entry; calling it without a line is fine. The label is deleted
// later because it may be the sender of the click being handled. Its object name is cleared at
// once so that a search for "lblLinksTo" finds the replacement and not the one waiting to go.
void MemberDisplay::RemoveLinksTo() {
  m_LinkedEntry.reset();
  if (lblLinksTo == nullptr) return;
  lblLinksTo->setObjectName(QString());
  lblLinksTo->hide();
  lblLinksTo->deleteLater();
  lblLinksTo = nullptr;
}

void MemberDisplay::DoLinkLabel(const QString& text, const LinkedEntry& entry) {
  // This resets m_LinkedEntry, so `entry` must not refer to that member; DoLinksTo passes one from
  // its own local result.
  RemoveLinksTo();
  btnSelectEntry->show();
  auto* label = new LinkLabel(text, this);
  connect(label, &LinkLabel::LinkClicked, this, &MemberDisplay::lblLinksTo_LinkClicked);
  lblLinksTo = label;
  m_LinkedEntry = entry;
  const DesignScale scale(font());
  lblLinksTo->setObjectName("lblLinksTo");
  lblLinksTo->setGeometry(QRect(scale.Point(3, 29), LabelSize(*lblLinksTo, scale, 13)));
  // The link comes between the box and "..." when tabbing.
  setTabOrder(txtMemberValue, lblLinksTo);
  // The label is new each time, so the tab chain has to be set again: box, link, button.
  setTabOrder(lblLinksTo, btnSelectEntry);
  lblLinksTo->show();
}

// Shows the line as plain text. m_LinkedEntry stays empty after RemoveLinksTo, so there is no
// entry to open.
void MemberDisplay::DoNoLinkLabel(const QString& text) {
  RemoveLinksTo();
  btnSelectEntry->show();
  lblLinksTo = new QLabel(text, this);
  const DesignScale scale(font());
  lblLinksTo->setObjectName("lblLinksTo");
  lblLinksTo->setGeometry(QRect(scale.Point(3, 29), LabelSize(*lblLinksTo, scale, 13)));
  lblLinksTo->show();
}

void MemberDisplay::FitToContent() {
  const QSize size = ContentSize(*this, DesignScale(font()));
  // An unchanged size sends no signal, so replacing the line with one of equal size does not
  // disturb the owner's layout.
  if (size == this->size()) return;
  resize(size);
  emit SizeChanged();
}

}  // namespace Myrel::ContentManagement::GameBIN
