#pragma once

#include <QRect>

class QPainter;

namespace ui {
class Control;
}

namespace ui::qt {

// Paints a control's box from its look (ui/Look.h) at the window's DPI: first the fill (rounded,
// gradient, the state's colour), then, over the images, the border and the focus ring.
class LookPainter {
  public:
    LookPainter(QPainter& painter, const Control& control, const QRect& area);

    void PaintFill();
    // Keeps what is painted next (the images) inside the rounded corners; a no-op for square boxes.
    void ClipToBox();
    // focusVisible: the focus ring shows only while the keyboard is in use.
    void PaintBorder(bool focusVisible);

  private:
    void Outline(int width, unsigned colour);

    QPainter& painter_;
    const Control& control_;
    QRectF area_;
    qreal rx_ = 0;
    qreal ry_ = 0;
};

}  // namespace ui::qt
