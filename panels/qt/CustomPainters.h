#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "ui/qt/ControlPainter.h"

class CSelectPanelUI;
class QPainter;
class QRect;
class QWidget;

namespace ui {
class Control;
}

namespace panels::qt {

// Drawing of the program's own controls (panels/) from their model state. Colours come from the skin's
// attributes; one the skin leaves unset falls back to the window's palette, which the skin gives the host.
// PaintControl draws a circular progress whole; PaintOverlay draws the overlays, marks and charts, and a
// select panel's rubber band over everything inside the panel.
class CustomLook : public ui::qt::ControlPainter {
  public:
    // Nothing for a control that is none of the program's and lies in no select panel.
    static std::unique_ptr<ui::qt::ControlPainter> For(ui::Control& control);
    explicit CustomLook(ui::Control& control);
    CustomLook(const CustomLook&) = delete;
    CustomLook& operator=(const CustomLook&) = delete;

    bool PaintControl(QPainter& painter, const QWidget& widget) override;
    void PaintOverlay(QPainter& painter, const QWidget& widget) override;
    bool IsPicture() const override { return kind_ == Kind::Picture; }

  private:
    enum class Kind { Plain, Circle, Key, Hand, Pan, RedioMacro, Chart, CloudRow, ComboRow, Picture };
    void PaintLight(QPainter& painter, const QRect& area);
    void PaintKey(QPainter& painter, const QWidget& widget);

    ui::Control& control_;
    Kind kind_ = Kind::Plain;
    std::vector<const CSelectPanelUI*> bandPanels_;  // the select panels it lies in, itself included
    // A light's shape (its image's alpha) as last drawn, for the size and image it was drawn for: the
    // colour changes at every lighting frame, the shape does not.
    QImage lightShape_;
    QImage lightLayer_;  // the shape in the colour of the frame drawn last
    std::string lightShapeImage_;
    int lightShapeDpi_ = 0;
    bool lightShaped_ = false;
};

// Registers the painters of the program's own controls with the renderer: at start-up, before the first
// window is shown; again does no harm.
void RegisterPainters();

}  // namespace panels::qt
