/*
 * Fits a Qt widget to the panel's native window interface. The constructor lets a top-level widget
 * show without being activated. Place sets the widget's geometry and visibility, and raises it
 * when it is a child of the host. The client origin is the host's top-left corner mapped to the
 * screen.
 */
#include "panels/qt/QtNativeWindow.h"

namespace panels::qt {

QtNativeWindow::QtNativeWindow(QWidget* widget, QWidget* host) : widget_(widget), host_(host) {
    if (widget_ != nullptr && widget_->isWindow()) {
        widget_->setAttribute(Qt::WA_ShowWithoutActivating);
    }
}

void QtNativeWindow::Place(const ui::Rect& rect, bool shown) {
    if (widget_ == nullptr) {
        return;
    }
    widget_->setGeometry(rect.x, rect.y, rect.w, rect.h);
    widget_->setVisible(shown);
    if (IsChildOfPaintWindow()) {
        widget_->raise();  // over the control widgets, which the renderer restacks as controls come
    }
}

bool QtNativeWindow::IsChildOfPaintWindow() const {
    // QPointer fields read as null once Qt deletes the widget or host, so these null checks also
    // cover deleted widgets.
    return widget_ != nullptr && host_ != nullptr && widget_->parentWidget() == host_;
}

ui::Point QtNativeWindow::ClientOriginOnScreen() const {
    if (host_ == nullptr) {
        // With no host there is nothing to map, so the origin is (0, 0).
        return {};
    }
    const QPoint origin = host_->mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y()};
}

}  // namespace panels::qt
