#pragma once

#include <QColor>
#include <QFont>
#include <cstdint>

namespace ui {
class Control;
}

namespace ui::qt {

// For the renderer and the painters of the program's controls alike.
QColor ArgbColor(uint32_t argb);
// The colour, or the fallback when the skin left it unset (0).
QColor SkinColor(uint32_t argb, const QColor& fallback);
// The control's font from the window's font table, in pixels at the window's DPI, over font (the widget's
// own, which stays as it is where the control has no window).
QFont ControlFont(const Control& control, QFont font);

}  // namespace ui::qt
