/*
 * Keeps an attached native window over this control. Attaching, moving, and showing or hiding each
 * end in Place, which does nothing until a window is attached and adds the paint window's screen
 * origin when the window is not its child.
 */
#include "panels/NativeWindow.h"

void CWndUI::Attach(panels::INativeWindow* window) {
    window_ = window;
    Place();
}

void CWndUI::SetPos(const ui::Rect& rect) {
    Control::SetPos(rect);
    Place();
}

void CWndUI::SetVisible(bool visible) {
    Control::SetVisible(visible);
    Place();
}

void CWndUI::Place() {
    if (window_ == nullptr) {
        return;
    }
    ui::Rect rect = PosRef();  // not GetPos: placing happens inside the layout
    if (!window_->IsChildOfPaintWindow()) {
        const ui::Point origin = window_->ClientOriginOnScreen();
        rect.x += origin.x;
        rect.y += origin.y;
    }
    window_->Place(rect, IsVisibleInTree());
}
