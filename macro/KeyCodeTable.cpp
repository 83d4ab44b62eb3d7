/*
 * Holds the constant tables that tie keys, mouse buttons and moves, device function codes and
 * multimedia usages to text ids and device codes. It also holds the lookups that turn a captured
 * keystroke, a mouse message or a stored macro event into a row index. Callers get an index rather
 * than a row and read the columns through the span accessors, so each index is only meaningful
 * against the table it was searched in. The lookups rely on row order: modifier rows come before
 * the other keys, mouse rows 0-9 are down and up pairs, and rows 10-13 are moves.
 */
#include "macro/KeyCodeTable.h"

#include <array>

namespace keycodes {
namespace {

// Text id, kind, code 1, code 2, scan code, extended flag; the trailing number is the row index.
constexpr std::array<KeyCodeRow, kKeyCodeRows> kKeyCodes = {{
    {"keyboard_key_LCtrl", 0x20, 0x01, 0x00, 0x1D, false},                // 0
    {"keyboard_key_LShift", 0x20, 0x02, 0x00, 0x2A, false},               // 1
    {"keyboard_key_LAlt", 0x20, 0x04, 0x00, 0x38, false},                 // 2
    {"keyboard_key_LWin", 0x20, 0x08, 0x00, 0x5B, true},                  // 3
    {"keyboard_key_RCtrl", 0x20, 0x10, 0x00, 0x1D, true},                 // 4
    {"keyboard_key_RShift", 0x20, 0x20, 0x00, 0x36, true},                // 5
    {"keyboard_key_RAlt", 0x20, 0x40, 0x00, 0x38, true},                  // 6
    {"keyboard_key_RWin", 0x20, 0x80, 0x00, 0x5C, true},                  // 7
    {"keyboard_key_A", 0x20, 0x00, 0x04, 0x1E, false},                    // 8
    {"keyboard_key_B", 0x20, 0x00, 0x05, 0x30, false},                    // 9
    {"keyboard_key_C", 0x20, 0x00, 0x06, 0x2E, false},                    // 10
    {"keyboard_key_D", 0x20, 0x00, 0x07, 0x20, false},                    // 11
    {"keyboard_key_E", 0x20, 0x00, 0x08, 0x12, false},                    // 12
    {"keyboard_key_F", 0x20, 0x00, 0x09, 0x21, false},                    // 13
    {"keyboard_key_G", 0x20, 0x00, 0x0A, 0x22, false},                    // 14
    {"keyboard_key_H", 0x20, 0x00, 0x0B, 0x23, false},                    // 15
    {"keyboard_key_I", 0x20, 0x00, 0x0C, 0x17, false},                    // 16
    {"keyboard_key_J", 0x20, 0x00, 0x0D, 0x24, false},                    // 17
    {"keyboard_key_K", 0x20, 0x00, 0x0E, 0x25, false},                    // 18
    {"keyboard_key_L", 0x20, 0x00, 0x0F, 0x26, false},                    // 19
    {"keyboard_key_M", 0x20, 0x00, 0x10, 0x32, false},                    // 20
    {"keyboard_key_N", 0x20, 0x00, 0x11, 0x31, false},                    // 21
    {"keyboard_key_O", 0x20, 0x00, 0x12, 0x18, false},                    // 22
    {"keyboard_key_P", 0x20, 0x00, 0x13, 0x19, false},                    // 23
    {"keyboard_key_Q", 0x20, 0x00, 0x14, 0x10, false},                    // 24
    {"keyboard_key_R", 0x20, 0x00, 0x15, 0x13, false},                    // 25
    {"keyboard_key_S", 0x20, 0x00, 0x16, 0x1F, false},                    // 26
    {"keyboard_key_T", 0x20, 0x00, 0x17, 0x14, false},                    // 27
    {"keyboard_key_U", 0x20, 0x00, 0x18, 0x16, false},                    // 28
    {"keyboard_key_V", 0x20, 0x00, 0x19, 0x2F, false},                    // 29
    {"keyboard_key_W", 0x20, 0x00, 0x1A, 0x11, false},                    // 30
    {"keyboard_key_X", 0x20, 0x00, 0x1B, 0x2D, false},                    // 31
    {"keyboard_key_Y", 0x20, 0x00, 0x1C, 0x15, false},                    // 32
    {"keyboard_key_Z", 0x20, 0x00, 0x1D, 0x2C, false},                    // 33
    {"keyboard_key_1", 0x20, 0x00, 0x1E, 0x02, false},                    // 34
    {"keyboard_key_2", 0x20, 0x00, 0x1F, 0x03, false},                    // 35
    {"keyboard_key_3", 0x20, 0x00, 0x20, 0x04, false},                    // 36
    {"keyboard_key_4", 0x20, 0x00, 0x21, 0x05, false},                    // 37
    {"keyboard_key_5", 0x20, 0x00, 0x22, 0x06, false},                    // 38
    {"keyboard_key_6", 0x20, 0x00, 0x23, 0x07, false},                    // 39
    {"keyboard_key_7", 0x20, 0x00, 0x24, 0x08, false},                    // 40
    {"keyboard_key_8", 0x20, 0x00, 0x25, 0x09, false},                    // 41
    {"keyboard_key_9", 0x20, 0x00, 0x26, 0x0A, false},                    // 42
    {"keyboard_key_0", 0x20, 0x00, 0x27, 0x0B, false},                    // 43
    {"keyboard_key_Enter", 0x20, 0x00, 0x28, 0x1C, false},                // 44
    {"keyboard_key_Esc", 0x20, 0x00, 0x29, 0x01, false},                  // 45
    {"keyboard_key_BackSpace", 0x20, 0x00, 0x2A, 0x0E, false},            // 46
    {"keyboard_key_Tab", 0x20, 0x00, 0x2B, 0x0F, false},                  // 47
    {"keyboard_key_Space", 0x20, 0x00, 0x2C, 0x39, false},                // 48
    {"keyboard_key_-", 0x20, 0x00, 0x2D, 0x0C, false},                    // 49
    {"keyboard_key_=", 0x20, 0x00, 0x2E, 0x0D, false},                    // 50
    {"keyboard_key_[", 0x20, 0x00, 0x2F, 0x1A, false},                    // 51
    {"keyboard_key_]", 0x20, 0x00, 0x30, 0x1B, false},                    // 52
    {"keyboard_key_xiegang", 0x20, 0x00, 0x31, 0x2B, false},              // 53
    {"keyboard_key_;", 0x20, 0x00, 0x33, 0x27, false},                    // 54
    {"keyboard_key_'", 0x20, 0x00, 0x34, 0x28, false},                    // 55
    {"keyboard_key_`", 0x20, 0x00, 0x35, 0x29, false},                    // 56
    {"keyboard_key_<", 0x20, 0x00, 0x36, 0x33, false},                    // 57
    {"keyboard_key_.", 0x20, 0x00, 0x37, 0x34, false},                    // 58
    {"keyboard_key_/", 0x20, 0x00, 0x38, 0x35, false},                    // 59
    {"keyboard_key_Caplk", 0x20, 0x00, 0x39, 0x3A, false},                // 60
    {"keyboard_key_F1", 0x20, 0x00, 0x3A, 0x3B, false},                   // 61
    {"keyboard_key_F2", 0x20, 0x00, 0x3B, 0x3C, false},                   // 62
    {"keyboard_key_F3", 0x20, 0x00, 0x3C, 0x3D, false},                   // 63
    {"keyboard_key_F4", 0x20, 0x00, 0x3D, 0x3E, false},                   // 64
    {"keyboard_key_F5", 0x20, 0x00, 0x3E, 0x3F, false},                   // 65
    {"keyboard_key_F6", 0x20, 0x00, 0x3F, 0x40, false},                   // 66
    {"keyboard_key_F7", 0x20, 0x00, 0x40, 0x41, false},                   // 67
    {"keyboard_key_F8", 0x20, 0x00, 0x41, 0x42, false},                   // 68
    {"keyboard_key_F9", 0x20, 0x00, 0x42, 0x43, false},                   // 69
    {"keyboard_key_F10", 0x20, 0x00, 0x43, 0x44, false},                  // 70
    {"keyboard_key_F11", 0x20, 0x00, 0x44, 0x57, false},                  // 71
    {"keyboard_key_F12", 0x20, 0x00, 0x45, 0x58, false},                  // 72
    {"keyboard_key_Print Scr", 0x20, 0x00, 0x46, 0x37, true},             // 73
    {"keyboard_key_Scroll Lock", 0x20, 0x00, 0x47, 0x46, false},          // 74
    {"keyboard_key_Pause", 0x20, 0x00, 0x48, 0x45, false},                // 75
    {"keyboard_key_Insert", 0x20, 0x00, 0x49, 0x52, true},                // 76
    {"keyboard_key_Home", 0x20, 0x00, 0x4A, 0x47, true},                  // 77
    {"keyboard_key_Page Up", 0x20, 0x00, 0x4B, 0x49, true},               // 78
    {"keyboard_key_Delete", 0x20, 0x00, 0x4C, 0x53, true},                // 79
    {"keyboard_key_End", 0x20, 0x00, 0x4D, 0x4F, true},                   // 80
    {"keyboard_key_Page Down", 0x20, 0x00, 0x4E, 0x51, true},             // 81
    {"keyboard_key_Right", 0x20, 0x00, 0x4F, 0x4D, true},                 // 82
    {"keyboard_key_Left", 0x20, 0x00, 0x50, 0x4B, true},                  // 83
    {"keyboard_key_Down", 0x20, 0x00, 0x51, 0x50, true},                  // 84
    {"keyboard_key_Up", 0x20, 0x00, 0x52, 0x48, true},                    // 85
    {"keyboard_key_Num Lock", 0x20, 0x00, 0x53, 0x45, true},              // 86
    {"keyboard_key_Num /", 0x20, 0x00, 0x54, 0x35, true},                 // 87
    {"keyboard_key_Num *", 0x20, 0x00, 0x55, 0x37, false},                // 88
    {"keyboard_key_Num -", 0x20, 0x00, 0x56, 0x4A, false},                // 89
    {"keyboard_key_Num +", 0x20, 0x00, 0x57, 0x4E, false},                // 90
    {"keyboard_key_Num Enter", 0x20, 0x00, 0x58, 0x1C, true},             // 91
    {"keyboard_key_Num 1", 0x20, 0x00, 0x59, 0x4F, false},                // 92
    {"keyboard_key_Num 2", 0x20, 0x00, 0x5A, 0x50, false},                // 93
    {"keyboard_key_Num 3", 0x20, 0x00, 0x5B, 0x51, false},                // 94
    {"keyboard_key_Num 4", 0x20, 0x00, 0x5C, 0x4B, false},                // 95
    {"keyboard_key_Num 5", 0x20, 0x00, 0x5D, 0x4C, false},                // 96
    {"keyboard_key_Num 6", 0x20, 0x00, 0x5E, 0x4D, false},                // 97
    {"keyboard_key_Num 7", 0x20, 0x00, 0x5F, 0x47, false},                // 98
    {"keyboard_key_Num 8", 0x20, 0x00, 0x60, 0x48, false},                // 99
    {"keyboard_key_Num 9", 0x20, 0x00, 0x61, 0x49, false},                // 100
    {"keyboard_key_Num 0", 0x20, 0x00, 0x62, 0x52, false},                // 101
    {"keyboard_key_Decimal", 0x20, 0x00, 0x63, 0x53, false},              // 102
    {"keyboard_key_App", 0x20, 0x00, 0x65, 0x5D, true},                   // 103
    {"keyboard_key_K45", 0x20, 0x00, 0x64, 0x56, false},                  // 104
    {"keyboard_key_K56", 0x20, 0x00, 0x87, 0x73, false},                  // 105
    {"keyboard_key_K14", 0x20, 0x00, 0x89, 0x7D, false},                  // 106
    {"keyboard_key_K107", 0x20, 0x00, 0x85, 0x7E, false},                 // 107
    {"keyboard_key_K131", 0x20, 0x00, 0x8B, 0x7B, false},                 // 108
    {"keyboard_key_K132", 0x20, 0x00, 0x8A, 0x79, false},                 // 109
    {"keyboard_key_K133", 0x20, 0x00, 0x88, 0x70, false},                 // 110
    {"keyboard_key_K150", 0x20, 0x00, 0x91, 0x71, false},                 // 111
    {"keyboard_key_K151", 0x20, 0x00, 0x90, 0x72, false},                 // 112
    {"keyboard_key_Launch App2", 0x30, 0x92, 0x01, 0x00, false},          // 113
    {"keyboard_key_Browaer Home", 0x30, 0x23, 0x02, 0x00, false},         // 114
    {"keyboard_key_Media Play Pause", 0x30, 0xCD, 0x00, 0x00, false},     // 115
    {"keyboard_key_Browser Search", 0x30, 0x21, 0x02, 0x00, false},       // 116
    {"keyboard_key_Launch Mail", 0x30, 0x8A, 0x01, 0x00, false},          // 117
    {"keyboard_key_Volume Up", 0x30, 0xE9, 0x00, 0x00, false},            // 118
    {"keyboard_key_Volume Mute", 0x30, 0xE2, 0x00, 0x00, false},          // 119
    {"keyboard_key_Media Stop", 0x30, 0xB7, 0x00, 0x00, false},           // 120
    {"keyboard_key_Volume Down", 0x30, 0xEA, 0x00, 0x00, false},          // 121
    {"keyboard_key_Browser Favorites", 0x30, 0x2A, 0x02, 0x00, false},    // 122
    {"keyboard_key_Browser ForWard", 0x30, 0x25, 0x02, 0x00, false},      // 123
    {"keyboard_key_Browser Back", 0x30, 0x24, 0x02, 0x00, false},         // 124
    {"keyboard_key_Media Prev Track", 0x30, 0xB6, 0x00, 0x00, false},     // 125
    {"keyboard_key_Media Next Track", 0x30, 0xB5, 0x00, 0x00, false},     // 126
    {"keyboard_key_Computer", 0x30, 0x94, 0x01, 0x00, false},             // 127
    {"keyboard_key_Browser Refresh", 0x30, 0x27, 0x02, 0x00, false},      // 128
    {"wed_stop", 0x30, 0x26, 0x02, 0x00, false},                          // 129
    {"keyboard_key_Launch Media Select", 0x30, 0x83, 0x01, 0x00, false},  // 130
    {"keyboard_key_Power", 0x40, 0x01, 0x00, 0x00, false},                // 131
    {"keyboard_key_Sleep", 0x40, 0x02, 0x00, 0x00, false},                // 132
    {"keyboard_key_Wakeup", 0x40, 0x04, 0x00, 0x00, false},               // 133
    {"keyboard_key_M1", 0xD0, 0xA2, 0x01, 0x00, false},                   // 134
    {"keyboard_key_M2", 0xD0, 0xA2, 0x02, 0x00, false},                   // 135
    {"keyboard_key_M3", 0xD0, 0xA2, 0x03, 0x00, false},                   // 136
    {"keyboard_key_M4", 0xD0, 0xA2, 0x04, 0x00, false},                   // 137
    {"keyboard_key_M5", 0xD0, 0xA2, 0x05, 0x00, false},                   // 138
    {"keyboard_key_FN", 0xA0, 0x01, 0x00, 0x00, false},                   // 139
    {"keyboard_key_GM", 0xA0, 0x1B, 0x00, 0x00, false},                   // 140
}};

// Columns are message, button bit, event byte and text id. The lookups below use row positions.
// Rows 0-5 are left, right and middle, each down then up. Rows 6-7 are forward and 8-9 are back;
// both pairs use the extra-button messages and are told apart only by the mouse data. Rows 10-13
// are the four move directions and row 14 is the wheel. Bit 0x80 of the event byte marks the down
// row of a button pair and the left and up directions of a move.
constexpr std::array<MouseEventRow, kMouseEventRows> kMouseEvents = {{
    {kMsgLeftDown, 0x01, 0x81, "mouse_key_left"},
    {kMsgLeftUp, 0x01, 0x01, "mouse_key_left"},
    {kMsgRightDown, 0x02, 0x81, "mouse_key_right"},
    {kMsgRightUp, 0x02, 0x01, "mouse_key_right"},
    {kMsgMiddleDown, 0x04, 0x81, "mouse_key_middle"},
    {kMsgMiddleUp, 0x04, 0x01, "mouse_key_middle"},
    {kMsgExtraDown, 0x10, 0x81, "mouse_key_forward"},
    {kMsgExtraUp, 0x10, 0x01, "mouse_key_forward"},
    {kMsgExtraDown, 0x08, 0x81, "mouse_key_back"},
    {kMsgExtraUp, 0x08, 0x01, "mouse_key_back"},
    {kEventMoveX, 0x00, 0x84, "mouse_move_to_left_text"},
    {kEventMoveX, 0x00, 0x04, "mouse_move_to_right_text"},
    {kEventMoveY, 0x00, 0x85, "mouse_move_to_up_text"},
    {kEventMoveY, 0x00, 0x05, "mouse_move_to_down_text"},
    {kMsgWheel, 0x00, 0x00, "mouse_cursor_text"},
}};

// Type, parameter 1 mask and value, parameter 2 mask and value, text id.
constexpr FunctionNameRow kFunctionNames[] = {
    {0x10, 0xFF, 0x01, 0x00, 0x00, "mouse_key_left"},
    {0x10, 0xFF, 0x04, 0x00, 0x00, "mouse_key_middle"},
    {0x10, 0xFF, 0x02, 0x00, 0x00, "mouse_key_right"},
    {0x10, 0xFF, 0x10, 0x00, 0x00, "mouse_key_forward"},
    {0x10, 0xFF, 0x08, 0x00, 0x00, "mouse_key_back"},
    {0x11, 0x00, 0x00, 0x80, 0x00, "mouse_key_left_Swing"},
    {0x11, 0x00, 0x00, 0x80, 0x80, "mouse_key_right_Swing"},
    {0x12, 0x00, 0x00, 0x80, 0x00, "mouse_key_up_Swing"},
    {0x12, 0x00, 0x00, 0x80, 0x80, "mouse_key_down_Swing"},
    {0x13, 0xFF, 0x01, 0x00, 0x00, "mouse_key_DPI_add"},
    {0x13, 0xFF, 0x02, 0x00, 0x00, "mouse_key_DPI_sub"},
    {0x13, 0xFF, 0x03, 0x00, 0x00, "mouse_key_DPI_loop"},
    {0x14, 0x00, 0x00, 0x00, 0x00, "mouse_key_fire_key"},
    {0x16, 0x00, 0x00, 0x00, 0x00, "mouse_key_DPI_sub"},
    {0x22, 0xFF, 0x00, 0xFF, 0x00, "custem_cut"},
    {0x22, 0xFF, 0x00, 0xFF, 0x01, "custem_copy"},
    {0x22, 0xFF, 0x00, 0xFF, 0x02, "custem_paste"},
    {0x22, 0xFF, 0x00, 0xFF, 0x03, "custem_undo"},
    {0x22, 0xFF, 0x00, 0xFF, 0x04, "custem_select_all"},
    {0x22, 0xFF, 0x00, 0xFF, 0x05, "custem_find"},
    {0x22, 0xFF, 0x00, 0xFF, 0x06, "custem_new"},
    {0x22, 0xFF, 0x00, 0xFF, 0x07, "custem_save"},
    {0x22, 0xFF, 0x00, 0xFF, 0x08, "custem_open"},
    {0x23, 0xFF, 0x00, 0xFF, 0x00, "mouse_key_DPI_shift"},
    {0x40, 0xFF, 0x01, 0xFF, 0x00, "system_power"},
    {0x40, 0xFF, 0x02, 0xFF, 0x00, "system_sleep"},
    {0x40, 0xFF, 0x04, 0xFF, 0x00, "system_wake_up"},
    {0xA0, 0xFF, 0x02, 0x00, 0x00, "win_key_text"},
    {0xA0, 0xFF, 0x00, 0x00, 0x00, "mouse_key_smart_key"},
};

// Uses the same columns as the general function table, for entries named only for mice. Its 0xA0
// row has the same type and parameter 1 as the general table's last row but a different text id,
// so the name a code gets depends on which table is searched. The 0x72 rows tell the recoil tables
// 0 to 3 apart by parameter 1.
constexpr FunctionNameRow kMouseFunctionNames[] = {
    {0xA0, 0xFF, 0x00, 0x00, 0x00, "key_set_close_text"},
    {0x72, 0xFF, 0x00, 0x00, 0x00, "mouse_key_gun_0"},  // recoil table 0 ("ShootData_0")
    {0x72, 0xFF, 0x01, 0x00, 0x00, "mouse_key_gun_1"},
    {0x72, 0xFF, 0x02, 0x00, 0x00, "mouse_key_gun_2"},
    {0x72, 0xFF, 0x03, 0x00, 0x00, "mouse_key_gun_3"},
};

// Consumer usage codes and their text ids. The 0x30 rows of the key code table hold the same codes
// split into bytes, with the low byte in code 1 and the high byte in code 2. Browser Home stores
// 0x23, 0x02, which is 0x0223 here, and Media Stop stores 0xB7, 0x00, which is 0x00B7. Code 0x0226
// carries the same text id in both tables.
constexpr std::array<MultimediaRow, kMultimediaRows> kMultimedia = {{
    {0x0183, "media_text"},
    {0x00CD, "media_play"},
    {0x00B7, "media_stop"},
    {0x00B6, "media_prev"},
    {0x00B5, "media_next"},
    {0x00EA, "media_vol_sub"},
    {0x00E9, "media_vol_add"},
    {0x00E2, "media_mute"},
    {0x0223, "web_text"},
    {0x0227, "web_refresh"},
    {0x0226, "wed_stop"},
    {0x0224, "wed_back"},
    {0x0225, "wed_forward"},
    {0x022A, "wed_favorite"},
    {0x0221, "web_search"},
    {0x0194, "media_mypc"},
    {0x0192, "media_calc"},
    {0x018A, "media_mail"},
}};

// Extra-button numbers in the high word of the mouse data: 1 is the back button, 2 forward.
constexpr uint32_t kExtraButtonBack = 1;
// Forward has the higher number yet the lower rows (6-7) in the mouse event table.
// FindMouseByMessage therefore maps each number to its rows one by one, so reordering those rows
// means changing that mapping too.
constexpr uint32_t kExtraButtonForward = 2;

}  // namespace

// The spans view arrays with static storage, so they stay valid for the whole run. The fixed
// extent makes the row count part of the type.
std::span<const KeyCodeRow, kKeyCodeRows> KeyCodeTable() {
    return kKeyCodes;
}

// Row indices from FindMouseByMessage and FindMouseByMacroEvent index into this span.
std::span<const MouseEventRow, kMouseEventRows> MouseEventTable() {
    return kMouseEvents;
}

// Dynamic extent: the array's length comes from its initializer, so rows can be added without
// changing a count elsewhere.
std::span<const FunctionNameRow> FunctionNameTable() {
    return kFunctionNames;
}

// Searched separately from FunctionNameTable; neither span contains the other's rows.
std::span<const FunctionNameRow> MouseFunctionNameTable() {
    return kMouseFunctionNames;
}

// Each code here is the full 16-bit usage, not the byte pair the key code table stores.
std::span<const MultimediaRow, kMultimediaRows> MultimediaTable() {
    return kMultimedia;
}

// Linear search of the first kScannedKeyRows rows. Both scan code and extended flag must match
// because the table gives several keys one scan code. Scan 0x1D is left Ctrl (row 0) unextended
// and right Ctrl (row 4) extended; 0x45 is Pause (row 75) or Num Lock (row 86); 0x1C is Enter (row
// 44) or Num Enter (row 91). The first matching row wins, and a keystroke with no row returns
// nothing.
std::optional<size_t> FindKeyByKeystroke(uint32_t scanCode, bool extended) {
    for (size_t i = 0; i < kScannedKeyRows; ++i) {
        if (kKeyCodes[i].scan == scanCode && kKeyCodes[i].extended == extended) {
            return i;
        }
    }
    return std::nullopt;
}

// Two searches, chosen by macro event type, and both skip rows whose kind differs even when their
// codes match. A key event looks past the modifier rows for code 1 equal to 0 and code 2 equal to
// the button, as the A row stores 0x00, 0x04. A modifier event looks only at the modifier rows for
// code 1 equal to the button, a single bit such as 0x10 for right Ctrl; a combined value such as
// 0x03 matches no row. Any other type returns nothing.
std::optional<size_t> FindKeyByMacroEvent(int type, int button) {
    if (type == kEventKey) {
        for (size_t i = kModifierRows; i < kKeyCodeRows; ++i) {
            const auto& row = kKeyCodes[i];
            if (row.kind == kKindKeyboard && row.code1 == 0 && row.code2 == button) {
                return i;
            }
        }
    } else if (type == kEventModifier) {
        for (size_t i = 0; i < kModifierRows; ++i) {
            const auto& row = kKeyCodes[i];
            if (row.kind == kKindKeyboard && row.code1 == button && row.code2 == 0) {
                return i;
            }
        }
    }
    return std::nullopt;
}

// Left, right and middle messages are found by scanning the first six rows; a message inside that
// range that no row holds returns nothing. The two extra-button messages are told apart by the
// button number in the high word of the mouse data. The up message adds 1 because each pair is
// stored down first: extra up with mouse data 0x00020000 gives number 2 (forward), so row 7. Any
// other message or number returns nothing.
std::optional<size_t> FindMouseByMessage(uint16_t message, uint32_t mouseData) {
    if (message >= kMsgLeftDown && message <= kMsgMiddleUp) {
        for (size_t i = 0; i < 6; ++i) {
            if (kMouseEvents[i].message == message) {
                return i;
            }
        }
        return std::nullopt;
    }
    if (message != kMsgExtraDown && message != kMsgExtraUp) {
        return std::nullopt;
    }
    const uint32_t number = mouseData >> 16;
    const size_t up = message == kMsgExtraUp ? 1 : 0;
    if (number == kExtraButtonForward) {
        return 6 + up;
    }
    if (number == kExtraButtonBack) {
        return 8 + up;
    }
    return std::nullopt;
}

// Button events scan rows 0-9 for the first row with that button bit, which is the down row of its
// pair; down plays no part for them, and a bit no row holds, including 0, returns nothing. Move
// events look for the row whose event byte equals the type with 0x80 added when down; among rows
// 10-13 that bit marks left and up. The wheel row is never returned.
std::optional<size_t> FindMouseByMacroEvent(int type, int button, bool down) {
    if (type == kEventMouseButton) {
        for (size_t i = 0; i < 10; ++i) {
            if (kMouseEvents[i].buttonBit == button) {
                return i;
            }
        }
    } else if (type == kEventMoveX || type == kEventMoveY) {
        const int eventByte = type | (down ? 0x80 : 0);
        for (size_t i = 10; i < 14; ++i) {
            if (kMouseEvents[i].eventByte == eventByte) {
                return i;
            }
        }
    }
    return std::nullopt;
}

}  // namespace keycodes
