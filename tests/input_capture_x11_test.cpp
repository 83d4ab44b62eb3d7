// The X input capture against a real X server (Xvfb) with input injected through XTEST: what it reports,
// that it consumes keys but not the lock keys' effect, and that it never leaves the keyboard held.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/linux/X11InputCapture.h"
#include "tests/gui_session.h"
// Last: its macros (None, Bool, Status) would break the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using capture::Failure;
using platform::X11InputCapture;
using namespace std::chrono_literals;

// The post callback runs tasks inline, and Start gets no callbacks because it is expected to fail.
// No X name and no Wayland name gives NoDisplay, and only a Wayland name gives WaylandOnly. An X
// name that cannot be reached also gives NoDisplay and leaves the capture stopped.
TEST(X11InputCaptureTest, WithoutAnXDisplayItSaysWhy) {
    auto post = [](std::function<void()> task) { task(); };
    EXPECT_EQ(X11InputCapture(post, {"", ""}).Start({}, {}, {}), Failure::NoDisplay);
    EXPECT_EQ(X11InputCapture(post, {"", "wayland-0"}).Start({}, {}, {}), Failure::WaylandOnly);
    X11InputCapture unreachable(post, {":4711", ""});
    EXPECT_EQ(unreachable.Start({}, {}, {}), Failure::NoDisplay);
    EXPECT_FALSE(unreachable.IsRunning());
}

// The UI loop of these tests: what the capture posts, run on the test's thread.
class TaskQueue {
  public:
    void Post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ready_.notify_all();
    }
    // Runs what arrives until done() holds; a guard against hanging, not a measurement.
    bool RunUntil(const std::function<bool()>& done) {
        // The deadline is fixed once, so the whole run is bounded, not each wait.
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            std::unique_lock lock(mutex_);
            // The predicate form survives spurious wakeups, and it returns false only when the
            // deadline passes with the queue still empty.
            if (!ready_.wait_until(lock, end, [&] { return !tasks_.empty(); })) {
                return false;
            }
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            // The lock is released before the task runs, so a task may Post again without
            // deadlocking.
            lock.unlock();
            task();
        }
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
};

class X11CaptureSessionTest : public guitest::SessionTest {
  protected:
    void SetUp() override {
        guitest::SessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // A second client of the session's display, used to inject input and to check grabs and
        // focus.
        x_ = XOpenDisplay(session_->DisplayName().c_str());
        ASSERT_NE(x_, nullptr);
        // A window of ours with the focus, as the program's has when its field is entered.
        window_ = Window(0, 0);
        XSelectInput(x_, window_, KeyPressMask | KeyReleaseMask | ExposureMask);
        ASSERT_TRUE(ShowAndFocus(window_));
    }
    void TearDown() override {
        // x_ may still be null when SetUp skipped or failed before opening it.
        capture_.reset();
        if (x_ != nullptr) {
            XCloseDisplay(x_);
        }
    }

    bool ShowAndFocus(::Window window) {
        XMapRaised(x_, window);
        XSync(x_, False);
        // Focus is set only after the window is viewable, because X refuses to focus an unviewable
        // window.
        const bool shown = guitest::WaitUntil([&] {
            XWindowAttributes attributes;
            XGetWindowAttributes(x_, window, &attributes);
            return attributes.map_state == IsViewable;
        });
        XSetInputFocus(x_, window, RevertToParent, CurrentTime);
        XSync(x_, False);
        return shown;
    }
    // Mapped without the window manager, which has been seen to take its time.
    ::Window Window(int x, int y) {
        XSetWindowAttributes attributes{};
        // override_redirect keeps the window manager out of mapping and placement.
        attributes.override_redirect = True;
        return XCreateWindow(x_, DefaultRootWindow(x_), x, y, 200, 100, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect, &attributes);
    }

    Failure Start(capture::Options options) {
        // The capture posts every callback into tasks_, so events_ and ended_ are written only
        // while RunUntil runs on the test thread.
        capture_ = std::make_unique<X11InputCapture>(
            [this](std::function<void()> task) { tasks_.Post(std::move(task)); },
            X11InputCapture::Displays{session_->DisplayName(), ""});
        return capture_->Start(
            options, [this](const capture::InputEvent& event) { events_.push_back(event); },
            [this](Failure why) { ended_ = why; });
    }
    void Key(unsigned keycode) {
        // Press and release are sent together, and XSync makes sure the server has both before the
        // call returns.
        XTestFakeKeyEvent(x_, keycode, True, CurrentTime);
        XTestFakeKeyEvent(x_, keycode, False, CurrentTime);
        XSync(x_, False);
    }
    void Button(unsigned button) {
        XTestFakeButtonEvent(x_, button, True, CurrentTime);
        XTestFakeButtonEvent(x_, button, False, CurrentTime);
        XSync(x_, False);
    }
    bool KeyboardFree() {
        // The grab succeeds only if no other client holds the keyboard, and it is released at
        // once.
        const bool free = XGrabKeyboard(x_, DefaultRootWindow(x_), False, GrabModeAsync, GrabModeAsync,
                                        CurrentTime) == GrabSuccess;
        XUngrabKeyboard(x_, CurrentTime);
        XSync(x_, False);
        return free;
    }
    // Key events that reached our own window.
    int KeysSeenByTheWindow() {
        int seen = 0;
        // Drains every queued event and counts only key presses and releases.
        while (XPending(x_) > 0) {
            XEvent event;
            XNextEvent(x_, &event);
            seen += event.type == KeyPress || event.type == KeyRelease;
        }
        return seen;
    }
    bool CapsLockOn() {
        unsigned state = 0;
        XkbGetIndicatorState(x_, XkbUseCoreKbd, &state);
        return (state & 1u) != 0;  // the first indicator is Caps Lock
    }

    Display* x_ = nullptr;
    ::Window window_ = 0;
    TaskQueue tasks_;
    std::unique_ptr<X11InputCapture> capture_;
    std::vector<capture::InputEvent> events_;
    std::optional<Failure> ended_;
};

TEST_F(X11CaptureSessionTest, ReportsKeysAndButtonsAndConsumesTheKeys) {
    capture::Options options;
    options.buttons = true;
    ASSERT_EQ(Start(options), Failure::Ok);
    // While the capture runs, it holds the keyboard.
    EXPECT_FALSE(KeyboardFree());
    // Events queued before the capture started, such as the window's own, are drained so that the
    // later count covers only injected keys.
    KeysSeenByTheWindow();

    Key(105);   // Control_R
    Key(62);    // Shift_R
    Key(77);    // Num_Lock
    Key(54);    // c
    Button(4);  // the wheel: not reported
    Button(8);
    Button(9);
    Button(1);
    // Four keys and three reported buttons, each with a down and an up, make 14 events. Button 4
    // adds none.
    ASSERT_TRUE(tasks_.RunUntil([&] { return events_.size() >= 14; })) << events_.size();

    struct Expected {
        capture::EventKind kind;
        bool down;
        uint32_t scan;
        bool extended;
        uint16_t message;
        uint32_t mouseData;
    };
    using capture::EventKind;
    // Buttons 8 and 9 share one down message and one up message and differ only in the high 16
    // bits of mouseData, which are 1 and 2.
    const Expected expected[] = {
        {EventKind::Key, true, 0x1D, true, 0, 0},
        {EventKind::Key, false, 0x1D, true, 0, 0},
        {EventKind::Key, true, 0x36, true, 0, 0},
        {EventKind::Key, false, 0x36, true, 0, 0},
        {EventKind::Key, true, 0x45, true, 0, 0},
        {EventKind::Key, false, 0x45, true, 0, 0},
        {EventKind::Key, true, 0x2E, false, 0, 0},
        {EventKind::Key, false, 0x2E, false, 0, 0},
        {EventKind::Button, true, 0, false, 0x020B, 1u << 16},
        {EventKind::Button, false, 0, false, 0x020C, 1u << 16},
        {EventKind::Button, true, 0, false, 0x020B, 2u << 16},
        {EventKind::Button, false, 0, false, 0x020C, 2u << 16},
        {EventKind::Button, true, 0, false, 0x0201, 0},
        {EventKind::Button, false, 0, false, 0x0202, 0},
    };
    ASSERT_EQ(events_.size(), std::size(expected));
    for (size_t i = 0; i < events_.size(); ++i) {
        SCOPED_TRACE(i);
        const capture::InputEvent& e = events_[i];
        EXPECT_EQ(e.kind, expected[i].kind);
        EXPECT_EQ(e.down, expected[i].down);
        EXPECT_EQ(e.scan, expected[i].scan);
        EXPECT_EQ(e.extended, expected[i].extended);
        EXPECT_EQ(e.message, expected[i].message);
        EXPECT_EQ(e.mouseData, expected[i].mouseData);
        if (i > 0) {
            // The unsigned difference stays correct across wrap-around, and staying within a
            // minute of the first event shows the times come from the server.
            EXPECT_LT(static_cast<uint32_t>(e.timeMs - events_[0].timeMs), 60000u) << "server time stamps";
        }
    }
    EXPECT_EQ(KeysSeenByTheWindow(), 0) << "captured keys reach no window";

    // After Stop, the keyboard grab must be released.
    capture_->Stop();
    EXPECT_FALSE(capture_->IsRunning());
    EXPECT_TRUE(KeyboardFree());
    // The click on the desktop may have moved the focus; it goes back to the window first.
    XSetInputFocus(x_, window_, RevertToParent, CurrentTime);
    // Keycode 38 is the 'a' key.
    Key(38);
    EXPECT_TRUE(guitest::WaitUntil([&] { return KeysSeenByTheWindow() > 0; }))
        << "keys go to the window again";
    // Stop does not fire the end callback.
    EXPECT_FALSE(ended_) << "a stop asked for is not an end of its own";
}

TEST_F(X11CaptureSessionTest, CapsLockStillTogglesWhileKeysAreConsumed) {
    ASSERT_EQ(Start({}), Failure::Ok);
    const bool before = CapsLockOn();
    // Keycode 66 is Caps Lock. The indicator must flip even though the capture consumes the key,
    // and the key still yields a down and an up with scan 0x3A.
    Key(66);
    EXPECT_TRUE(guitest::WaitUntil([&] { return CapsLockOn() != before; }));
    ASSERT_TRUE(tasks_.RunUntil([&] { return events_.size() == 2; }));
    EXPECT_EQ(events_[0].scan, 0x3Au);
}

TEST_F(X11CaptureSessionTest, AKeyboardHeldElsewhereIsSaidAndTheFocusLeavingEndsTheCapture) {
    Display* other = XOpenDisplay(session_->DisplayName().c_str());
    ASSERT_NE(other, nullptr);
    // Another client holds the keyboard first, so Start must report KeyboardGrabbed and stay
    // stopped.
    ASSERT_EQ(
        XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime),
        GrabSuccess);
    XSync(other, False);
    EXPECT_EQ(Start({}), Failure::KeyboardGrabbed);
    EXPECT_FALSE(capture_->IsRunning());
    // Closing that connection ends its grab, so the next Start can succeed.
    XCloseDisplay(other);

    ASSERT_EQ(Start({}), Failure::Ok);
    // Another window takes the focus, as a click elsewhere makes the window manager do.
    ASSERT_TRUE(ShowAndFocus(Window(300, 0)));
    ASSERT_TRUE(tasks_.RunUntil([&] { return ended_.has_value(); }));
    EXPECT_EQ(*ended_, Failure::FocusLost);
    EXPECT_FALSE(capture_->IsRunning());
    EXPECT_TRUE(KeyboardFree());
}

}  // namespace
