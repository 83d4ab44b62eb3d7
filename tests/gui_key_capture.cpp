// A key pressed into the key assignment field on screen: the real program captures it from the X server,
// the lock keys keep working meanwhile, and the keyboard is never left held by it.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/gui_session.h"
// Last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace {

using guitest::WaitUntil;
using namespace std::chrono_literals;

// Whether a client of our own could take the keyboard now, as a menu or a screen locker would.
bool KeyboardFree(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return false;
    }
    const bool free = XGrabKeyboard(x, DefaultRootWindow(x), False, GrabModeAsync, GrabModeAsync,
                                    CurrentTime) == GrabSuccess;
    XUngrabKeyboard(x, CurrentTime);
    XCloseDisplay(x);
    return free;
}

// Holds the keyboard as another program would, until it goes.
class KeyboardHolder {
  public:
    explicit KeyboardHolder(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
        held_ = x_ != nullptr && XGrabKeyboard(x_, DefaultRootWindow(x_), False, GrabModeAsync, GrabModeAsync,
                                               CurrentTime) == GrabSuccess;
        if (x_ != nullptr) {
            XSync(x_, False);
        }
    }
    ~KeyboardHolder() {
        if (x_ != nullptr) {
            XCloseDisplay(x_);
        }
    }
    bool Held() const { return held_; }

  private:
    Display* x_;
    bool held_ = false;
};

class KeyCaptureGuiTest : public guitest::SessionTest {
  protected:
    std::string ReadKeys() const { return session_->Tool({MS_CTL_BINARY, "sim", "read-keys", "mouse"}).out; }
    bool CapsLockOn() const {
        return session_->Tool({"xset", "q"}).out.find("Caps Lock:   on") != std::string::npos;
    }
    // The mouse's page, key 3 picked and its function switched to a keyboard key.
    void OpenKeyboardPage() {
        ASSERT_TRUE(WaitUntil([&] { return session_->VisibleMainWindows().size() == 1; }));
        ASSERT_TRUE(session_->WaitForControl("DPI_slider_4")) << session_->ProgramErrors(1);
        ASSERT_TRUE(session_->ClickControl("key_Op_tab"));
        ASSERT_TRUE(session_->ClickControl("key_3"));
        ASSERT_TRUE(session_->ClickControl("keyset_function_combo"));
        ASSERT_TRUE(session_->ClickText("Keyboard key"));
        ASSERT_TRUE(session_->WaitForControl("keyset_keyboard_text_edit"));
    }
    bool Capturing() const { return !KeyboardFree(session_->DisplayName()); }
};

TEST_F(KeyCaptureGuiTest, CtrlCPressedIntoTheFieldIsWhatApplyWrites) {
    auto program = session_->StartProgram({"--virtual", "mouse"});
    OpenKeyboardPage();
    const std::string factory = ReadKeys();
    ASSERT_NE(factory.find("3 101000\n"), std::string::npos) << factory;
    EXPECT_FALSE(session_->WaitForControl("keyset_keyboard_key_combo", guitest::XSession::Usable, "", 0ms))
        << "the list is for when keys cannot be captured";

    ASSERT_TRUE(session_->ClickControl("keyset_keyboard_text_edit"));
    ASSERT_TRUE(WaitUntil([&] { return Capturing(); }));
    // The lock keys go on working for the whole desktop while keys are captured.
    const bool capsBefore = CapsLockOn();
    ASSERT_EQ(session_->Tool({"xdotool", "key", "Caps_Lock"}).code, 0);
    EXPECT_TRUE(WaitUntil([&] { return CapsLockOn() != capsBefore; }));
    ASSERT_EQ(session_->Tool({"xdotool", "key", "ctrl+c"}).code, 0);
    EXPECT_TRUE(session_->WaitForControl("keyset_keyboard_text_edit",
                                         [](const guitest::UiControl& c) { return c.text == "C"; }));

    ASSERT_TRUE(session_->ClickControl("key_butt_prosave"));
    std::string expected = factory;
    expected.replace(expected.find("3 101000"), 8, "3 200106");
    EXPECT_TRUE(WaitUntil([&] { return ReadKeys() == expected; })) << ReadKeys();

    program->Signal(SIGTERM);
    const auto code = program->Wait(15s);
    EXPECT_TRUE(code && *code == 0);
    EXPECT_TRUE(KeyboardFree(session_->DisplayName()));
}

TEST_F(KeyCaptureGuiTest, HeldKeyboardIsSaidAndAKillLeavesItFree) {
    auto program = session_->StartProgram({"--virtual", "mouse"});
    OpenKeyboardPage();
    {
        KeyboardHolder locker(session_->DisplayName());
        ASSERT_TRUE(locker.Held());
        ASSERT_TRUE(session_->ClickControl("keyset_keyboard_text_edit"));
        const auto message = session_->WaitForControl(
            "MessageText", [](const guitest::UiControl& c) { return c.visible; }, "MsgWnd");
        ASSERT_TRUE(message);
        EXPECT_NE(message->text.find("another program holds the keyboard"), std::string::npos)
            << message->text;
        ASSERT_TRUE(session_->ClickControl("confirm_btn", 1, "MsgWnd"));
        EXPECT_TRUE(session_->WaitForControl("keyset_keyboard_key_combo"));
    }

    // With the keyboard free again the field captures; a program killed meanwhile leaves it free.
    ASSERT_TRUE(session_->ClickControl("keyset_function_combo"));
    ASSERT_TRUE(session_->ClickText("Keyboard key"));
    ASSERT_TRUE(session_->ClickControl("keyset_keyboard_text_edit"));
    ASSERT_TRUE(WaitUntil([&] { return Capturing(); }));
    program->Signal(SIGKILL);
    ASSERT_TRUE(program->Wait(15s));
    EXPECT_TRUE(WaitUntil([&] { return KeyboardFree(session_->DisplayName()); }));
}

}  // namespace
