#pragma once

#include <QImage>
#include <QRect>
#include <array>

class QPainter;

namespace ui {
class ColorPalette;
}

namespace ui::qt {

// The colour palette's field (hue across, saturation falling downwards, at full value) and its value
// bar, drawn where the model puts them; the two markers are the skin's thumb image, placed by
// Thumbs. The field is drawn once per size: it depends on nothing else.
class PalettePainter {
  public:
    // `origin`: the window position of the widget's top left.
    void Paint(QPainter& painter, const ColorPalette& palette, const QPoint& origin);
    // Where the field's and the bar's markers go, in widget pixels, `side` pixels square.
    static std::array<QRect, 2> Thumbs(const ColorPalette& palette, const QPoint& origin, int side);

  private:
    QImage field_;
};

}  // namespace ui::qt
