#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

class CSelectPanelUI;
class QPainter;
class QWidget;

namespace ui {
class Control;
}

namespace ui::qt {

// Drawing of the program's own controls (panels/) from their model state. Colours come from the skin's
// attributes; one the skin leaves unset falls back to the window's palette, which the skin gives the host.
//
// One per widget: which of them the control is gets looked up once, as an animated picture is painted
// many times a second. The renderer calls PaintControl before the toolkit's look (true: the control was
// drawn whole, the toolkit's look is left out) and PaintOverlay after it (overlays, marks, and a select
// panel's rubber band over everything inside the panel).
class CustomLook {
  public:
    explicit CustomLook(Control& control);
    CustomLook(const CustomLook&) = delete;
    CustomLook& operator=(const CustomLook&) = delete;

    bool PaintControl(QPainter& painter, const QWidget& widget);
    void PaintOverlay(QPainter& painter, const QWidget& widget);
    // A device picture: its keys and lights report their own changes, so a request to redraw the whole
    // picture (at every lighting frame) asks for nothing they have not asked for already.
    bool IsPicture() const { return kind_ == Kind::Picture; }

  private:
    enum class Kind { Plain, Circle, Key, Hand, Pan, RedioMacro, Chart, CloudRow, ComboRow, Picture };
    void PaintLight(QPainter& painter, const QRect& area);
    void PaintKey(QPainter& painter, const QWidget& widget);

    Control& control_;
    Kind kind_ = Kind::Plain;
    std::vector<const CSelectPanelUI*> bandPanels_;  // the select panels it lies in, itself included
    // A light's shape (its image's alpha) as last drawn, for the size and image it was drawn for: the
    // colour changes at every lighting frame, the shape does not.
    QImage lightShape_;
    std::string lightShapeImage_;
    int lightShapeDpi_ = 0;
    bool lightShaped_ = false;
};

// Shared by the painters.
QColor ArgbColor(uint32_t argb);
// The colour, or the fallback when the skin left it unset (0).
QColor SkinColor(uint32_t argb, const QColor& fallback);
// The control's font from the window's font table, in pixels at the window's DPI.
QFont ControlFont(const QWidget& widget, const Control& control);

}  // namespace ui::qt
