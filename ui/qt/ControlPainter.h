#pragma once

#include <functional>
#include <memory>
#include <string>

class QPainter;
class QWidget;

namespace ui {
class Control;
}

namespace ui::qt {

// What a control the toolkit does not know draws beyond the toolkit's look. The renderer asks the
// registered factories once per widget, as an animated picture is painted many times a second.
class ControlPainter {
  public:
    virtual ~ControlPainter() = default;
    // Before the toolkit's look; true: the control was drawn whole and the look is left out.
    virtual bool PaintControl(QPainter& painter, const QWidget& widget) = 0;
    // After the toolkit's look, and over a picture's snapshot.
    virtual void PaintOverlay(QPainter& painter, const QWidget& widget) = 0;
    // A device picture: its parts report their own changes, so a request to redraw the whole picture
    // (at every lighting frame) asks for nothing they have not asked for already, and the renderer keeps
    // what lies under it as a snapshot.
    virtual bool IsPicture() const = 0;
};

// The painter for a control, or nothing when the control is none of the factory's.
using PainterFactory = std::function<std::unique_ptr<ControlPainter>(Control& control)>;

// The program registers its painters at start-up, before its first window is shown; a name registered
// again keeps its first factory. The first factory that answers for a control paints it.
void RegisterPainter(const std::string& name, PainterFactory factory);
std::unique_ptr<ControlPainter> CreatePainter(Control& control);

}  // namespace ui::qt
