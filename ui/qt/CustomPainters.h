#pragma once

#include <QColor>
#include <QFont>
#include <cstdint>

class QPainter;
class QWidget;

namespace ui {
class Control;
}

namespace ui::qt {

// Drawing of the program's own controls (panels/) from their model state. Colours come from the skin's
// attributes; one the skin leaves unset falls back to the window's palette, which the skin gives the host.
//
// The renderer calls PaintCustomControl before the toolkit's look (true: the control was drawn whole, the
// toolkit's look is left out) and PaintCustomOverlay after it (overlays, marks, and a select panel's
// rubber band over everything inside the panel).
bool PaintCustomControl(QPainter& painter, const QWidget& widget, Control& control);
void PaintCustomOverlay(QPainter& painter, const QWidget& widget, Control& control);

// Shared by the painters.
QColor ArgbColor(uint32_t argb);
// The colour, or the fallback when the skin left it unset (0).
QColor SkinColor(uint32_t argb, const QColor& fallback);
// The control's font from the window's font table, in pixels at the window's DPI.
QFont ControlFont(const QWidget& widget, const Control& control);

}  // namespace ui::qt
