// The key assignment field on the real main window with a played capture: what each pressed key or
// combination becomes, when the capture runs, and what the user is told when it cannot.
#include <gmock/gmock.h>

#include "panels/KeySetControlUI.h"
#include "tests/FakeInputCapture.h"
#include "tests/app_routes_fixture.h"
#include "ui/Button.h"
#include "ui/List.h"

namespace windowtest {
namespace {

using capture::Failure;

class KeyCaptureTest : public RoutesTest {
  protected:
    // Connect runs first, and then the fake replaces the window's capture before anything can
    // start one. The window owns the fake, and the fixture keeps only a raw pointer to drive it.
    void SetUp() override {
        RoutesTest::SetUp();
        Connect();
        auto fake = std::make_unique<capturetest::FakeInputCapture>();
        capture = fake.get();
        window->UseInputCapture(std::move(fake));
        keySet = mouse->KeySetPanel();
        ASSERT_NE(keySet, nullptr);
    }
    // Key 3 picked, its function switched to a keyboard key, and the key field entered.
    void EnterKeyField() {
        Find("key_3")->Click();
        auto* functions = Find<ui::Combo>("keyset_function_combo");
        functions->SelectItem(keySet->FindFunctionEntry(keyset::kPageKeyboard), false, true);
        Find<ui::Option>("key_ComBox_check_0")->Selected(true, true);
        // Giving the field focus is what starts the capture, as the IsRunning checks below rely
        // on.
        Field()->SetFocus();
    }
    ui::Edit* Field() { return Find<ui::Edit>(CKeySetControlUI::kKeyCaptureEdit); }
    std::array<uint8_t, 3> Key3() const { return mouse->Keys()[3].assignment; }
    // Clearing the window's focus takes it from the field, which stops the capture.
    void LeaveField() { window->GetPaintManager().SetFocus(nullptr); }

    capturetest::FakeInputCapture* capture = nullptr;
    CKeySetControlUI* keySet = nullptr;
};

TEST_F(KeyCaptureTest, PressedKeysBecomeTheAssignment) {
    struct Keystroke {
        uint32_t scan;
        bool extended;
    };
    struct Case {
        const char* what;
        std::vector<Keystroke> pressed;
        std::array<uint8_t, 3> code;  // {} : what was there stays
        const char* shown;            // the key's name after "keyboard_key_"; nullptr: what was there
    };
    // As these cases show, the first byte is always 0x20 and the middle byte follows the modifier
    // held: 0x01 for either Ctrl, 0x02 for Shift, 0x08 for left Windows, and 0x00 with none. The
    // third byte is the last key pressed, and the extended flag tells Num Lock from Pause.
    const Case cases[] = {
        {"Ctrl+C", {{0x1D, false}, {0x2E, false}}, {0x20, 0x01, 0x06}, "C"},
        {"right Ctrl selects the Ctrl option", {{0x1D, true}, {0x30, false}}, {0x20, 0x01, 0x05}, "B"},
        {"right Shift selects the Shift option", {{0x36, true}, {0x3F, false}}, {0x20, 0x02, 0x3E}, "F5"},
        {"left Windows", {{0x5B, true}, {0x12, false}}, {0x20, 0x08, 0x08}, "E"},
        {"Num Lock, not Pause", {{0x45, true}}, {0x20, 0x00, 0x53}, "Num Lock"},
        {"Pause", {{0x45, false}}, {0x20, 0x00, 0x48}, "Pause"},
        {"keypad Enter", {{0x1C, true}}, {0x20, 0x00, 0x58}, "Num Enter"},
        {"the last key wins", {{0x1E, false}, {0x30, false}}, {0x20, 0x00, 0x05}, "B"},
        {"a key no table knows changes nothing", {{0x54, false}}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnterKeyField();
        ASSERT_TRUE(capture->IsRunning());
        EXPECT_TRUE(capture->LastOptions().consumeKeys);
        const auto before = Key3();
        const std::string shownBefore = Field()->GetText();
        // All keys go down before any goes up, so a modifier is still held when the last key
        // arrives.
        for (const Keystroke& k : c.pressed) {
            capture->Key(k.scan, k.extended, true);
        }
        for (const Keystroke& k : c.pressed) {
            capture->Key(k.scan, k.extended, false);
        }
        // When no name is expected, both the assignment and the field's text must be exactly what
        // they were before the keys.
        EXPECT_EQ(Key3(), c.shown != nullptr ? c.code : before);
        EXPECT_EQ(Field()->GetText(), c.shown != nullptr
                                          ? resources.GetText(std::string("keyboard_key_") + c.shown).value()
                                          : shownBefore);
        LeaveField();
        EXPECT_FALSE(capture->IsRunning());
        // Cancel drops this case's unsaved change before the next case enters the field again.
        Find("key_butt_keycancel")->Click();
    }
    // No key in any case may raise a message box.
    EXPECT_THAT(boxes_->shown, testing::IsEmpty());
}

TEST_F(KeyCaptureTest, CaptureRunsOnlyWhileTheFieldHasTheFocusInAnActiveWindow) {
    // The starts count runs 1 here, 2 at the first reactivation, and 3 at the reactivation after
    // FocusLost. Once the field has lost focus, activation starts nothing.
    EnterKeyField();
    ASSERT_TRUE(capture->IsRunning());
    window->SendMessage(ui::kMsgActivate, 0);
    EXPECT_FALSE(capture->IsRunning());
    window->SendMessage(ui::kMsgActivate, 1);
    EXPECT_TRUE(capture->IsRunning()) << "back with the window";

    // The capture found the focus gone before the window heard of it.
    capture->EndByItself(Failure::FocusLost);
    window->SendMessage(ui::kMsgActivate, 0);
    window->SendMessage(ui::kMsgActivate, 1);
    EXPECT_TRUE(capture->IsRunning());

    LeaveField();
    window->SendMessage(ui::kMsgActivate, 0);
    window->SendMessage(ui::kMsgActivate, 1);
    EXPECT_FALSE(capture->IsRunning());
    EXPECT_EQ(capture->starts, 3);
}

TEST_F(KeyCaptureTest, ACaptureThatCannotStartIsSaidAndTheKeyListOffered) {
    EXPECT_FALSE(Find("keyset_keyboard_key_combo")->IsVisible());
    // Each failure a capture can report maps to its own language text, shown once in a message
    // box.
    const std::pair<Failure, const char*> cases[] = {
        {Failure::KeyboardGrabbed, "keyset_capture_grabbed"},
        {Failure::WaylandOnly, "keyset_capture_wayland"},
        {Failure::NoDisplay, "keyset_capture_no_display"},
        {Failure::NoRecord, "keyset_capture_no_record"},
    };
    for (const auto& [failure, text] : cases) {
        SCOPED_TRACE(text);
        capture->failure = failure;
        boxes_->shown.clear();
        EnterKeyField();
        // The loop is pumped until a box has been shown, with no assumption that EnterKeyField
        // shows it directly.
        ASSERT_TRUE(PumpUntil([&] { return !boxes_->shown.empty(); }));
        EXPECT_EQ(boxes_->shown, std::vector<std::string>{resources.GetText(text).value()});
        EXPECT_TRUE(Find("keyset_keyboard_key_combo")->IsVisible());
        LeaveField();
    }
    // The list then does the capture's work.
    Find<ui::Combo>("keyset_keyboard_key_combo")->SelectItem(2, false, true);
    // Choosing row 2 of the key list writes 0x06 into the third byte, the same code the captured C
    // gave.
    EXPECT_EQ(Key3()[2], 0x06);
}

}  // namespace
}  // namespace windowtest
