#pragma once

#include <QLabel>
#include <QString>

namespace Myrel::ContentManagement::GameBIN {

// A label whose whole text is a link: drawn as one, it reports a click of the mouse, or Enter or
// Space while it has the focus.
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void LinkClicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace Myrel::ContentManagement::GameBIN
