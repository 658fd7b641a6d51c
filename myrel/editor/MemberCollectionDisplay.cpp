/*
 * Creates an editor for each item of a collection and stacks them in a frame beside the Del
 * column. A size change in a child editor runs DoLayout, which moves the editors, refits the frame
 * and signals its own SizeChanged, so growth travels outwards through nested arrays. Pressing Del
 * removes nothing here; it emits RemoveElement and leaves the removal to the owner.
 */
#include "myrel/editor/MemberCollectionDisplay.h"

#include <QPushButton>
#include <variant>

#include "myrel/editor/ArrayMemberDisplay.h"
#include "myrel/editor/MemberDisplay.h"
#include "myrel/editor/internal/DesignScale.h"
#include "myrel/gamebin/ArrayMember.h"

namespace Myrel::ContentManagement::GameBIN {

MemberCollectionDisplay::MemberCollectionDisplay(MemberCollection& mc, const LinkReferences* linkrefs, QWidget* parent)
    : QFrame(parent), m_Members(mc), m_LinkRefs(linkrefs) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  const DesignScale scale(font());
  const QPoint inside(frameWidth(), frameWidth());
  btnDelete = new QPushButton("Del", this);
  btnDelete->setObjectName("btnDelete");
  btnDelete->setGeometry(QRect(inside + scale.Point(3, 3), ButtonSize(*btnDelete, scale, 31, 19)));
  connect(btnDelete, &QPushButton::clicked, this, [this] { emit RemoveElement(this); });

  QWidget* previous = btnDelete;
  for (int32_t i = 0; i < mc.Count(); ++i) {
    QWidget* editor = nullptr;
    const MemberItem item = mc.Item(i);
    if (Member* const* member = std::get_if<Member*>(&item)) {
      auto* display = new MemberDisplay(**member, linkrefs, this);
      connect(display, &MemberDisplay::SizeChanged, this, &MemberCollectionDisplay::MemberSizeChanged);
      editor = display;
    } else {
      auto* display = new ArrayMemberDisplay(*std::get<ArrayMember*>(item), linkrefs, this);
      connect(display, &ArrayMemberDisplay::SizeChanged, this, &MemberCollectionDisplay::MemberSizeChanged);
      editor = display;
    }
    editor->move(inside + scale.Point(37, 0));
    setTabOrder(previous, editor);
    previous = editor;
    m_Editors.push_back(editor);
  }
  // Hides Del and also does the first real layout; until then the editors all sit at the same
  // spot.
  SetRemovableElement(false);
}

// isHidden reflects the explicit hide, so the answer holds even while the window is not shown.
bool MemberCollectionDisplay::RemovableElement() const { return !btnDelete->isHidden(); }

void MemberCollectionDisplay::SetRemovableElement(bool value) {
  btnDelete->setVisible(value);
  DoLayout();
}

void MemberCollectionDisplay::ApplyChanges() {
  for (QWidget* editor : m_Editors) {
    if (auto* member = qobject_cast<MemberDisplay*>(editor)) {
      member->ApplyChanges();
    } else if (auto* arr = qobject_cast<ArrayMemberDisplay*>(editor)) {
      arr->ApplyChanges();
    }
  }
}

void MemberCollectionDisplay::DoLayout() {
  const DesignScale scale(font());
  // Taken from the button's geometry, which hiding does not change: 3 + 31 + 3 = 37 design pixels,
  // or more if the button is wider.
  const int x = btnDelete->geometry().x() + btnDelete->width() + scale.X(3);
  int y = frameWidth();
  for (QWidget* editor : m_Editors) {
    if (auto* arr = qobject_cast<ArrayMemberDisplay*>(editor)) {
      // Unblocked, a size change of the array would call back into this method in the middle of
      // the loop.
      const QSignalBlocker quiet(arr);  // this layout follows anyway
      arr->DoLayout();
    }
    editor->move(x, y);
    y += editor->height();
  }
  // The "Del" column stays reserved when the button is hidden.
  QSize size = ContentSize(*this, scale, frameWidth());
  // Keeps room for the column even when the collection has no editors.
  size.setWidth(std::max(size.width(), x + scale.X(3) + frameWidth()));
  if (size == this->size()) return;
  resize(size);
  emit SizeChanged();
}

}  // namespace Myrel::ContentManagement::GameBIN
