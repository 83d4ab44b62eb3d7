/*
 * Draws the colour palette control: a hue and saturation field, cached as a device-pixel image
 * that is rebuilt only when its pixel size changes, and a value bar painted as a rounded gradient
 * for the current hue and saturation. The model's rectangles are in window coordinates and are
 * shifted by the widget's origin before drawing. Thumbs places the two markers with the same shift
 * and the inverse of the field's pixel mapping.
 */
#include "ui/qt/PalettePainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/ColorPalette.h"

namespace ui::qt {

namespace {

QRect Local(const Rect& r, const QPoint& origin) {
    return QRect(r.x - origin.x(), r.y - origin.y(), r.w, r.h);
}

QColor Opaque(uint32_t argb) {
    // The bar's gradient takes the alpha byte as given, while the field's RGB32 image ignores it.
    return QColor::fromRgb(argb | 0xFF000000);
}

// The same mapping as the model's hit test, so a press lands on the colour drawn under it.
double Share(int offset, int span) {
    // Offsets run from 0 to span-1, so the last one maps to exactly 1. With span 101, offset 50
    // gives 0.5 and offset 100 gives 1. A span of 0 or 1 gives 0 instead of dividing by zero.
    return span > 1 ? std::clamp(static_cast<double>(offset) / (span - 1), 0.0, 1.0) : 0.0;
}

}  // namespace

void PalettePainter::Paint(QPainter& painter, const ColorPalette& palette, const QPoint& origin) {
    const QRect field = Local(palette.FieldRect(), origin);
    const QRect bar = Local(palette.BarRect(), origin);
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // The image is built in device pixels so it stays sharp: a 100×50 field at ratio 2 becomes
    // 200×100.
    const QSize pixels = (QSizeF(field.size()) * ratio).toSize();
    // A move to a screen with another ratio also changes the pixel size and rebuilds the image.
    if (!field.isEmpty() && field_.size() != pixels) {
        field_ = QImage(pixels, QImage::Format_RGB32);
        for (int y = 0; y < pixels.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(field_.scanLine(y));
            // Row 0 gives saturation 255 and the last row gives 0.
            const int saturation = static_cast<int>(std::lround((1 - Share(y, pixels.height())) * 255));
            for (int x = 0; x < pixels.width(); ++x) {
                const int hue = static_cast<int>(std::lround(Share(x, pixels.width()) * 359));
                line[x] = FromHsv({hue, saturation, 255});
            }
        }
        // Lets drawImage cover the field's logical size rather than ratio times it.
        field_.setDevicePixelRatio(ratio);
    }
    if (!field.isEmpty()) {
        painter.drawImage(field.topLeft(), field_);
    }
    if (!bar.isEmpty()) {
        const Hsv& hsv = palette.GetHsv();
        QLinearGradient ramp(bar.topLeft(), bar.topRight());
        ramp.setColorAt(0, Opaque(FromHsv({hsv.hue, hsv.saturation, 0})));
        ramp.setColorAt(1, Opaque(FromHsv({hsv.hue, hsv.saturation, 255})));
        const qreal round = bar.height() / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ramp);
        painter.drawRoundedRect(bar, round, round);
    }
}

std::array<QRect, 2> PalettePainter::Thumbs(const ColorPalette& palette, const QPoint& origin, int side) {
    const QRect field = Local(palette.FieldRect(), origin);
    const QRect bar = Local(palette.BarRect(), origin);
    const Hsv& hsv = palette.GetHsv();
    const QPoint inField(
        field.left() + static_cast<int>(std::lround(hsv.hue / 359.0 * (field.width() - 1))),
        field.top() + static_cast<int>(std::lround((1 - hsv.saturation / 255.0) * (field.height() - 1))));
    const QPoint onBar(bar.left() + static_cast<int>(std::lround(hsv.value / 255.0 * (bar.width() - 1))),
                       bar.center().y());
    const auto around = [side](QPoint centre) {
        return QRect(centre.x() - side / 2, centre.y() - side / 2, side, side);
    };
    return {around(inField), around(onBar)};
}

}  // namespace ui::qt
