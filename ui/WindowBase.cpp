/*
 * Holds a top-level window's state and routes its messages. Create builds the layout into the
 * PaintManager, sizes and presents the window, then calls InitWindow. After that, ShowWindow,
 * Minimize, Restore, MoveWindow and ResizeClient change the fields and report to the render
 * observer, while UpdateOnScreen tells the manager whether the tree can be seen. Every message,
 * whether direct, posted, sent or from a timer, passes through HandleMessage, where
 * HandleCustomMessage may take it before the close and DPI defaults run. A shared alive flag lets
 * posted work and a modal run notice that the window was deleted.
 */
#include "ui/WindowBase.h"

#include <algorithm>

#include "ui/Control.h"
#include "ui/Desktop.h"
#include "ui/Messages.h"
#include "ui/ResourceManager.h"

namespace ui {

// Registers as notifier and timer sink so control notifications and window timers reach this
// object; the destructor undoes both.
WindowBase::WindowBase() : alive_(std::make_shared<bool>(true)) {
    manager_.AddNotifier(this);
    manager_.SetWindowTimerSink(this);
}

WindowBase::~WindowBase() {
    *alive_ = false;
    ForgetPresentation();
    manager_.RemoveNotifier(this);
    manager_.SetWindowTimerSink(nullptr);
}

bool WindowBase::Create(IEventLoop& loop, ResourceManager& resources, WindowBase* owner) {
    loop_ = &loop;
    owner_ = owner;
    manager_.SetEventLoop(&loop);
    manager_.SetResources(&resources);
    // This window is the builder callback, so its CreateControl override may supply elements of
    // the layout.
    LayoutBuilder builder(manager_, resources);
    builder.SetApplyWindowAttributes(true);
    auto root = builder.Build(GetSkinFile(), this);
    if (!root) {
        // On failure the loop and resources stay set, but no root is attached.
        error_ = builder.GetError();
        return false;
    }
    manager_.AttachRoot(std::move(root));
    // visible_ is still false here, so the tree starts off screen.
    UpdateOnScreen();  // not shown yet
    const Size size = manager_.GetInitialSize();
    // The layout size is scaled by the manager's DPI. Because windowinit has not been sent yet,
    // this resize sends no "windowsize".
    ResizeClient(manager_.Scale(size.cx), manager_.Scale(size.cy));
    // Before InitWindow, so what it does (centring on the monitor, showing) already reaches the screen.
    if (IWindowPresenter* presenter = GetWindowPresenter()) {
        presenter_ = presenter;
        presenter->Present(*this);
    }
    InitWindow();
    return true;
}

void WindowBase::Notify(Notification&) {}

std::unique_ptr<Control> WindowBase::CreateControl(std::string_view) {
    return nullptr;
}

intptr_t WindowBase::HandleCustomMessage(uint32_t, uintptr_t, intptr_t, bool& handled) {
    handled = false;
    return 0;
}

intptr_t WindowBase::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    bool handled = false;
    const intptr_t result = HandleCustomMessage(message, wParam, lParam, handled);
    if (handled) {
        return result;
    }
    // A close on a destroyed window is ignored, so repeated closes destroy it only once.
    if (message == kMsgClose && !destroyed_) {
        Destroy(static_cast<int>(wParam));
    } else if (message == kMsgDpiChanged) {
        // A wParam of 144 rescales the window by 144 over the old DPI.
        SetDpi(static_cast<int>(wParam & 0xFFFF));  // the new screen's DPI in the low word
    }
    return 0;
}

void WindowBase::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Before Create there is no loop, and the message is dropped.
    if (loop_ == nullptr) {
        return;
    }
    // The lambda owns a copy of alive_, so the flag outlives the window and the check stays valid
    // after it is deleted.
    loop_->Post([this, alive = alive_, message, wParam, lParam] {
        if (*alive) {
            HandleMessage(message, wParam, lParam);
        }
    });
}

std::optional<intptr_t> WindowBase::SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                                StopToken stop) {
    if (loop_ == nullptr) {
        return std::nullopt;
    }
    // With no loop the result is nullopt; a window that is gone before the send runs gives 0.
    return loop_->Send([this, alive = alive_, message, wParam,
                        lParam]() -> intptr_t { return *alive ? HandleMessage(message, wParam, lParam) : 0; },
                       std::move(stop));
}

void WindowBase::ShowWindow(bool show) {
    if (destroyed_) {
        return;
    }
    if (show != visible_) {
        visible_ = show;
        if (Observer() != nullptr) {
            Observer()->WindowShown(this, show);
        }
        UpdateOnScreen();
    }
    // "windowinit" goes out on the first show only, and until then ResizeClient sends no
    // "windowsize".
    if (show && !initNotified_) {
        initNotified_ = true;
        manager_.SendNotify(manager_.GetRoot(), "windowinit");
    }
}

void WindowBase::Minimize() {
    if (!minimized_) {
        minimized_ = true;
        if (Observer() != nullptr) {
            Observer()->WindowStateChanged(this);
        }
        UpdateOnScreen();
    }
}

void WindowBase::Restore() {
    if (minimized_) {
        minimized_ = false;
        if (Observer() != nullptr) {
            Observer()->WindowStateChanged(this);
        }
        UpdateOnScreen();
    }
}

void WindowBase::SetTopMost(bool topMost) {
    if (topMost != topMost_) {
        topMost_ = topMost;
        if (Observer() != nullptr) {
            Observer()->WindowStateChanged(this);
        }
    }
}

void WindowBase::MoveWindow(int x, int y) {
    if (x == rect_.x && y == rect_.y) {
        return;
    }
    rect_.x = x;
    rect_.y = y;
    if (Observer() != nullptr) {
        Observer()->WindowMoved(this);
    }
}

void WindowBase::ResizeClient(int width, int height) {
    // Negative sizes become 0, and an unchanged size returns early with no observer call or
    // notification.
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == rect_.w && height == rect_.h) {
        return;
    }
    rect_.w = width;
    rect_.h = height;
    manager_.SetClientSize({width, height});
    if (Observer() != nullptr) {
        Observer()->WindowMoved(this);
    }
    if (initNotified_) {
        manager_.SendNotify(manager_.GetRoot(), "windowsize", static_cast<uintptr_t>(width), height);
    }
}

void WindowBase::CenterWindow() {
    // Centring uses integer division: an owner at x 100 with width 800 and a window of width 400
    // give x = 100 + 200 = 300. A window wider than the area starts left of it.
    const Rect area = owner_ != nullptr ? owner_->GetWindowRect() : monitor_;
    MoveWindow(area.x + (area.w - rect_.w) / 2, area.y + (area.h - rect_.h) / 2);
}

void WindowBase::SetDpi(int dpi) {
    const int old = manager_.GetDpi();
    if (dpi <= 0 || dpi == old) {
        return;
    }
    manager_.SetDpi(dpi);
    const auto rescale = [&](int v) {
        // Rounds to the nearest pixel in 64-bit arithmetic: a width of 801 going from 96 to 144
        // dpi gives (801*144 + 48) / 96 = 1202.
        return static_cast<int>((static_cast<long long>(v) * dpi + old / 2) / old);
    };
    ResizeClient(rescale(rect_.w), rescale(rect_.h));
}

int WindowBase::ShowModal() {
    if (loop_ == nullptr || destroyed_) {
        return -1;
    }
    modal_ = true;
    // Starts at -1 so a run not ended by Destroy reports -1.
    modalCode_ = -1;
    ShowWindow(true);
    if (Observer() != nullptr) {
        Observer()->ModalRun(this, true);
    }
    // A stack copy of the flag: the window may be deleted inside RunUntil, and after that no
    // member may be touched.
    auto alive = alive_;
    loop_->RunUntil([&] { return !*alive || !modal_; });
    if (!*alive) {
        return -1;  // destroyed by a handler while running
    }
    if (Observer() != nullptr) {
        Observer()->ModalRun(this, false);
    }
    // Only Destroy clears modal_ during the run, so a false modal_ means a close ended it;
    // otherwise the loop quit or ran out of work.
    const bool endedByClose = !modal_;
    modal_ = false;
    return endedByClose ? modalCode_ : -1;
}

void WindowBase::Close(int code) {
    HandleMessage(kMsgClose, static_cast<uintptr_t>(code), 0);
}

void WindowBase::Destroy(int code) {
    // Set first, so a close sent from the kMsgDestroy handler is ignored and ShowWindow does
    // nothing.
    destroyed_ = true;
    manager_.KillAllTimers();  // nothing fires into a destroyed window
    if (visible_) {
        visible_ = false;
        if (Observer() != nullptr) {
            Observer()->WindowShown(this, false);
        }
    }
    UpdateOnScreen();
    auto alive = alive_;
    // The handler may delete the window; the local copy of the flag tells whether members are
    // still usable.
    HandleMessage(kMsgDestroy, 0, 0);
    if (!*alive) {
        return;
    }
    // Ends a running ShowModal with the code that was handed to Close.
    if (modal_) {
        modalCode_ = code;
        modal_ = false;
    }
    ForgetPresentation();
}

void WindowBase::UpdateOnScreen() {
    manager_.SetOnScreen(visible_ && !minimized_ && !destroyed_);
}

void WindowBase::ForgetPresentation() {
    if (presenter_ != nullptr) {
        // presenter_ is cleared before Forget, so a later call, such as the one from the
        // destructor after Destroy, finds nothing to forget.
        IWindowPresenter* presenter = presenter_;
        presenter_ = nullptr;
        presenter->Forget(*this);
    }
}

}  // namespace ui
