/*
 * Paints a control's box in steps that the caller interleaves with its own drawing: PaintFill
 * first, then ClipToBox around the images, then PaintBorder, which drops any clip before it draws.
 * The corner radii are set once in the constructor. A zero radius on either axis switches every
 * step to square-box drawing.
 */
#include "ui/qt/LookPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/Control.h"
#include "ui/PaintManager.h"

namespace ui::qt {
namespace {

constexpr int kFocusRingWidth = 2;  // at 96 dpi

// Without a paint manager the value is used unscaled.
int ScaleFor(const Control& control, int value) {
    return control.GetManager() != nullptr ? control.GetManager()->Scale(value) : value;
}

// Tests the alpha byte: a colour whose alpha is 0 is not drawn at all.
bool Visible(uint32_t argb) {
    return argb >> 24 != 0;
}

}  // namespace

LookPainter::LookPainter(QPainter& painter, const Control& control, const QRect& area)
    : painter_(painter), control_(control), area_(area) {
    const Size& round = control.GetLook().round;
    // Radii are capped at half the box, so opposite corners cannot overlap; e.g. a round of 20 on
    // a box 30 px tall gives ry 15.
    rx_ = std::min<qreal>(ScaleFor(control, round.cx), area_.width() / 2);
    ry_ = std::min<qreal>(ScaleFor(control, round.cy), area_.height() / 2);
}

void LookPainter::PaintFill() {
    const Fill fill = control_.GetLook().Background(control_.GetLookState(), control_.GetBkColor());
    if (!Visible(fill.top) && !Visible(fill.bottom)) {
        return;
    }
    QBrush brush(QColor::fromRgba(fill.top));
    // Equal top and bottom colours give a plain brush; different ones give a vertical gradient
    // from the top edge to the bottom edge.
    if (fill.bottom != fill.top) {
        QLinearGradient gradient(area_.topLeft(), area_.bottomLeft());
        gradient.setColorAt(0, QColor::fromRgba(fill.top));
        gradient.setColorAt(1, QColor::fromRgba(fill.bottom));
        brush = QBrush(gradient);
    }
    if (rx_ <= 0 || ry_ <= 0) {
        painter_.fillRect(area_, brush);
        return;
    }
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(brush);
    painter_.drawRoundedRect(area_, rx_, ry_);
}

void LookPainter::ClipToBox() {
    if (rx_ > 0 && ry_ > 0) {
        QPainterPath shape;
        shape.addRoundedRect(area_, rx_, ry_);
        painter_.setClipPath(shape);
    }
}

void LookPainter::PaintBorder(bool focusVisible) {
    // The clip set by ClipToBox is turned off first, so the border is drawn outside any clip meant
    // for the images.
    painter_.setClipping(false);
    const LookState state = control_.GetLookState();
    const Look& look = control_.GetLook();
    if (control_.GetBorderSize() > 0) {
        // A border size that scales below 1 still draws one pixel.
        Outline(std::max(1, ScaleFor(control_, control_.GetBorderSize())),
                look.Border(state, control_.GetBorderColor()));
    }
    if (focusVisible && state.focused && state.enabled) {
        Outline(ScaleFor(control_, kFocusRingWidth), look.focusBorderColor);
    }
}

// A line of the given width just inside the box, following its corners.
void LookPainter::Outline(int width, unsigned colour) {
    if (!Visible(colour)) {
        return;
    }
    if (rx_ <= 0 || ry_ <= 0) {
        // A frame of whole pixels: a stroked rectangle would blend its corner pixels.
        QPainterPath frame;
        frame.setFillRule(Qt::OddEvenFill);
        frame.addRect(area_);
        // Under odd-even fill, two rectangles leave only the band between them; e.g. width 2 on a
        // 100x30 box fills a 2 px frame around a 96x26 hole.
        frame.addRect(area_.adjusted(width, width, -width, -width));
        painter_.fillPath(frame, QColor::fromRgba(colour));
        return;
    }
    // A pen straddles its path, so the path is inset by half the width to keep the whole stroke
    // inside the box, and the radii shrink by the same amount, never below 0.
    const qreal half = width / 2.0;
    painter_.setPen(QPen(QColor::fromRgba(colour), width));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRoundedRect(area_.adjusted(half, half, -half, -half), std::max<qreal>(0, rx_ - half),
                             std::max<qreal>(0, ry_ - half));
}

}  // namespace ui::qt
