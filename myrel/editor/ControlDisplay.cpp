/*
 * Shows a control's ID and name as a heading and hands its members to a MemberCollectionDisplay
 * placed below. Edits and ApplyChanges pass straight through to that inner editor. When it changes
 * size, this widget refits itself and tells its own owner in turn.
 */
#include "myrel/editor/ControlDisplay.h"

#include <QFontMetrics>
#include <QLabel>

#include "myrel/editor/MemberCollectionDisplay.h"
#include "myrel/editor/internal/DesignScale.h"

namespace Myrel::ContentManagement::GameBIN {

ControlDisplay::ControlDisplay(GameBIN::Control& control, const LinkReferences* linkrefs, QWidget* parent)
    : QWidget(parent), m_Control(control), m_LinkRefs(linkrefs) {
  const DesignScale scale(font());
  const QString heading = QString::fromStdString(Control::HexText(control.ID()) + " - " + control.Name());
  lblName = new QLabel(heading, this);
  lblName->setObjectName("lblName");
  // The heading sizes to its text up to 190 design pixels, cut with an ellipsis beyond.
  const QSize size = LabelSize(*lblName, scale, 13, 190);
  // A size narrower than the label's own hint means the limit was hit, so the text is shortened
  // and the full heading moves to the tooltip.
  if (size.width() < lblName->sizeHint().width()) {
    lblName->setText(QFontMetrics(lblName->font()).elidedText(heading, Qt::ElideRight, size.width()));
    lblName->setToolTip(heading);
  }
  lblName->setGeometry(QRect(scale.Point(3, 3), size));

  m_Members = new MemberCollectionDisplay(control.Members(), linkrefs, this);
  m_Members->move(0, lblName->y() + lblName->height() + scale.Y(3));
  connect(m_Members, &MemberCollectionDisplay::SizeChanged, this, &ControlDisplay::FitToContent);
  FitToContent();
}

void ControlDisplay::ApplyChanges() { m_Members->ApplyChanges(); }

void ControlDisplay::FitToContent() {
  const QSize size = ContentSize(*this, DesignScale(font()));
  // Signalling just on a real change keeps owners from laying out again for nothing.
  if (size == this->size()) return;
  resize(size);
  emit SizeChanged();
}

}  // namespace Myrel::ContentManagement::GameBIN
