#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include "ui/Geometry.h"

class QScreen;
class QWidget;

namespace ui {
class WindowBase;
}

namespace ui::qt {

// The desktop's side of a presented window's host: its title and frame, dragging by the skin's caption,
// the model following where the window manager puts it, and the screen it is on. A layout with a
// `caption` draws its own title bar, so its window has no frame of the desktop's; a press on the caption
// area where no active control is moves the window.
class WindowFrame : public QObject {
  public:
    WindowFrame(WindowBase& window, QWidget& host);
    // The window goes; the host may live a little longer, and nothing reaches the window from here.
    void Detach();
    // The logical DPI the window was last given from its screen.
    int GetScreenDpi() const { return screenDpi_; }

    static int ScreenDpi(const QScreen* screen);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool InCaption(Point point) const;
    void TrackScreen();
    void ScreenChanged(QScreen* screen);

    WindowBase* window_;
    QWidget& host_;
    bool hasCaption_ = false;
    Edges caption_{};
    int screenDpi_ = 0;
    QPointer<QWindow> tracked_;
    QMetaObject::Connection dpiConnection_;
    QMetaObject::Connection sizeConnection_;
};

}  // namespace ui::qt
