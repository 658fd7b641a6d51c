#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "myrel/graphics/gfx/PresentationTarget.h"

namespace Myrel::Studio {

// A widget the graphics device presents into: it keeps the last picture presented (or one set
// directly) and paints it at a zoom factor, nearest-neighbour so that texels stay sharp. Drags
// with the left button are reported, for previews that turn what they show.
class PresentationWidget : public QWidget, public ContentManagement::gfx::PresentationTarget {
  Q_OBJECT

 public:
  explicit PresentationWidget(QWidget* parent = nullptr);

  // Starts a new picture of that size, transparent, for presentations to fall on.
  void Begin(int width, int height);
  void Receive(const ContentManagement::gfx::Image& pixels, const ContentManagement::gfx::Rect& destination) override;
  void SetPicture(QImage picture);
  const QImage& Picture() const { return m_Picture; }

  void SetZoom(double zoom);
  double Zoom() const { return m_Zoom; }

  QSize sizeHint() const override;

 signals:
  void Dragged(int dx, int dy);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QImage m_Picture;
  double m_Zoom = 1.0;
  QPoint m_DragFrom;
};

}  // namespace Myrel::Studio
