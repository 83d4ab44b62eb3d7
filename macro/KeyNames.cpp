#include "macro/KeyNames.h"

#include <array>
#include <utility>

#include "macro/KeyCodeTable.h"

namespace keycodes {
namespace {

constexpr std::string_view kCloseTextId = "close_text";

// The English texts of every id the key and mouse tables use. The program's language files are the
// place for the other languages; these serve tools that must name keys without a user interface.
constexpr std::pair<std::string_view, std::string_view> kEnglish[] = {
    {"close_text", "Disabled"},
    {"keyboard_key_LCtrl", "Left Ctrl"},
    {"keyboard_key_LShift", "Left Shift"},
    {"keyboard_key_LAlt", "Left Alt"},
    {"keyboard_key_LWin", "Left Win"},
    {"keyboard_key_RCtrl", "Right Ctrl"},
    {"keyboard_key_RShift", "Right Shift"},
    {"keyboard_key_RAlt", "Right Alt"},
    {"keyboard_key_RWin", "Right Win"},
    {"keyboard_key_A", "A"},
    {"keyboard_key_B", "B"},
    {"keyboard_key_C", "C"},
    {"keyboard_key_D", "D"},
    {"keyboard_key_E", "E"},
    {"keyboard_key_F", "F"},
    {"keyboard_key_G", "G"},
    {"keyboard_key_H", "H"},
    {"keyboard_key_I", "I"},
    {"keyboard_key_J", "J"},
    {"keyboard_key_K", "K"},
    {"keyboard_key_L", "L"},
    {"keyboard_key_M", "M"},
    {"keyboard_key_N", "N"},
    {"keyboard_key_O", "O"},
    {"keyboard_key_P", "P"},
    {"keyboard_key_Q", "Q"},
    {"keyboard_key_R", "R"},
    {"keyboard_key_S", "S"},
    {"keyboard_key_T", "T"},
    {"keyboard_key_U", "U"},
    {"keyboard_key_V", "V"},
    {"keyboard_key_W", "W"},
    {"keyboard_key_X", "X"},
    {"keyboard_key_Y", "Y"},
    {"keyboard_key_Z", "Z"},
    {"keyboard_key_1", "1"},
    {"keyboard_key_2", "2"},
    {"keyboard_key_3", "3"},
    {"keyboard_key_4", "4"},
    {"keyboard_key_5", "5"},
    {"keyboard_key_6", "6"},
    {"keyboard_key_7", "7"},
    {"keyboard_key_8", "8"},
    {"keyboard_key_9", "9"},
    {"keyboard_key_0", "0"},
    {"keyboard_key_Enter", "Enter"},
    {"keyboard_key_Esc", "Esc"},
    {"keyboard_key_BackSpace", "Backspace"},
    {"keyboard_key_Tab", "Tab"},
    {"keyboard_key_Space", "Space"},
    {"keyboard_key_-", "-"},
    {"keyboard_key_=", "="},
    {"keyboard_key_[", "["},
    {"keyboard_key_]", "]"},
    {"keyboard_key_xiegang", "\\"},
    {"keyboard_key_;", ";"},
    {"keyboard_key_'", "'"},
    {"keyboard_key_`", "`"},
    {"keyboard_key_<", ","},
    {"keyboard_key_.", "."},
    {"keyboard_key_/", "/"},
    {"keyboard_key_Caplk", "Caps Lock"},
    {"keyboard_key_F1", "F1"},
    {"keyboard_key_F2", "F2"},
    {"keyboard_key_F3", "F3"},
    {"keyboard_key_F4", "F4"},
    {"keyboard_key_F5", "F5"},
    {"keyboard_key_F6", "F6"},
    {"keyboard_key_F7", "F7"},
    {"keyboard_key_F8", "F8"},
    {"keyboard_key_F9", "F9"},
    {"keyboard_key_F10", "F10"},
    {"keyboard_key_F11", "F11"},
    {"keyboard_key_F12", "F12"},
    {"keyboard_key_Print Scr", "Print Screen"},
    {"keyboard_key_Scroll Lock", "Scroll Lock"},
    {"keyboard_key_Pause", "Pause"},
    {"keyboard_key_Insert", "Insert"},
    {"keyboard_key_Home", "Home"},
    {"keyboard_key_Page Up", "Page Up"},
    {"keyboard_key_Delete", "Delete"},
    {"keyboard_key_End", "End"},
    {"keyboard_key_Page Down", "Page Down"},
    {"keyboard_key_Right", "Right"},
    {"keyboard_key_Left", "Left"},
    {"keyboard_key_Down", "Down"},
    {"keyboard_key_Up", "Up"},
    {"keyboard_key_Num Lock", "Num Lock"},
    {"keyboard_key_Num /", "Num /"},
    {"keyboard_key_Num *", "Num *"},
    {"keyboard_key_Num -", "Num -"},
    {"keyboard_key_Num +", "Num +"},
    {"keyboard_key_Num Enter", "Num Enter"},
    {"keyboard_key_Num 1", "Num 1"},
    {"keyboard_key_Num 2", "Num 2"},
    {"keyboard_key_Num 3", "Num 3"},
    {"keyboard_key_Num 4", "Num 4"},
    {"keyboard_key_Num 5", "Num 5"},
    {"keyboard_key_Num 6", "Num 6"},
    {"keyboard_key_Num 7", "Num 7"},
    {"keyboard_key_Num 8", "Num 8"},
    {"keyboard_key_Num 9", "Num 9"},
    {"keyboard_key_Num 0", "Num 0"},
    {"keyboard_key_Decimal", "Num ."},
    {"keyboard_key_App", "Menu"},
    {"keyboard_key_K45", "ISO \\"},
    {"keyboard_key_K56", "Ro"},
    {"keyboard_key_K14", "Yen"},
    {"keyboard_key_K107", "Num ,"},
    {"keyboard_key_K131", "Muhenkan"},
    {"keyboard_key_K132", "Henkan"},
    {"keyboard_key_K133", "Katakana/Hiragana"},
    {"keyboard_key_K150", "Hanja"},
    {"keyboard_key_K151", "Han/Yeong"},
    {"keyboard_key_Launch App2", "Calculator"},
    {"keyboard_key_Browaer Home", "Browser Home"},
    {"keyboard_key_Media Play Pause", "Play/Pause"},
    {"keyboard_key_Browser Search", "Browser Search"},
    {"keyboard_key_Launch Mail", "Mail"},
    {"keyboard_key_Volume Up", "Volume Up"},
    {"keyboard_key_Volume Mute", "Mute"},
    {"keyboard_key_Media Stop", "Stop"},
    {"keyboard_key_Volume Down", "Volume Down"},
    {"keyboard_key_Browser Favorites", "Browser Favorites"},
    {"keyboard_key_Browser ForWard", "Browser Forward"},
    {"keyboard_key_Browser Back", "Browser Back"},
    {"keyboard_key_Media Prev Track", "Previous Track"},
    {"keyboard_key_Media Next Track", "Next Track"},
    {"keyboard_key_Computer", "My Computer"},
    {"keyboard_key_Browser Refresh", "Browser Refresh"},
    {"keyboard_key_Launch Media Select", "Media Player"},
    {"keyboard_key_Power", "Power"},
    {"keyboard_key_Sleep", "Sleep"},
    {"keyboard_key_Wakeup", "Wake Up"},
    {"keyboard_key_M1", "M1"},
    {"keyboard_key_M2", "M2"},
    {"keyboard_key_M3", "M3"},
    {"keyboard_key_M4", "M4"},
    {"keyboard_key_M5", "M5"},
    {"keyboard_key_FN", "Fn"},
    {"keyboard_key_GM", "Game Mode"},
    {"mouse_key_left", "Left Button"},
    {"mouse_key_right", "Right Button"},
    {"mouse_key_middle", "Middle Button"},
    {"mouse_key_forward", "Forward Button"},
    {"mouse_key_back", "Back Button"},
    {"mouse_move_to_left_text", "Move Left"},
    {"mouse_move_to_right_text", "Move Right"},
    {"mouse_move_to_up_text", "Move Up"},
    {"mouse_move_to_down_text", "Move Down"},
    {"mouse_cursor_text", "Wheel"},
    {"mouse_key_left_Swing", "Swing Left"},
    {"mouse_key_right_Swing", "Swing Right"},
    {"mouse_key_up_Swing", "Wheel Up"},
    {"mouse_key_down_Swing", "Wheel Down"},
    {"mouse_key_DPI_add", "DPI Up"},
    {"mouse_key_DPI_sub", "DPI Down"},
    {"mouse_key_DPI_loop", "DPI Cycle"},
    {"mouse_key_DPI_shift", "DPI Shift"},
    {"mouse_key_fire_key", "Rapid Fire"},
    {"mouse_key_smart_key", "Smart Key"},
    {"custem_cut", "Cut"},
    {"custem_copy", "Copy"},
    {"custem_paste", "Paste"},
    {"custem_undo", "Undo"},
    {"custem_select_all", "Select All"},
    {"custem_find", "Find"},
    {"custem_new", "New"},
    {"custem_save", "Save"},
    {"custem_open", "Open"},
    {"system_power", "Power"},
    {"system_sleep", "Sleep"},
    {"system_wake_up", "Wake Up"},
    {"win_key_text", "Windows Key Lock"},
    {"media_text", "Media Player"},
    {"media_play", "Play/Pause"},
    {"media_stop", "Stop"},
    {"media_prev", "Previous Track"},
    {"media_next", "Next Track"},
    {"media_vol_sub", "Volume Down"},
    {"media_vol_add", "Volume Up"},
    {"media_mute", "Mute"},
    {"web_text", "Browser Home"},
    {"web_refresh", "Browser Refresh"},
    {"wed_stop", "Browser Stop"},
    {"wed_back", "Browser Back"},
    {"wed_forward", "Browser Forward"},
    {"wed_favorite", "Browser Favorites"},
    {"web_search", "Browser Search"},
    {"media_mypc", "My Computer"},
    {"media_calc", "Calculator"},
    {"media_mail", "Mail"},
};

std::optional<DisplayName> Translated(std::vector<std::string_view> ids, const Translate& translate) {
    DisplayName name;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            name.text += '+';
        }
        name.text += translate(ids[i]);
    }
    name.textIds = std::move(ids);
    return name;
}

std::optional<DisplayName> KeyboardKeyName(const KeyCode& code, const Translate& translate) {
    const auto table = KeyCodeTable();
    for (const auto& row : table) {
        if (row.code1 == code.p1 && row.code2 == code.p2) {
            return Translated({row.textId}, translate);
        }
    }
    if (code.p1 == 0 && code.p2 == 0) {
        return Translated({kCloseTextId}, translate);
    }
    // A modifier with a key: each part by its own row. A zero parameter names no part; matching it
    // would list every key (or every modifier) of the table.
    std::vector<std::string_view> ids;
    for (const auto& row : table) {
        if (row.kind == code.type &&
            ((code.p1 != 0 && row.code1 == code.p1) || (code.p2 != 0 && row.code2 == code.p2))) {
            ids.push_back(row.textId);
        }
    }
    if (ids.empty()) {
        return std::nullopt;
    }
    return Translated(std::move(ids), translate);
}

std::optional<DisplayName> FunctionName(const KeyCode& code, const Translate& translate) {
    for (const auto& row : FunctionNameTable()) {
        if (row.Matches(code)) {
            return Translated({row.textId}, translate);
        }
    }
    return std::nullopt;
}

std::optional<DisplayName> MultimediaName(const KeyCode& code, const Translate& translate) {
    const uint16_t usage = static_cast<uint16_t>(code.p1 | (code.p2 << 8));
    for (const auto& row : MultimediaTable()) {
        if (row.usage == usage) {
            return Translated({row.textId}, translate);
        }
    }
    return std::nullopt;
}

std::optional<DisplayName> SpecialKeyName(const KeyCode& code, const Translate& translate) {
    for (const auto& row : FunctionNameTable()) {
        if (row.type == code.type && (code.p1 & row.p1Mask) == row.p1Value) {
            return Translated({row.textId}, translate);
        }
    }
    for (const auto& row : KeyCodeTable()) {
        if (row.Code() == code) {
            return Translated({row.textId}, translate);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<DisplayName> KeyCodeDisplayName(const KeyCode& code, std::span<const std::string> macroNames,
                                              const Translate& translate) {
    switch (code.type) {
        case 0x00:
        case 0x20:
            return KeyboardKeyName(code, translate);
        case 0x10:
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x14:
        case 0x16:
        case 0x22:
        case 0x23:
        case 0x40:
            return FunctionName(code, translate);
        case 0x30:
            return MultimediaName(code, translate);
        case 0x70:
        case 0x71:
            if (code.p1 < macroNames.size()) {
                return DisplayName{macroNames[code.p1], {}};
            }
            return std::nullopt;
        case 0xA0:
        case 0xD0:
            return SpecialKeyName(code, translate);
        case 0x15:
        case 0x21:
        case 0x50:
        case 0x60:
        case 0xB0:
        case 0xC0:
            return std::nullopt;
        default:
            return DisplayName{std::string(kOffText), {}};
    }
}

std::string_view EnglishText(std::string_view textId) {
    for (const auto& [id, text] : kEnglish) {
        if (id == textId) {
            return text;
        }
    }
    return textId;
}

}  // namespace keycodes
