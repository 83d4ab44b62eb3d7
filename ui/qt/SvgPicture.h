#pragma once

#include <QImage>
#include <QSizeF>
#include <QSvgRenderer>
#include <map>
#include <utility>

namespace ui::qt {

// An SVG drawn once per size it is shown at, then copied: a picture under animated lights is repainted many
// times a second, and drawing its vector paths each time costs far more than copying pixels.
class SvgPicture {
  public:
    explicit SvgPicture(const QString& file) : renderer_(file) {}
    bool IsValid() const { return renderer_.isValid(); }
    QSize DefaultSize() const { return renderer_.defaultSize(); }
    // The drawing at size (in device-independent pixels) for a device of the given pixel ratio.
    const QImage& At(const QSizeF& size, qreal ratio);

  private:
    QSvgRenderer renderer_;
    std::map<std::pair<int, int>, QImage> sized_;
};

}  // namespace ui::qt
