#include "platform/linux/X11KeyMap.h"

#include <array>

namespace platform {
namespace {

// X numbers the keys of the evdev keymap 8 above the kernel's codes, and for codes 1-88 the kernel's
// codes are the set-1 make codes.
constexpr unsigned kEvdevOffset = 8;
constexpr unsigned kFirstPlainKey = 9;  // Escape, scan 0x01
constexpr unsigned kLastPlainKey = 96;  // F12, scan 0x58

struct KeyRow {
    unsigned keycode;
    ScanCode code;
};

// Keys outside the plain range, and the two inside it whose row in the key code table carries another
// code: right Shift (0x36 flagged extended) and Num Lock (0x45 extended; 0x45 alone is Pause).
constexpr KeyRow kKeyRows[] = {
    {62, {0x36, true}},    // Shift_R
    {77, {0x45, true}},    // Num_Lock
    {97, {0x73, false}},   // the Japanese backslash (K56)
    {100, {0x79, false}},  // Henkan (K132)
    {101, {0x70, false}},  // Katakana/Hiragana (K133)
    {102, {0x7B, false}},  // Muhenkan (K131)
    {104, {0x1C, true}},   // KP_Enter
    {105, {0x1D, true}},   // Control_R
    {106, {0x35, true}},   // KP_Divide
    {107, {0x37, true}},   // Print
    {108, {0x38, true}},   // Alt_R
    {110, {0x47, true}},   // Home
    {111, {0x48, true}},   // Up
    {112, {0x49, true}},   // Prior
    {113, {0x4B, true}},   // Left
    {114, {0x4D, true}},   // Right
    {115, {0x4F, true}},   // End
    {116, {0x50, true}},   // Down
    {117, {0x51, true}},   // Next
    {118, {0x52, true}},   // Insert
    {119, {0x53, true}},   // Delete
    {127, {0x45, false}},  // Pause
    {129, {0x7E, false}},  // KP_Separator, the Brazilian keypad comma (K107)
    {130, {0x72, false}},  // Hangul (K151)
    {131, {0x71, false}},  // Hanja (K150)
    {132, {0x7D, false}},  // Yen (K14)
    {133, {0x5B, true}},   // Super_L
    {134, {0x5C, true}},   // Super_R
    {135, {0x5D, true}},   // Menu
};

constexpr std::array<std::optional<ScanCode>, 256> BuildKeyTable() {
    std::array<std::optional<ScanCode>, 256> table{};
    for (unsigned k = kFirstPlainKey; k <= kLastPlainKey; ++k) {
        table[k] = ScanCode{static_cast<uint8_t>(k - kEvdevOffset), false};
    }
    for (const KeyRow& row : kKeyRows) {
        table[row.keycode] = row.code;
    }
    return table;
}

constexpr auto kKeyTable = BuildKeyTable();

constexpr uint32_t kBack = 1u << 16;
constexpr uint32_t kForward = 2u << 16;

}  // namespace

std::optional<ScanCode> ScanCodeOfXKey(unsigned keycode) {
    return keycode < kKeyTable.size() ? kKeyTable[keycode] : std::nullopt;
}

std::optional<ButtonMessages> MessagesOfXButton(unsigned button) {
    switch (button) {
        case 1:
            return ButtonMessages{0x0201, 0x0202, 0};
        case 2:
            return ButtonMessages{0x0207, 0x0208, 0};
        case 3:
            return ButtonMessages{0x0204, 0x0205, 0};
        case 8:
            return ButtonMessages{0x020B, 0x020C, kBack};
        case 9:
            return ButtonMessages{0x020B, 0x020C, kForward};
        default:
            return std::nullopt;
    }
}

}  // namespace platform
