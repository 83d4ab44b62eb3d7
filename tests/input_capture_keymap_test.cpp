// What X reports, turned into the rows of the code tables the program names keys and buttons by.
#include <gtest/gtest.h>

#include "macro/KeyCodeTable.h"
#include "platform/linux/X11KeyMap.h"

namespace {

// Each X keycode goes through ScanCodeOfXKey to a scan code and extended flag, then through
// FindKeyByKeystroke to a row index. Where no row is expected, either step may come back empty.
TEST(X11KeyMapTest, KeysReachTheRowsOfTheKeyCodeTable) {
    struct Case {
        unsigned keycode;
        const char* row;  // text id of the key code table row, nullptr for none
    };
    // Left and right variants of Ctrl, Shift, Alt and Win, and the keypad keys next to their
    // main-block twins, must land on different rows, so the extended flag has to be right.
    const Case cases[] = {
        {9, "keyboard_key_Esc"},
        {37, "keyboard_key_LCtrl"},
        {105, "keyboard_key_RCtrl"},
        {50, "keyboard_key_LShift"},
        {62, "keyboard_key_RShift"},
        {64, "keyboard_key_LAlt"},
        {108, "keyboard_key_RAlt"},
        {133, "keyboard_key_LWin"},
        {134, "keyboard_key_RWin"},
        {38, "keyboard_key_A"},
        {54, "keyboard_key_C"},
        {96, "keyboard_key_F12"},
        {77, "keyboard_key_Num Lock"},
        {127, "keyboard_key_Pause"},
        {106, "keyboard_key_Num /"},
        {63, "keyboard_key_Num *"},
        {104, "keyboard_key_Num Enter"},
        {36, "keyboard_key_Enter"},
        {107, "keyboard_key_Print Scr"},
        {78, "keyboard_key_Scroll Lock"},
        {66, "keyboard_key_Caplk"},
        {110, "keyboard_key_Home"},
        {79, "keyboard_key_Num 7"},
        {119, "keyboard_key_Delete"},
        {91, "keyboard_key_Decimal"},
        {135, "keyboard_key_App"},
        {94, "keyboard_key_K45"},
        {97, "keyboard_key_K56"},
        {132, "keyboard_key_K14"},
        {130, "keyboard_key_K151"},
        {8, nullptr},
        {121, nullptr},
        {255, nullptr},
    };
    // The row found is an index into this table.
    const auto table = keycodes::KeyCodeTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keycode);
        const auto code = platform::ScanCodeOfXKey(c.keycode);
        // A keycode with no scan code skips the lookup and counts as no row.
        const auto row = code ? keycodes::FindKeyByKeystroke(code->scan, code->extended) : std::nullopt;
        if (c.row == nullptr) {
            EXPECT_FALSE(row);
        } else {
            ASSERT_TRUE(row);
            EXPECT_EQ(table[*row].textId, c.row);
        }
    }
}

TEST(X11KeyMapTest, ButtonsReachTheRowsOfTheMouseTableAndTheWheelNone) {
    // Buttons 1 to 3, 8 and 9 are expected to reach a mouse row.
    const std::pair<unsigned, const char*> cases[] = {
        {1, "mouse_key_left"}, {2, "mouse_key_middle"},  {3, "mouse_key_right"},
        {8, "mouse_key_back"}, {9, "mouse_key_forward"},
    };
    const auto table = keycodes::MouseEventTable();
    for (const auto& [button, name] : cases) {
        SCOPED_TRACE(button);
        // The down and up messages, with the same mouseData, must both resolve, and both to the
        // same named row.
        const auto messages = platform::MessagesOfXButton(button);
        ASSERT_TRUE(messages);
        const auto down = keycodes::FindMouseByMessage(messages->down, messages->mouseData);
        const auto up = keycodes::FindMouseByMessage(messages->up, messages->mouseData);
        ASSERT_TRUE(down && up);
        EXPECT_EQ(table[*down].textId, name);
        EXPECT_EQ(table[*up].textId, name);
        // The row found by the down message has the high bit of eventByte set, and the row found
        // by the up message has it clear.
        EXPECT_TRUE(table[*down].eventByte & 0x80);
        EXPECT_FALSE(table[*up].eventByte & 0x80);
    }
    // Buttons 4 to 7 give no messages at all.
    for (unsigned wheel : {4u, 5u, 6u, 7u}) {
        EXPECT_FALSE(platform::MessagesOfXButton(wheel));
    }
}

}  // namespace
