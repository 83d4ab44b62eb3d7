#include "ui/qt/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <string_view>

#include "ui/Attributes.h"
#include "ui/Control.h"
#include "ui/Messages.h"
#include "ui/WindowBase.h"

namespace ui::qt {
namespace {

// Controls that do nothing with a press: on the caption they are part of the title bar.
bool IsPassive(const Control* control) {
    if (control == nullptr) {
        return true;
    }
    const std::string_view kind = control->GetClass();
    for (std::string_view passive : {"Control", "Label", "Text", "Container", "HorizontalLayout",
                                     "VerticalLayout", "TabLayout", "Progress"}) {
        if (kind == passive) {
            return true;
        }
    }
    return false;
}

}  // namespace

WindowFrame::WindowFrame(WindowBase& window, QWidget& host) : QObject(&host), window_(&window), host_(host) {
    const auto& attributes = window.GetPaintManager().GetWindowAttributes();
    if (auto it = attributes.find("title"); it != attributes.end()) {
        host.setWindowTitle(QString::fromStdString(it->second));
    }
    if (auto it = attributes.find("caption"); it != attributes.end()) {
        if (auto edges = attr::EdgesOf(it->second)) {
            hasCaption_ = true;
            caption_ = *edges;
            host.setWindowFlag(Qt::FramelessWindowHint);
        }
    }
    host.installEventFilter(this);
    screenDpi_ = ScreenDpi(host.screen());
    window.SetDpi(screenDpi_);
}

void WindowFrame::Detach() {
    window_ = nullptr;
    QObject::disconnect(dpiConnection_);
    QObject::disconnect(sizeConnection_);
    if (tracked_) {
        QObject::disconnect(tracked_, nullptr, this, nullptr);
    }
}

int WindowFrame::ScreenDpi(const QScreen* screen) {
    return screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
}

// The caption as the skin gives it: from the left, top and right edges in, down to `bottom` from the top.
bool WindowFrame::InCaption(Point point) const {
    const PaintManager& manager = window_->GetPaintManager();
    const int width = host_.width();
    return point.x >= manager.Scale(caption_.left) && point.x < width - manager.Scale(caption_.right) &&
           point.y >= manager.Scale(caption_.top) && point.y < manager.Scale(caption_.bottom);
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &host_ || window_ == nullptr) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const Point point{static_cast<int>(mouse->position().x()),
                              static_cast<int>(mouse->position().y())};
            if (hasCaption_ && mouse->button() == Qt::LeftButton && InCaption(point) &&
                IsPassive(window_->GetPaintManager().FindControlAt(point)) &&
                host_.windowHandle() != nullptr) {
                return host_.windowHandle()->startSystemMove();
            }
            break;
        }
        case QEvent::Move: {
            // Where the window manager (or the user's drag) put it is where the model has it.
            const Rect& rect = window_->GetWindowRect();
            if (host_.isVisible() && (host_.x() != rect.x || host_.y() != rect.y)) {
                window_->MoveWindow(host_.x(), host_.y());
            }
            break;
        }
        case QEvent::Show:
            TrackScreen();
            break;
        // Whether the user is at the window: what keeps its animations going.
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            window_->PostMessage(kMsgActivate, event->type() == QEvent::WindowActivate ? 1 : 0, 0);
            break;
        case QEvent::Enter:
            window_->PostMessage(kMsgMouseHover, 0, 0);
            break;
        case QEvent::Leave:
            window_->PostMessage(kMsgMouseLeave, 0, 0);
            break;
        default:
            break;
    }
    return false;
}

// The native window exists once shown (and may be made anew when the flags change).
void WindowFrame::TrackScreen() {
    QWindow* handle = host_.windowHandle();
    if (handle == nullptr || handle == tracked_) {
        return;
    }
    if (tracked_) {
        QObject::disconnect(tracked_, nullptr, this, nullptr);
    }
    tracked_ = handle;
    QObject::connect(handle, &QWindow::screenChanged, this,
                     [this](QScreen* screen) { ScreenChanged(screen); });
    ScreenChanged(handle->screen());
}

// A screen of another DPI: the window hears it as the desktop's DPI change and scales itself.
void WindowFrame::ScreenChanged(QScreen* screen) {
    QObject::disconnect(dpiConnection_);
    if (screen == nullptr || window_ == nullptr) {
        return;
    }
    QObject::disconnect(sizeConnection_);
    dpiConnection_ = QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, this,
                                      [this, screen] { ScreenChanged(screen); });
    // A new resolution of the same screen: the window lays itself out for the new size.
    sizeConnection_ = QObject::connect(screen, &QScreen::geometryChanged, this, [this, screen] {
        const QRect area = screen->availableGeometry();
        if (window_ != nullptr) {
            window_->SetMonitorRect({area.x(), area.y(), area.width(), area.height()});
            window_->PostMessage(kMsgDisplayChange, 0, 0);
        }
    });
    const QRect area = screen->availableGeometry();
    window_->SetMonitorRect({area.x(), area.y(), area.width(), area.height()});
    const int dpi = ScreenDpi(screen);
    if (dpi != screenDpi_) {
        screenDpi_ = dpi;
        window_->PostMessage(kMsgDpiChanged,
                             static_cast<uintptr_t>(dpi) | (static_cast<uintptr_t>(dpi) << 16), 0);
    }
}

}  // namespace ui::qt
