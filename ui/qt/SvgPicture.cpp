/*
 * Renders the SVG into a premultiplied ARGB image per device-pixel size, keyed by width and
 * height, and returns that cached image.
 */
#include "ui/qt/SvgPicture.h"

#include <QPainter>

namespace ui::qt {

const QImage& SvgPicture::At(const QSizeF& size, qreal ratio) {
    const QSize pixels = (size * ratio).toSize();
    // Once nine sizes are held, a size not among them empties the cache before it is added.
    if (sized_.size() > 8 && sized_.count({pixels.width(), pixels.height()}) == 0) {
        sized_.clear();  // a size that keeps changing must not grow the cache without end
    }
    QImage& image = sized_[{pixels.width(), pixels.height()}];
    if (image.isNull() && !pixels.isEmpty()) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer_.render(&painter);
        painter.end();
        image.setDevicePixelRatio(ratio);
    }
    return image;
}

}  // namespace ui::qt
