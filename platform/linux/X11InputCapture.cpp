#include "platform/linux/X11InputCapture.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/Diagnostics.h"
#include "platform/linux/X11KeyMap.h"

namespace platform {

using capture::Failure;

namespace {

// Xlib's error handler is one for the whole process (the renderer's toolkit has its own). Errors on our
// connections, e.g. the focus window gone before its events are selected, are harmless and ignored;
// others go on to the handler that was there before.
std::mutex gDisplaysLock;
std::vector<Display*> gOwnDisplays;
XErrorHandler gPreviousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    {
        std::lock_guard lock(gDisplaysLock);
        if (std::find(gOwnDisplays.begin(), gOwnDisplays.end(), display) != gOwnDisplays.end()) {
            return 0;
        }
    }
    return gPreviousHandler != nullptr ? gPreviousHandler(display, error) : 0;
}

// A broken connection would otherwise end the process; the capture ends instead.
void OnIoErrorExit(Display*, void* broken) {
    static_cast<std::atomic<bool>*>(broken)->store(true);
}

Display* OpenOwnDisplay(const std::string& name, std::atomic<bool>& broken) {
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) {
        return nullptr;
    }
    XSetIOErrorExitHandler(display, OnIoErrorExit, &broken);
    std::lock_guard lock(gDisplaysLock);
    static std::once_flag installed;
    std::call_once(installed, [] { gPreviousHandler = XSetErrorHandler(OnXError); });
    gOwnDisplays.push_back(display);
    return display;
}

void CloseOwnDisplay(Display*& display) {
    if (display == nullptr) {
        return;
    }
    XCloseDisplay(display);
    std::lock_guard lock(gDisplaysLock);
    gOwnDisplays.erase(std::remove(gOwnDisplays.begin(), gOwnDisplays.end(), display), gOwnDisplays.end());
    display = nullptr;
}

}  // namespace

struct X11InputCapture::Session : std::enable_shared_from_this<Session> {
    Post post;
    capture::Options options;
    EventSink onEvent;
    EndSink onEnd;
    // False once stopped: what was posted before then is dropped on arrival.
    std::atomic<bool> live{true};
    std::atomic<bool> broken{false};
    Display* control = nullptr;  // the grab, the focus watch and the recording's control
    Display* data = nullptr;     // the recording's data
    XRecordContext context = 0;
    Window grabWindow = 0;
    bool watchingFocus = false;
    int stopFd = -1;

    ~Session() {
        if (stopFd >= 0) {
            close(stopFd);
        }
    }

    Failure Open(const std::string& name);
    Failure GrabKeyboard();
    Failure Record();
    void Run();
    void Close();
    // Runs on the capture thread, inside XRecordProcessReplies.
    static void OnRecorded(XPointer closure, XRecordInterceptData* data);
    void Deliver(const capture::InputEvent& event);
    // The thread's own end; a stop asked for by the owner is not reported.
    void End(Failure why);
    // The grab window lost the focus to another window.
    bool FocusLeft();
};

X11InputCapture::Displays X11InputCapture::FromEnvironment() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return {x != nullptr ? x : "", wayland != nullptr ? wayland : ""};
}

X11InputCapture::X11InputCapture(Post post, Displays displays)
    : post_(std::move(post)), displays_(std::move(displays)) {}

X11InputCapture::~X11InputCapture() {
    Stop();
}

bool X11InputCapture::IsRunning() const {
    return session_ != nullptr && session_->live.load();
}

Failure X11InputCapture::Start(const capture::Options& options, EventSink onEvent, EndSink onEnd) {
    Stop();
    if (displays_.x.empty()) {
        return displays_.wayland.empty() ? Failure::NoDisplay : Failure::WaylandOnly;
    }
    auto session = std::make_shared<Session>();
    session->post = post_;
    session->options = options;
    session->onEvent = std::move(onEvent);
    session->onEnd = std::move(onEnd);
    Failure failure = session->Open(displays_.x);
    if (failure == Failure::Ok && options.keys && options.consumeKeys) {
        failure = session->GrabKeyboard();
    }
    if (failure == Failure::Ok) {
        failure = session->Record();
    }
    if (failure == Failure::Ok) {
        session->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (session->stopFd < 0) {
            failure = Failure::NotAvailable;
        }
    }
    if (failure != Failure::Ok) {
        session->Close();
        diag::Write("input capture cannot start");
        return failure;
    }
    session_ = session;
    thread_ = std::thread([session] { session->Run(); });
    return Failure::Ok;
}

void X11InputCapture::Stop() {
    if (session_ == nullptr) {
        return;
    }
    session_->live = false;
    const uint64_t one = 1;
    if (write(session_->stopFd, &one, sizeof one) < 0) {
        diag::Write("input capture: the stop event cannot be set");
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    session_.reset();
}

Failure X11InputCapture::Session::Open(const std::string& name) {
    control = OpenOwnDisplay(name, broken);
    data = control != nullptr ? OpenOwnDisplay(name, broken) : nullptr;
    if (data == nullptr) {
        return Failure::NoDisplay;
    }
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(control, &major, &minor)) {
        return Failure::NoRecord;
    }
    return Failure::Ok;
}

Failure X11InputCapture::Session::GrabKeyboard() {
    // Grabbing on the focus window moves no focus, so the window keeps showing itself active; a grab
    // on any other window would tell it it lost the keyboard.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(control, &focus, &revert);
    const Window root = DefaultRootWindow(control);
    grabWindow = focus == None || focus == PointerRoot ? root : focus;
    int result = XGrabKeyboard(control, grabWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabNotViewable && grabWindow != root) {
        grabWindow = root;
        result = XGrabKeyboard(control, grabWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    }
    if (result != GrabSuccess) {
        grabWindow = 0;
        return Failure::KeyboardGrabbed;
    }
    if (grabWindow != root) {
        XSelectInput(control, grabWindow, FocusChangeMask);
        watchingFocus = true;
    }
    XSync(control, False);
    return Failure::Ok;
}

Failure X11InputCapture::Session::Record() {
    XRecordRange* range = XRecordAllocRange();
    if (range == nullptr) {
        return Failure::NoRecord;
    }
    // One range from the first to the last kind asked for; what lies between is dropped on arrival.
    range->device_events.first = options.keys ? KeyPress : options.buttons ? ButtonPress : MotionNotify;
    range->device_events.last = options.moves ? MotionNotify : options.buttons ? ButtonRelease : KeyRelease;
    XRecordClientSpec clients = XRecordAllClients;
    context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(control, False);
    if (context == 0) {
        return Failure::NoRecord;
    }
    if (!XRecordEnableContextAsync(data, context, &Session::OnRecorded, reinterpret_cast<XPointer>(this))) {
        return Failure::NoRecord;
    }
    XFlush(data);
    return Failure::Ok;
}

void X11InputCapture::Session::Run() {
    Failure ended = Failure::Ok;
    while (ended == Failure::Ok) {
        XRecordProcessReplies(data);
        if (FocusLeft()) {
            ended = Failure::FocusLost;
            break;
        }
        if (broken) {
            ended = Failure::ConnectionLost;
            break;
        }
        pollfd fds[3] = {
            {ConnectionNumber(data), POLLIN, 0}, {ConnectionNumber(control), POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            continue;  // a signal
        }
        if (fds[2].revents != 0) {
            break;
        }
        if ((fds[0].revents | fds[1].revents) & (POLLHUP | POLLERR)) {
            ended = Failure::ConnectionLost;
        }
    }
    Close();
    if (ended != Failure::Ok) {
        End(ended);
    }
}

bool X11InputCapture::Session::FocusLeft() {
    bool left = false;
    while (XPending(control) > 0) {
        XEvent event;
        XNextEvent(control, &event);
        // Focus moving inside the window, or the grab's own focus events, leave it where it is.
        if (watchingFocus && event.type == FocusOut && event.xfocus.window == grabWindow &&
            event.xfocus.mode != NotifyGrab && event.xfocus.mode != NotifyUngrab &&
            event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer) {
            left = true;
        }
    }
    return left;
}

void X11InputCapture::Session::Close() {
    if (control != nullptr && !broken) {
        if (grabWindow != 0) {
            XUngrabKeyboard(control, CurrentTime);
        }
        if (watchingFocus) {
            XSelectInput(control, grabWindow, NoEventMask);
        }
        if (context != 0) {
            XRecordDisableContext(control, context);
            XRecordFreeContext(control, context);
        }
        XSync(control, False);
    }
    grabWindow = 0;
    watchingFocus = false;
    context = 0;
    CloseOwnDisplay(data);
    CloseOwnDisplay(control);
}

void X11InputCapture::Session::OnRecorded(XPointer closure, XRecordInterceptData* recorded) {
    auto* self = reinterpret_cast<Session*>(closure);
    if (recorded->category == XRecordFromServer && recorded->data_len * 4 >= sizeof(xEvent)) {
        const auto* raw = reinterpret_cast<const xEvent*>(recorded->data);
        const int type = raw->u.u.type & 0x7F;
        const unsigned detail = raw->u.u.detail;
        capture::InputEvent event;
        event.timeMs = static_cast<uint32_t>(raw->u.keyButtonPointer.time);
        event.x = raw->u.keyButtonPointer.rootX;
        event.y = raw->u.keyButtonPointer.rootY;
        bool wanted = false;
        if ((type == KeyPress || type == KeyRelease) && self->options.keys) {
            if (const auto code = ScanCodeOfXKey(detail)) {
                event.kind = capture::EventKind::Key;
                event.down = type == KeyPress;
                event.scan = code->scan;
                event.extended = code->extended;
                wanted = true;
            }
        } else if ((type == ButtonPress || type == ButtonRelease) && self->options.buttons) {
            if (const auto messages = MessagesOfXButton(detail)) {
                event.kind = capture::EventKind::Button;
                event.down = type == ButtonPress;
                event.message = event.down ? messages->down : messages->up;
                event.mouseData = messages->mouseData;
                wanted = true;
            }
        } else if (type == MotionNotify && self->options.moves) {
            event.kind = capture::EventKind::Move;
            wanted = true;
        }
        if (wanted) {
            self->Deliver(event);
        }
    }
    XRecordFreeData(recorded);
}

void X11InputCapture::Session::Deliver(const capture::InputEvent& event) {
    post([self = shared_from_this(), event] {
        if (self->live && self->onEvent) {
            self->onEvent(event);
        }
    });
}

void X11InputCapture::Session::End(Failure why) {
    post([self = shared_from_this(), why] {
        if (self->live.exchange(false) && self->onEnd) {
            self->onEnd(why);
        }
    });
}

}  // namespace platform
