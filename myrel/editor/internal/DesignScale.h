#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace Myrel::ContentManagement::GameBIN {

// The editors are laid out in pixels of a design font whose average character cell is 6 × 13
// pixels; on screen every position and size is scaled by the widget font's own average character
// width and line height, so that the layout keeps its proportions whatever the font.
class DesignScale {
 public:
  explicit DesignScale(const QFont& font);

  int X(int design) const;
  int Y(int design) const;
  QPoint Point(int x, int y) const { return {X(x), Y(y)}; }
  QSize Size(int width, int height) const { return {X(width), Y(height)}; }
  QRect Rect(int x, int y, int width, int height) const { return {Point(x, y), Size(width, height)}; }

 private:
  double m_X;
  double m_Y;
};

// The size that holds every child of `parent` that is not hidden, each with the margin that
// keeps it off the edge (3 design pixels; labels none below them), plus `border` pixels around:
// the size of a control that sizes itself to its content.
QSize ContentSize(const QWidget& parent, const DesignScale& scale, int border = 0);

// A button's size: the design size, made wider when its text would not fit.
QSize ButtonSize(const QWidget& button, const DesignScale& scale, int width, int height);

// A label's size: its text's, at most `maxHeight` design pixels high (but never lower than a
// line of its font) and, when `maxWidth` is given, at most that wide.
QSize LabelSize(const QWidget& label, const DesignScale& scale, int maxHeight, int maxWidth = 0);

}  // namespace Myrel::ContentManagement::GameBIN
