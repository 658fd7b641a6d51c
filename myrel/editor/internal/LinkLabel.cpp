/*
 * Makes a QLabel look and act like a link, turning a left click or a key press into the
 * LinkClicked signal.
 */
#include "myrel/editor/internal/LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

namespace Myrel::ContentManagement::GameBIN {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, colours.color(QPalette::Link));
  setPalette(colours);
  setCursor(Qt::PointingHandCursor);
  // A plain label takes no focus, and without it keyPressEvent would not be reached.
  setFocusPolicy(Qt::StrongFocus);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Dragging off the label before letting go cancels the click, as with a button.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit LinkClicked();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit LinkClicked();
    return;
  }
  QLabel::keyPressEvent(event);
}

}  // namespace Myrel::ContentManagement::GameBIN
