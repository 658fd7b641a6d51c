/*
 * Turns design pixels into screen pixels and works out the sizes of buttons, labels and editors
 * that fit their content. The factors are read once from the font, so a font change needs a new
 * DesignScale. The free functions only return sizes, and ContentSize reads the children's present
 * geometry, so the children must be laid out first.
 */
#include "myrel/editor/internal/DesignScale.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace Myrel::ContentManagement::GameBIN {

namespace {

constexpr double kDesignCharWidth = 6.0;
constexpr double kDesignCharHeight = 13.0;
constexpr int kMargin = 3;

}  // namespace

DesignScale::DesignScale(const QFont& font) {
  const QFontMetrics metrics(font);
  // At least 1, so that a font reporting no width cannot shrink the layout to nothing. A width of
  // 9 gives the factor 1.5, and X(3) = 4.5 rounds to 5.
  m_X = std::max(1, metrics.averageCharWidth()) / kDesignCharWidth;
  m_Y = std::max(1, metrics.height()) / kDesignCharHeight;
}

int DesignScale::X(int design) const { return static_cast<int>(std::lround(design * m_X)); }

int DesignScale::Y(int design) const { return static_cast<int>(std::lround(design * m_Y)); }

QSize ContentSize(const QWidget& parent, const DesignScale& scale, int border) {
  int width = 0;
  int height = 0;
  for (const QObject* object : parent.children()) {
    const auto* child = qobject_cast<const QWidget*>(object);
    // isVisibleTo also works before the parent is shown; child windows are skipped because their
    // positions are not relative to it.
    if (child == nullptr || child->isWindow() || !child->isVisibleTo(&parent)) continue;
    const bool isLabel = qobject_cast<const QLabel*>(child) != nullptr;
    const QRect frame = child->geometry();
    width = std::max(width, frame.x() + frame.width() + scale.X(kMargin));
    height = std::max(height, frame.y() + frame.height() + (isLabel ? 0 : scale.Y(kMargin)));
  }
  return {width + border, height + border};
}

QSize ButtonSize(const QWidget& button, const DesignScale& scale, int width, int height) {
  const QFontMetrics metrics(button.font());
  const int needed = metrics.horizontalAdvance(button.property("text").toString()) + scale.X(10);
  return {std::max(scale.X(width), needed), scale.Y(height)};
}

QSize LabelSize(const QWidget& label, const DesignScale& scale, int maxHeight, int maxWidth) {
  QSize size = label.sizeHint();
  size.setHeight(std::min(size.height(), std::max(scale.Y(maxHeight), QFontMetrics(label.font()).height())));
  if (maxWidth > 0) size.setWidth(std::min(size.width(), scale.X(maxWidth)));
  return size;
}

}  // namespace Myrel::ContentManagement::GameBIN
