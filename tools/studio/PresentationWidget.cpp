/*
 * Holds one picture and paints it from the top-left corner, scaled by the zoom. Begin sizes and
 * empties the picture, and Receive then copies presented pixels into it; SetPicture replaces it
 * whole. The size hint follows from picture and zoom, so Receive, SetPicture and SetZoom announce
 * a new geometry as well as a repaint.
 */
#include "tools/studio/PresentationWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace Myrel::Studio {

using ContentManagement::gfx::Image;
using ContentManagement::gfx::Rect;

PresentationWidget::PresentationWidget(QWidget* parent) : QWidget(parent) {
  setObjectName("presentation");
  setMouseTracking(false);
}

void PresentationWidget::Begin(int width, int height) {
  // A QImage with a side of 0 is null and cannot be painted on, hence the minimum of 1.
  m_Picture = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGBA8888);
  m_Picture.fill(Qt::transparent);
}

void PresentationWidget::Receive(const Image& pixels, const Rect& destination) {
  if (m_Picture.isNull()) Begin(destination.Width(), destination.Height());
  // This wraps the pixel buffer without copying it, with rows of width * 4 bytes: 1024 for a width
  // of 256.
  const QImage presented(pixels.Pixels().data(), static_cast<int>(pixels.Width()), static_cast<int>(pixels.Height()),
                         static_cast<qsizetype>(pixels.Width()) * 4, QImage::Format_RGBA8888);
  QPainter painter(&m_Picture);
  // Source mode overwrites what is there, alpha included, instead of blending with it.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(destination.Left, destination.Top), presented);
  painter.end();
  updateGeometry();
  update();
}

void PresentationWidget::SetPicture(QImage picture) {
  m_Picture = std::move(picture);
  updateGeometry();
  update();
}

void PresentationWidget::SetZoom(double zoom) {
  m_Zoom = zoom;
  updateGeometry();
  resize(sizeHint());
  update();
}

QSize PresentationWidget::sizeHint() const {
  if (m_Picture.isNull()) return {64, 64};
  return {static_cast<int>(m_Picture.width() * m_Zoom), static_cast<int>(m_Picture.height() * m_Zoom)};
}

void PresentationWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_Picture.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(QPoint(0, 0), sizeHint()), m_Picture);
}

void PresentationWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_DragFrom = event->position().toPoint();
}

void PresentationWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint at = event->position().toPoint();
  emit Dragged(at.x() - m_DragFrom.x(), at.y() - m_DragFrom.y());
  // Moving the start point makes each signal carry only the latest step: a press at x = 10
  // followed by moves to 14 and 20 reports 4, then 6.
  m_DragFrom = at;
}

}  // namespace Myrel::Studio
