#pragma once

#include <QPointer>
#include <QWidget>

#include "panels/NativeWindow.h"

namespace panels::qt {

// Hosts a Qt widget in a "Wnd" control: a child of the window's host takes the control's rectangle as
// it is and stays over the control widgets; any other widget (a window of its own) is placed in screen
// coordinates and shown without taking the focus or being raised. A widget Qt deleted is not placed.
class QtNativeWindow : public panels::INativeWindow {
  public:
    QtNativeWindow(QWidget* widget, QWidget* host);

    void Place(const ui::Rect& rect, bool shown) override;
    bool IsChildOfPaintWindow() const override;
    ui::Point ClientOriginOnScreen() const override;

  private:
    QPointer<QWidget> widget_;
    QPointer<QWidget> host_;
};

}  // namespace panels::qt
